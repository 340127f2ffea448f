#include "riplib/devices/qbxband_platecolor_filter.h"

#include <cstring>

#include "riplib/devices/qbxband.h"
#include "riplib/kit/api/kit_messages.h"

namespace {

void take_plate_color(const char* text, int length) {
    const void* colon = std::memchr(text, ':', size_t(length));
    if (colon == nullptr) return;
    const int key_length = int(static_cast<const char*>(colon) - text);
    // The key matches when it is "PlateColor" or a leading part of it.
    static const char kKey[] = "PlateColor";
    if (key_length > int(sizeof kKey - 1) || std::strncmp(text, kKey, size_t(key_length)) != 0) return;
    // "PlateColor: Cyan": the value starts after the colon and the blank. A comment
    // that ends at the colon has no value, never a negative one.
    int value_length = length - key_length - 2;
    if (value_length < 0) value_length = 0;
    if (value_length > QBXBAND_PLATE_COLOR_MAX) value_length = QBXBAND_PLATE_COLOR_MAX - 1;
    if (value_length > 0) std::memcpy(qbxband_plate_color, text + key_length + 2, size_t(value_length));
    qbxband_plate_color[value_length] = '\0';
}

device_procs make_procs() {
    device_procs procs{};
    procs.user = qbxband_platecolor;
    return procs;
}

}  // namespace

const device_procs qbxband_platecolor_filter = make_procs();

int qbxband_platecolor(kit_device* device, uint32_t number, void* data, int length) {
    if (number == KIT_MSG_COMMENT && data != nullptr && length > 0)
        take_plate_color(static_cast<const char*>(data), length);
    return kit_forward_message(number, data, length, device);
}
