/*
 * Sorts ICC profiles by kind into gray, RGB and CMYK slots and hands the colour engine six names,
 * three inputs and then three outputs. The output profile is checked first, against the colour
 * model; then the input list fills its slots, where RGB and CMYK are required. The output intent
 * is applied after that check, and output slots still empty take the input of the same kind.
 */
#include "riplib/devices/device_icc.h"

#include <cstdio>

#include "riplib/api/kelv_state.h"
#include "riplib/devices/qbxband_hooks.h"

namespace {

enum { kMessageBuffer = 256 };
enum { kSlotGray, kSlotRGB, kSlotCMYK };

// Messages that carry a profile name, formatted into a bounded buffer.
void profile_message(const char* format, const char* name) {
    // A longer message is cut to 255 characters, which also drops its closing newline.
    char text[kMessageBuffer];
    std::snprintf(text, sizeof text, format, name);
    kelv_message(text);
}

// Slot of a profile kind: gray, RGB or CMYK; -1 for every other kind.
int slot_of(int kind) {
    switch (kind) {
    case 1: return kSlotGray;
    case 3: return kSlotRGB;
    case 4: return kSlotCMYK;
    default: return -1;
    }
}

int kind_of(const char* name) {
    // Without the hook every name reads as -1, so device_icc_open fails at the output profile.
    return qbxband_hooks.cms_profile_kind != nullptr ? qbxband_hooks.cms_profile_kind(name) : -1;
}

}  // namespace

bool device_icc_open(const char* icc_out, char* const* inputs_list, int ninputs, const char* iccoi, int colour_model,
                     const char** rgb_input) {
    const int out_slot = slot_of(kind_of(icc_out));
    if (out_slot < 0) {
        profile_message("ERROR: Output profile %s isn't a gray, rgb or cmyk profile\n", icc_out);
        return false;
    }
    struct Match {
        int colour, slot;
        const char* message;
    };
    static const Match kMatches[] = {
        {4, kSlotCMYK, "ERROR: Output profile %s does not match configured CMYK colorspace\n"},
        {1, kSlotRGB, "ERROR: Output profile %s does not match configured RGB colorspace\n"},
        {2, kSlotGray, "ERROR: Output profile %s does not match configured Grey colorspace\n"},
    };
    // A colour model other than 4, 1 or 2 matches no row and accepts an output profile of any
    // slot.
    for (const Match& m : kMatches) {
        if (colour_model == m.colour && out_slot != m.slot) {
            profile_message(m.message, icc_out);
            return false;
        }
    }
    const char* inputs[3] = {nullptr, nullptr, nullptr};
    const char* outputs[3] = {nullptr, nullptr, nullptr};
    outputs[out_slot] = icc_out;
    for (int i = 0; i < ninputs; ++i) {
        // A later profile of the same kind replaces the earlier one.
        const int slot = slot_of(kind_of(inputs_list[i]));
        if (slot < 0)
            profile_message("Warning: Input profile %s isn't a grey, rgb or cmyk profile - ignoring\n", inputs_list[i]);
        else inputs[slot] = inputs_list[i];
    }
    if (inputs[kSlotRGB] == nullptr || inputs[kSlotCMYK] == nullptr) {
        profile_message("Error: Missing %s input profile\n", inputs[kSlotRGB] == nullptr ? "RGB" : "CMYK");
        return false;
    }
    *rgb_input = inputs[kSlotRGB];
    // An RGB intent replaces the engine's input, but *rgb_input keeps the name from the list.
    if (iccoi != nullptr && *iccoi != '\0') {
        const int slot = slot_of(kind_of(iccoi));
        if (slot < 0) profile_message("Warning: OutputIntent profile %s isn't a grey, rgb or cmyk profile\n", iccoi);
        // The output-intent name lives in the option string's copy only while
        // opening; the engine copies what it opens.
        else inputs[slot] = iccoi;
    }
    // With a CMYK output, gray and RGB are copied from the inputs; gray may stay null.
    for (int s = 0; s < 3; ++s) {
        if (outputs[s] == nullptr) outputs[s] = inputs[s];
    }
    if (qbxband_hooks.cms_open == nullptr) return true;  // no colour engine built in
    const char* names[6] = {inputs[0], inputs[1], inputs[2], outputs[0], outputs[1], outputs[2]};
    return qbxband_hooks.cms_open(names) == 0;
}
