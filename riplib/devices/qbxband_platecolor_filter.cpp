/*
 * Picks the plate colour out of passing comment messages and keeps it for the writers. The handler
 * stores the name under a lock and then forwards the message unchanged, so the filter stays
 * invisible to the rest of the chain.
 */
#include "riplib/devices/qbxband_platecolor_filter.h"

#include <cstring>
#include <mutex>

#include "riplib/devices/qbxband.h"
#include "riplib/filters/comment_keys.h"
#include "riplib/kit/api/kit_messages.h"

namespace {

std::mutex g_plate_color_lock;

void take_plate_color(const char* text, int length) {
    const char* value = nullptr;
    size_t value_length = 0;
    // A comment without a plate colour leaves the last name in place.
    if (!plate_color_value(text, size_t(length), 0, &value, &value_length)) return;
    if (value_length > QBXBAND_PLATE_COLOR_MAX) value_length = QBXBAND_PLATE_COLOR_MAX - 1;
    std::lock_guard<std::mutex> lock(g_plate_color_lock);
    std::memcpy(qbxband_plate_color, value, value_length);
    qbxband_plate_color[value_length] = '\0';
}

device_procs make_procs() {
    device_procs procs{};
    procs.flags = KIT_DEV_CONCURRENT;
    procs.user = qbxband_platecolor;
    return procs;
}

}  // namespace

const device_procs qbxband_platecolor_filter = make_procs();

std::string qbxband_plate_color_now() {
    // The returned string is copied while the lock is held, so a reader cannot see a half-written
    // name.
    std::lock_guard<std::mutex> lock(g_plate_color_lock);
    return qbxband_plate_color;
}

int qbxband_platecolor(kit_device* device, uint32_t number, void* data, int length) {
    if (number == KIT_MSG_COMMENT && data != nullptr && length > 0)
        take_plate_color(static_cast<const char*>(data), length);
    return kit_forward_message(number, data, length, device);
}
