// Dual-resolution rasters through qbxras: a file per raster, one call per line.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "riplib/api/fnsub.h"
#include "riplib/api/kelv_hooks.h"
#include "riplib/api/kelv_raster_trampolines.h"
#include "riplib/api/kelv_state.h"
#include "riplib/devices/dualres_writers.h"
#include "riplib/devices/qbxband_writers.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_page.h"

namespace {

// The palette size announced at the raster's start: the formats that split
// entries into pairs get room for them.
int announced_entries(const dualres_state* s) {
    // Ten entries announce 17 and 128 announce 253; from 129 on the figure is held at 254. Other
    // formats announce the plain count.
    const int n = s->palette_count;
    return s->format == 3 || s->format == 4 || s->format == 16 ? std::min(2 * n - 3, 254) : n;
}

int palette_flag(const kit_band_context* context) { return (context->page->flags & KIT_PD_NEGATIVE) != 0 ? 0 : 1; }

void free_line_buffer(dualres_state* s) {
    kit_free(s->line_buffer);
    s->line_buffer = nullptr;
}

// A page that cannot be finished leaves no partial raster behind.
int stop(dualres_state* s) {
    // Releases everything the raster holds and returns the error itself, so a caller can simply
    // return the result of this call.
    free_line_buffer(s);
    if (s->qbxras != nullptr) kelv_qbxras_close(s->qbxras);
    // Cleared so that dualres_reset, which runs after a failed page, does not close the handle a
    // second time.
    s->qbxras = nullptr;
    std::remove(s->filename);
    s->plate_color[0] = '\0';
    return KIT_E_ioerror;
}

// The raster's name into the state's name field (cut to fit); false when none can be made.
bool make_name(dualres_state* s, int kind, const char* plate, int width, int height, float dpi, char* out) {
    // The returned name belongs to this function and is freed below; out must have room for
    // DUALRES_NAME_SIZE bytes.
    char* name = fnsub_make_filename(s->name_template, 8, kind, 1, s->format, nullptr, s->page_number, nullptr, plate,
                                     width, height, dpi);
    if (name == nullptr) return false;
    std::snprintf(out, DUALRES_NAME_SIZE, "%s", name);
    kit_free(name);
    return true;
}

// Handles the call that finds no raster open. It writes no lines: it names and opens the file,
// sends geometry and palette, then asks the kit to render, and the lines arrive with later calls.
int open_raster(dualres_state* s, kit_band_context* context) {
    const dualres_raster r = dualres_raster_of(s, context);
    if (!make_name(s, r.kind, r.plate, r.width, r.height, r.dpi, s->filename)) return KIT_E_ioerror;
    s->qbxras = kelv_qbxras_open(s->filename, s->format, "w", int(s->fmtoptions));
    if (s->qbxras == nullptr) return KIT_E_ioerror;
    auto* handle = static_cast<kelv_qbxras_handle*>(s->qbxras);
    handle->plate_name = r.plate;
    handle->single_plate = r.single_plate ? 1 : 0;
    // write_line passes this count as the line number, so it must start at 0 for each raster and
    // run on across bands.
    s->lines_written = 0;
    dualres_note_raster(s, context, r, s->filename);

    const kelv_qbxras_slots& qbx = kelv_state().qbx;
    // The geometry is that of the lines written: a contone pixel has its
    // colour's samples, a linework pixel one palette index, and an HC pixel
    // its four converted inks, whatever the plates.
    const int samples = s->pass == DUALRES_PASS_CT ? (context->colour_model == KIT_MODEL_CMYK ? 4 : 1) : s->hc ? 4 : 1;
    // The physical size is in inches: 10200 pixels at 1200 dpi are 8.5.
    qbx.geometry(s->qbxras, r.width, r.height, r.width / double(r.dpi), r.height / double(r.dpi), 8, samples, r.kind,
                 201);
    if (s->pass == DUALRES_PASS_CT) {
        qbx.compression(s->qbxras, s->compression, s->jpeg_quality);
        dualres_verbose_line(s, r);
    } else {
        if (r.single_plate && qbx.names != nullptr) {
            // Appending the zeros to a std::string keeps them as content, so "cmyk" goes out as
            // four letters followed by two zero bytes.
            const std::string names = std::string(r.plate) + '\0' + '\0';
            qbx.names(s->qbxras, names.data(), nullptr);
        }
        dualres_verbose_line(s, r);
        // HC lines carry their inks directly, so a palette is set up and announced for indexed
        // linework only.
        if (!s->hc) {
            // Without the plate filter no page start set the reserved entries.
            if (s->palette_count < DUALRES_RESERVED_ENTRIES) dualres_palette_reset(s);
            if (qbx.lwpalette != nullptr)
                qbx.lwpalette(s->qbxras, announced_entries(s), s->lw_palette, palette_flag(context));
            // What is known so far has been sent; a colour first met while mapping lines sets the
            // mark again, and the last band then sends the final palette.
            s->palette_changed = 0;
        }
    }
    s->band_pending = 0;
    s->object_contone = 0;
    return kit_band_render(context);
}

// One line of the band to the file; 0 or 114.
int write_line(dualres_state* s, kit_band_context* context, uint8_t* line, const dualres_raster& r) {
    const int columns = context->band->columns;
    const bool linework = s->pass != DUALRES_PASS_CT;
    // Only a gray contone line has one byte a pixel. Linework has four even when it will be
    // written as indices, so 100 columns are 400 bytes here.
    const int samples = linework || context->colour_model == KIT_MODEL_CMYK ? 4 : 1;
    // Works in place and must run once per line, before the branches below: both the HC conversion
    // and the palette look-up expect 255 to mean no ink.
    dualres_from_kit_ink(line, size_t(columns) * size_t(samples));
    const uint8_t* out = line;
    if (linework && s->hc) {
        dualres_lw_palette_bytes(line, columns);
    } else if (linework) {
        // Allocated at a raster's first line for that raster's width, and freed at its last band
        // or on failure, so a raster of another width gets a new buffer.
        if (s->line_buffer == nullptr) s->line_buffer = static_cast<uint8_t*>(kit_alloc(size_t(columns)));
        if (s->line_buffer == nullptr) return stop(s);
        // The mapper has put index 1 where no entry was left, but such a line is not written: the
        // page ends with an error.
        if (!dualres_lw_map_line(s, line, columns, s->line_buffer)) {
            kelv_message("ERROR: Color palette overflowed\n");
            return stop(s);
        }
        out = s->line_buffer;
    }
    if (kelv_qbxras_writeline(s->qbxras, out, s->lines_written, 0) != 0) return stop(s);
    ++s->lines_written;
    kelv_progress(r.label, s->page_number, int(s->lines_written * 100LL / std::max(r.height, 1)));
    return 0;
}

// Called through dualres_next_pass while the page record still holds the names and sizes noted by
// the rasters.
int write_page_record(dualres_state* s) {
    const dualres_page_record& p = s->page;
    if (!make_name(s, 199, s->plate_color[0] != '\0' ? s->plate_color : nullptr, p.lw_width, p.lw_height, s->ctdpi,
                   s->page.page_name))
        return KIT_E_ioerror;
    kelv_qbxras_outputname(s->format, &s->page);
    return 0;
}

}  // namespace

// Called repeatedly by the band loop. A null handle means a raster must be opened first; otherwise
// the call writes one band, and the last band closes the file and lets dualres_next_pass choose
// what follows.
int dualres_write_qbxras(kit_band_context* context) {
    dualres_state* s = dualres_of(context);
    if (s->qbxras == nullptr) return open_raster(s, context);

    const kit_band* band = context->band;
    // Filled in only for write_line, which reads the label and the height for its progress report;
    // the zero kind and dpi are not used.
    const dualres_raster r = {0,
                              nullptr,
                              false,
                              s->pass == DUALRES_PASS_CT ? "CT" : s->hc ? "HC" : "LW",
                              band->columns,
                              qbxband_page_lines(band),
                              0};
    const int lines = qbxband_band_lines(band);
    // All samples of a pixel lie together in the first plane, and the stride gives the step from
    // line to line.
    const kit_plane& plane = band->planes[0];
    for (int i = 0; i < lines; ++i) {
        if (int rc = write_line(s, context, plane.data + size_t(i) * size_t(plane.stride), r)) return rc;
    }
    kit_band_consume(context, lines);
    if (!qbxband_last_band(band)) {
        s->band_pending = 0;
        return KIT_BAND_CONTINUE;
    }
    free_line_buffer(s);
    const kelv_qbxras_slots& qbx = kelv_state().qbx;
    // The size sent at the start was known before the lines were mapped. If colours were added
    // since, the true count and entries go out now, while the file is still open.
    if (s->pass != DUALRES_PASS_CT && !s->hc && s->palette_changed && qbx.lwpalette != nullptr) {
        qbx.lwpalette(s->qbxras, s->palette_count, s->lw_palette, palette_flag(context));
        s->palette_changed = 0;
    }
    kelv_qbxras_close(s->qbxras);
    // A null handle makes the next pass open its own raster, and keeps dualres_reset from deleting
    // the file just finished.
    s->qbxras = nullptr;
    return dualres_next_pass(s, context, write_page_record);
}
