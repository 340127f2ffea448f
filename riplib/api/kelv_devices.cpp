#include "riplib/api/kelv_devices.h"

namespace {
// Stands in for a device that is not built yet: the kit reports configurationerror.
kit_device* refuse_open(const char*, int* error) {
    *error = 0;
    return nullptr;
}
}  // namespace

const kit_device_entry kelv_devices[] = {
    {"dualres", refuse_open},
    {"qbxaa", refuse_open},
    {"qbxband", refuse_open},
    {"qbxpage", refuse_open},
    {nullptr, nullptr},
};
