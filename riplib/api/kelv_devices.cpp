/*
 * Keeps the table that maps device names to open procedures, ended by a null name.
 */
#include "riplib/api/kelv_devices.h"

#include <cstring>

namespace {
kit_device* refuse_open(const char*, int* error) {
    *error = 0;
    return nullptr;
}
}  // namespace

kit_device_entry kelv_devices[] = {
    {"dualres", refuse_open}, {"qbxaa", refuse_open}, {"qbxband", refuse_open},
    {"qbxpage", refuse_open}, {nullptr, nullptr},
};

int kelv_register_device(const char* name, kit_open_proc open) {
    if (name == nullptr) return -1;
    for (kit_device_entry* entry = kelv_devices; entry->name != nullptr; ++entry) {
        if (std::strcmp(entry->name, name) != 0) continue;
        // Storing the refusing procedure instead of null keeps the entry callable after a device
        // is withdrawn.
        entry->open = open != nullptr ? open : refuse_open;
        return 0;
    }
    return -1;
}
