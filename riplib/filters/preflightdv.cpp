#include "riplib/filters/preflightdv.h"

#include <cmath>
#include <cstring>

#include "riplib/api/kelv_hooks.h"
#include "riplib/filters/comment_keys.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_records.h"

const char preflightdv_missing_font_name[] = "OstrelMissingFont";

namespace {

// One value for the whole process, not one per installed device: dualres sends
// it for each page to whichever preflight device is in its chain.
float g_lowres_threshold = 1.0f;

// Only the exact kinds count: a Separation or Indexed space over DeviceRGB keeps
// its base kind in the low byte, so it reports as RGB too.
int colour_space_code(uint32_t space, int rgb_code, int cie_code) {
    switch (space & KIT_CS_KIND_MASK) {
    case KIT_CS_RGB: return rgb_code;
    case KIT_CS_CIE: return cie_code;
    default: return 0;
    }
}

void report(int code) {
    // The reply is the hook's business: it records an abort request itself.
    if (code != 0) kelv_status_hook(code);
}

// Reason 1: a restore changed only rendering parameters, not the colour.
constexpr int kRenderingOnlyReason = 1;

int preflight_color(kit_device* self, int reason) {
    const kit_gstate* gs = kit_current_gstate();
    if (reason != kRenderingOnlyReason && !gs->use_cie_colour)
        report(colour_space_code(gs->colour.space, PREFLIGHT_RGB_COLOUR, PREFLIGHT_CIE_COLOUR));
    return kit_forward(&device_procs::color, self, reason);
}

// One image sample spanning at least 3/threshold device pixels along either image
// axis is low resolution. Stencil masks and one-row images are never reported.
bool is_low_resolution(const kit_image* image) {
    if (image->kind != 1 || image->height <= 1) return false;
    const double limit = 3.0 / double(g_lowres_threshold);
    const kit_matrix& m = image->matrix;
    return std::sqrt(m.a * m.a + m.b * m.b) >= limit || std::sqrt(m.c * m.c + m.d * m.d) >= limit;
}

int preflight_preimage(kit_device* self, kit_image* image) {
    report(colour_space_code(image->space, PREFLIGHT_RGB_IMAGE, PREFLIGHT_CIE_IMAGE));
    if (is_low_resolution(image)) report(PREFLIGHT_LOWRES_IMAGE);
    return kit_forward(&device_procs::preimage, self, image);
}

bool name_is(const kit_nameobj* name, const char* text) {
    return name != nullptr && name->length == std::strlen(text) && std::memcmp(name->text, text, name->length) == 0;
}

int preflight_setfont(kit_device* self, int reason) {
    if (const kit_font* font = kit_current_gstate()->font) {
        if (font->type == 1 || font->type == 2) {
            const kit_nameobj* name = font->subst != nullptr ? font->subst : font->name;
            if (name_is(name, preflightdv_missing_font_name)) report(PREFLIGHT_MISSING_FONT);
        } else if (font->type == 42) {
            report(PREFLIGHT_TRUETYPE_FONT);
        }
    }
    return kit_forward(&device_procs::setfont, self, reason);
}

struct CommentKeyword {
    const char* text;
    int code;
};

// The values of a "PREFLIGHT:" comment, tried in this order; anything may follow.
constexpr CommentKeyword kPreflightValues[] = {
    {"CIEIMAGE", PREFLIGHT_CIE_IMAGE},
    {"CIEVECTOR", PREFLIGHT_CIE_COLOUR},
    {"JPEG", PREFLIGHT_JPEG_IMAGE},
    {"MISSINGFONT", PREFLIGHT_MISSING_FONT},
};

int comment_code(const char* text, size_t length) {
    const char* colon = static_cast<const char*>(std::memchr(text, ':', length));
    if (colon == nullptr) return 0;
    const size_t key_length = size_t(colon - text);
    if (comment_key_matches(text, key_length, "PREFLIGHT")) {
        // The colon and one separator come before the value.
        const size_t value_at = key_length + 2;
        if (value_at >= length) return 0;
        const char* value = text + value_at;
        const size_t value_length = length - value_at;
        for (const CommentKeyword& k : kPreflightValues) {
            const size_t n = std::strlen(k.text);
            if (value_length >= n && std::memcmp(value, k.text, n) == 0) return k.code;
        }
        return 0;
    }
    if (comment_key_matches(text, key_length, "PlateColor")) return PREFLIGHT_PRESEPARATED;
    if (comment_key_matches(text, key_length, "ALDImageFileName")) return PREFLIGHT_OPI_IMAGE;
    return 0;
}

int preflight_user(kit_device* self, uint32_t number, void* data, int length) {
    switch (number) {
    case KIT_MSG_COMMENT:
        if (data != nullptr && length > 0) report(comment_code(static_cast<const char*>(data), size_t(length)));
        break;
    case KIT_MSG_TRANSPARENCY: report(PREFLIGHT_TRANSPARENCY); break;
    case KIT_MSG_LOWRES_THRESHOLD:
        // The sender (dualres) always sends one float; a shorter message leaves
        // the threshold alone rather than reading past its data.
        if (data != nullptr && length >= int(sizeof g_lowres_threshold))
            std::memcpy(&g_lowres_threshold, data, sizeof g_lowres_threshold);
        break;
    default: break;
    }
    return kit_forward_message(number, data, length, self);
}

int preflight_init(kit_device*) {
    g_lowres_threshold = 1.0f;
    return 0;
}

device_procs make_procs() {
    device_procs procs{};
    procs.color = preflight_color;
    procs.preimage = preflight_preimage;
    procs.init = preflight_init;
    procs.fini = kelv_zero_proc;
    procs.setfont = preflight_setfont;
    procs.user = preflight_user;
    return procs;
}

const device_procs kPreflightProcs = make_procs();

}  // namespace

int preflightdv_install(kit_chain* chain, kit_device** out) {
    return kit_install(chain, &kPreflightProcs, nullptr, out);
}
