#pragma once
#include <cstddef>
#include <cstdint>

#include "riplib/devices/dualres.h"

// What the two dual-resolution writers share.

// The raster a pass writes.
struct dualres_raster {
    int kind;           // 104 LW, 105 HC, 100 gray or 103 CMYK contone
    const char* plate;  // the plate name; NULL: none
    bool single_plate;
    const char* label;  // "LW", "HC" or "CT": progress and the verbose line
    int width, height;  // pixels
    float dpi;
};

// The pass's raster; in the linework pass its geometry and the page clip are
// kept in the state.
dualres_raster dualres_raster_of(dualres_state* state, const kit_band_context* context);

// The page record's block of the raster: LW (has_ct 0) or CT (has_ct 1, with
// the offsets of a cropped contone raster).
void dualres_note_raster(dualres_state* state, const kit_band_context* context, const dualres_raster& raster,
                         const char* name);

// "LW [...] pixels [...] inches [...] dpi" under ";verbose".
void dualres_verbose_line(const dualres_state* state, const dualres_raster& raster);

// The kit's bytes (0 = no ink) in the device's convention (255 = no ink), in place.
void dualres_from_kit_ink(uint8_t* data, size_t bytes);

// After a pass's last band: the contone pass when the linework pass found
// contone objects, else the page record (page_record, when "page" is set)
// and the end of the page. The kit's status.
int dualres_next_pass(dualres_state* state, kit_band_context* context, int (*page_record)(dualres_state* state));
