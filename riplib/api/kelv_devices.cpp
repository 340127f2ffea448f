#include "riplib/api/kelv_devices.h"

// The output devices live in riplib/devices, which builds on this library. They
// are referenced weakly, so that the library's own tests link without them; in
// kelv3nt, which holds every module, each reference finds its device.
kit_device* qbxpage_open(const char* options, int* error) __attribute__((weak));
kit_device* qbxband_open(const char* options, int* error) __attribute__((weak));

namespace {
// Stands in for a device that is not built yet: the kit reports configurationerror.
kit_device* refuse_open(const char*, int* error) {
    *error = 0;
    return nullptr;
}

kit_device* open_qbxpage(const char* options, int* error) {
    return qbxpage_open != nullptr ? qbxpage_open(options, error) : refuse_open(options, error);
}

kit_device* open_qbxband(const char* options, int* error) {
    return qbxband_open != nullptr ? qbxband_open(options, error) : refuse_open(options, error);
}
}  // namespace

const kit_device_entry kelv_devices[] = {
    {"dualres", refuse_open},
    {"qbxaa", refuse_open},
    {"qbxband", open_qbxband},
    {"qbxpage", open_qbxpage},
    {nullptr, nullptr},
};
