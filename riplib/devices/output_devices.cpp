#include "riplib/devices/output_devices.h"

#include "riplib/api/kelv_devices.h"
#include "riplib/devices/qbxaa.h"
#include "riplib/devices/qbxband.h"
#include "riplib/devices/qbxpage.h"

void kelv_register_output_devices() {
    kelv_register_device("qbxaa", qbxaa_open);
    kelv_register_device("qbxband", qbxband_open);
    kelv_register_device("qbxpage", qbxpage_open);
}
