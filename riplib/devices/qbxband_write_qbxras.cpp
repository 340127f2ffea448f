// Composite pages through qbxras: one file per page, line by line.
#include <cstring>

#include "riplib/api/kelv_hooks.h"
#include "riplib/devices/qbxband_platecolor_filter.h"
#include "riplib/devices/qbxband_writers.h"

namespace {

enum { kFormatGif = 14, kProgressEvery = 50 };

// RGB lines of four bytes per pixel go into the file with three.
void pack_rgb(uint8_t* line, int columns) {
    // Pixel 0 is already in place. Going left to right, a pixel is read before it is overwritten;
    // pixel 1 moves from bytes 4-6 to 3-5, an overlap that needs memmove.
    for (int x = 1; x < columns; ++x) std::memmove(line + 3 * x, line + 4 * x, 3);
}

}  // namespace

// Called repeatedly by the band loop. The first call for a page finds no open file, opens one and
// asks for a band to be rendered; later calls write the rendered band.
int qbxband_write_qbxras(kit_band_context* context) {
    qbxband_record* record = qbxband_of(context);
    const kit_band* band = context->band;
    const qbxband_colour colour = qbxband_colour_of(context, false);
    // A local copy that must live as long as colour_name, which points into it.
    const std::string plate_color = qbxband_plate_color_now();
    const char* colour_name = colour.kind == 100 && !plate_color.empty() ? plate_color.c_str() : nullptr;
    const char* progress_name = colour_name != nullptr ? colour_name : colour.progress_name;

    if (record->qbxras == nullptr) {
        if (int rc = qbxband_qbx_open(record, context, colour.kind, 8, colour.samples, 201, colour_name)) return rc;
        return kit_band_render(context);
    }

    // A single pixel needs no packing, and with alpha the fourth byte belongs in the file.
    const bool pack = colour.kind == 101 && record->format != kFormatGif && !record->alpha && band->columns > 1 &&
                      qbxband_pixel_bytes(band) >= 4;
    const int lines = qbxband_band_lines(band);
    const kit_plane& plane = band->planes[0];
    for (int i = 0; i < lines; ++i) {
        uint8_t* line = plane.data + size_t(i) * size_t(plane.stride);
        if (pack) pack_rgb(line, band->columns);
        // On failure the file is already closed, so nothing is left to undo here.
        if (int rc = qbxband_qbx_line(record, context, line, 0, colour.samples)) return rc;
        if ((band->first_line + i) % kProgressEvery == 0) {
            kelv_progress(progress_name, record->page_counter, qbxband_percent(record->lines_written, band));
        }
    }
    kit_band_consume(context, lines);
    if (!qbxband_last_band(band)) return KIT_BAND_CONTINUE;
    kelv_progress(progress_name, record->page_counter, 100);
    qbxband_qbx_close(record);
    return kit_band_page_done(context);
}
