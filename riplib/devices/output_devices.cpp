/*
 * Registers the output devices by name with their open functions, and unwinds a device chain from
 * the top.
 */
#include "riplib/devices/output_devices.h"

#include "riplib/api/kelv_devices.h"
#include "riplib/devices/dualres.h"
#include "riplib/devices/qbxaa.h"
#include "riplib/devices/qbxband.h"
#include "riplib/devices/qbxpage.h"

void kelv_register_output_devices() {
    kelv_register_device("dualres", dualres_open);
    kelv_register_device("qbxaa", qbxaa_open);
    kelv_register_device("qbxband", qbxband_open);
    kelv_register_device("qbxpage", qbxpage_open);
}

void output_device_release(kit_device* device) {
    kit_chain* chain = kit_current_chain();
    if (chain == nullptr) return;
    while (chain->top != nullptr) {
        kit_device* top = chain->top;
        kit_remove(chain, top);
        // Tested after the removal, so the device itself goes too; one that isn't in the chain
        // empties it.
        if (top == device) break;
    }
}
