#pragma once
#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_messages.h"

// The preflight filter: watches what a job paints and reports preflight events to
// the host as status codes, changing nothing that passes through it.

enum preflight_status {
    PREFLIGHT_MISSING_FONT = 200,  // a missing font was replaced by the substitute font
    PREFLIGHT_TRUETYPE_FONT = 201,
    PREFLIGHT_RGB_IMAGE = 202,
    PREFLIGHT_RGB_COLOUR = 203,
    PREFLIGHT_LOWRES_IMAGE = 204,
    PREFLIGHT_PRESEPARATED = 206,  // a plate-colour comment
    PREFLIGHT_OPI_IMAGE = 207,
    PREFLIGHT_JPEG_IMAGE = 208,
    PREFLIGHT_CIE_IMAGE = 209,
    PREFLIGHT_CIE_COLOUR = 210,
    PREFLIGHT_TRANSPARENCY = 211,
};

// The name the library gives the font it puts in place of a missing one.
extern const char preflightdv_missing_font_name[];

// Installs the device on top of the chain (its init resets the low-resolution
// threshold to 1.0); the kit's install result.
int preflightdv_install(kit_chain* chain, kit_device** out = nullptr);
