/*
 * Supplies what both writers need around a raster. A writer first asks for the raster's
 * description, notes it in the page record under a name of its choosing, inverts the ink bytes of
 * every band, and after the last band lets dualres_next_pass decide between the contone pass and
 * the end of the page. The state's pass selects the branch throughout.
 */
#include <cstdio>
#include <cstring>

#include "riplib/api/kelv_state.h"
#include "riplib/devices/dualres_writers.h"
#include "riplib/devices/qbxband_writers.h"

dualres_raster dualres_raster_of(dualres_state* s, const kit_band_context* context) {
    const kit_band* band = context->band;
    dualres_raster r{};
    r.width = band->columns;
    r.height = qbxband_page_lines(band);
    const bool named = s->plate_color[0] != '\0';
    r.single_plate = named || s->palette_overflow != 0;
    if (s->pass == DUALRES_PASS_CT) {
        r.kind = s->mct ? 100 : 103;
        r.plate = named ? s->plate_color : nullptr;
        r.label = "CT";
        r.dpi = s->ctdpi;
        return r;
    }
    r.kind = s->hc ? 105 : 104;
    r.label = s->hc ? "HC" : "LW";
    r.dpi = s->lwdpi;
    const int separation = band->separation;
    // After an overflow the plate is named after the band's separation. An index outside the
    // colorants falls back to the plate colour, or to "cmyk" when none is set. The pointer is
    // borrowed, not a copy.
    if (s->palette_overflow && separation >= 0 && separation < context->ncolorants)
        r.plate = context->colorants[separation]->text;
    else r.plate = named ? s->plate_color : "cmyk";
    const kit_box& box = band->pass_box;
    s->lw_raster_width = float(r.width);
    s->lw_raster_height = float(r.height);
    s->lw_clip_width = float(box.x1 - box.x0);
    s->lw_clip_height = float(box.y1 - box.y0);
    s->lw_clip[0] = float(box.x0);
    s->lw_clip[1] = float(box.y0);
    s->lw_clip[2] = float(box.x1);
    s->lw_clip[3] = float(box.y1);
    return r;
}

void dualres_note_raster(dualres_state* s, const kit_band_context* context, const dualres_raster& r, const char* name) {
    dualres_page_record& p = s->page;
    if (s->pass != DUALRES_PASS_CT) {
        std::snprintf(p.lw_name, sizeof p.lw_name, "%s", name);
        p.lw_height = r.height;
        p.lw_width = r.width;
        p.lw_xres = p.lw_yres = s->lwdpi;
        // Linework is noted first, so this drops the mark of an earlier page; a contone pass sets
        // it again.
        p.has_ct = 0;
        return;
    }
    // Size comes from the pass box, not from the raster: a box from 50 to 250 gives a width of
    // 200, and an offset of 50 when minct is set.
    const kit_box& box = context->band->pass_box;
    p.has_ct = 1;
    std::snprintf(p.ct_name, sizeof p.ct_name, "%s", name);
    p.ct_height = int(box.y1 - box.y0);
    p.ct_width = int(box.x1 - box.x0);
    // Lines run from the top of the page, so a cropped raster's first line is its offset.
    p.ct_xoffset = s->minct ? int(box.x0) : 0;
    p.ct_yoffset = s->minct ? int(box.y0) : 0;
    p.ct_xres = p.ct_yres = s->ctdpi;
}

void dualres_verbose_line(const dualres_state* s, const dualres_raster& r) {
    if (!s->verbose) return;
    char text[160];
    std::snprintf(text, sizeof text, "%s [%5d,%5d] pixels [%.2f,%.2f] inches [%.2f,%.2f] dpi\n", r.label, r.width,
                  r.height, r.width / double(r.dpi), r.height / double(r.dpi), double(r.dpi), double(r.dpi));
    kelv_message(text);
}

// Complementing a byte gives 255 minus its value, with no carry between bytes, so eight can be
// done at once in either byte order. memcpy allows any alignment. For 19 bytes, two words are done
// and then three single bytes. A second call would undo the first.
void dualres_from_kit_ink(uint8_t* data, size_t bytes) {
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t w;
        std::memcpy(&w, data + i, 8);
        w = ~w;
        std::memcpy(data + i, &w, 8);
    }
    for (; i < bytes; ++i) data[i] = uint8_t(~data[i]);
}

int dualres_next_pass(dualres_state* s, kit_band_context* context, int (*page_record)(dualres_state* state)) {
    if (s->pass != DUALRES_PASS_CT && s->page_contone > 0) return dualres_start_ct_pass(s, context);
    // The record is written before dualres_end_page, which clears the names it needs. If writing
    // fails, the page is not ended here and the error is returned.
    if ((s->fmtoptions & KELV_FMT_PAGE) != 0) {
        if (int rc = page_record(s)) return rc;
    }
    return dualres_end_page(s, context);
}
