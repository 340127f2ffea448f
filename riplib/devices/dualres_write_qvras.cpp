// Dual-resolution rasters through qvras: a stream per raster, one call per band.
// The bands go out as the kit rendered them (linework with its marker values);
// the host gets the palette's size only.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/options/qbxopt.h"
#include "riplib/api/kelv_state.h"
#include "riplib/devices/dualres_writers.h"
#include "riplib/devices/page_attributes.h"
#include "riplib/devices/qbxband_writers.h"
#include "riplib/kit/api/kit_errors.h"

namespace {

// "format" by output format code; codes without a name of their own are
// called "tiff" rather than left to whatever the database held.
const char* format_name(int format, const QBXopt_db* host) {
    // Only code 7 consults the host, and only an exact "tiffitp1" changes its name; without host
    // options it is "tiff".
    switch (format) {
    case 3: return "handshake";
    case 4: return "native";
    case 16: return "brisque";
    case 7: {
        const char* type = host != nullptr ? qbxopt_get(host, "tiffitType") : nullptr;
        return type != nullptr && std::strcmp(type, "tiffitp1") == 0 ? "tiffitp1" : "tiff";
    }
    default: return "tiff";
    }
}

void put_pair(QBXopt_db* a, const char* key, int x, int y) {
    // Two ints of up to 11 characters, a comma and the terminator need 24 bytes, so the text
    // always fits.
    char text[32];
    std::snprintf(text, sizeof text, "%d,%d", x, y);
    qbxopt_put(a, key, text);
}

void merge_host(QBXopt_db* a) {
    const QBXopt_db* host = kelv_state().qv.host_options;
    if (host != nullptr) qbxopt_merge(a, host);
}

// Hands over the addresses of the attributes and the line count, so the stream helpers work on the
// state's own values; the page number is a copy.
qv_stream stream_of(dualres_state* s) { return {&s->attributes, &s->lines_written, s->page_number}; }

// Prepares a raster without sending image data: begins the page with the host, collects the
// attributes and asks the kit to render. The stream itself is started at the first band, because
// the line stride is read from the band.
int open_stream(dualres_state* s, kit_band_context* context) {
    const dualres_raster r = dualres_raster_of(s, context);
    std::string names;
    for (int i = 0; i < context->ncolorants; ++i) {
        // Colorant names are joined in the kit's order with a bar between them, so Cyan and Black
        // become "Cyan|Black".
        if (i > 0) names += '|';
        names += context->colorants[i]->text;
    }
    const kelv_qvras_slots& qv = kelv_state().qv;
    if (qv.beginpage(0, qv.context) != 0) return KIT_E_ioerror;
    s->attributes = page_attributes_new();
    if (s->attributes == nullptr) return KIT_E_ioerror;
    QBXopt_db* a = s->attributes;
    const bool contone = s->pass == DUALRES_PASS_CT;
    qbxopt_put(a, "name", s->name_template);
    page_attributes_put_int(a, "pagenumber", s->page_number);
    page_attributes_put_int(a, "wpix", r.width);
    page_attributes_put_int(a, "hpix", r.height);
    qbxopt_put(a, "resunits", "inches");
    qbxopt_put(a, "bitspersample", "8");
    page_attributes_put_int(a, "samplesperpixel", context->ncolorants);
    qbxopt_put(a, "interleave", "same");
    // Says that 255 is no ink and 0 full ink, which is what dualres_from_kit_ink makes of the
    // kit's bytes; the two must change together.
    qbxopt_put(a, "input_percent0", "255");
    qbxopt_put(a, "input_percent100", "0");
    page_attributes_put_compression(a, s->compression, s->jpeg_quality);
    qbxopt_put(a, "format", format_name(s->format, qv.host_options));
    // Contone is tested first because the HC setting can still be on during the contone pass.
    qbxopt_put(a, "format_type", contone ? "ct" : s->hc ? "hc" : "lw");
    if (!contone && !s->hc) page_attributes_put_int(a, "palette_entries", s->palette_count);
    // Linework and HC carry four bytes a pixel as CMYK does.
    qbxopt_put(a, "colorspace", r.kind == 100 ? "gray" : "cmyk");
    qbxopt_put(a, "color_names", names.c_str());
    merge_host(a);

    s->lines_written = 0;
    // No file name is made on this path, so the page record refers to the raster by the name
    // template.
    dualres_note_raster(s, context, r, s->name_template);
    page_attributes_put_real(a, "hres", r.dpi);
    page_attributes_put_real(a, "wres", r.dpi);
    qbxopt_put(a, "supersample", "1");
    s->band_pending = 0;
    s->object_contone = 0;
    return kit_band_render(context);
}

// The page record's stream: where the page's rasters are and how they lie.
int write_page_record(dualres_state* s) {
    // This option set is separate from the raster's attributes and is owned here; it is freed
    // whether or not the stream could be started.
    QBXopt_db* a = page_attributes_new();
    if (a == nullptr) return KIT_E_ioerror;
    merge_host(a);
    const dualres_page_record& p = s->page;
    qbxopt_put(a, "name", s->name_template);
    page_attributes_put_int(a, "pagenumber", s->page_number);
    qbxopt_put(a, "format", format_name(s->format, kelv_state().qv.host_options));
    qbxopt_put(a, "format_type", "fp");
    qbxopt_put(a, "lw_name", p.lw_name);
    // Read before dualres_end_page runs, which may set the transparent index back after an HC
    // page.
    page_attributes_put_int(a, "lw_window", s->transparent_index);
    qbxopt_put(a, "lw_offset", "0,0");
    // Without a contone raster both contone keys are left out, not sent empty.
    if (p.has_ct) {
        qbxopt_put(a, "ct_name", p.ct_name);
        put_pair(a, "ct_offset", p.ct_xoffset, p.ct_yoffset);
    }
    qbxopt_put(a, "input_percent0", "255");
    qbxopt_put(a, "input_percent100", "0");
    const kelv_qvras_slots& qv = kelv_state().qv;
    const int rc = qv.newstream(a, qv.context);
    // The record is made of attributes only, so the stream is closed as soon as it has been
    // opened, and not at all if opening failed.
    if (rc == 0) qv.closestream(qv.context);
    qbxopt_free(a);
    return rc == 0 ? 0 : int(KIT_E_ioerror);
}

}  // namespace

// The attributes serve as the mark of an open raster: while they are null the call opens one,
// otherwise it sends the band it was given. The final band closes the stream and passes on to
// dualres_next_pass.
int dualres_write_qvras(kit_band_context* context) {
    dualres_state* s = dualres_of(context);
    if (s->attributes == nullptr) return open_stream(s, context);

    kit_band* band = context->band;
    const char* label = s->pass == DUALRES_PASS_CT ? "CT" : s->hc ? "HC" : "LW";
    // Has to come before the stride and the plane pointers are read below, so that both follow the
    // output order.
    qbxband_order_planes(band);
    if (qbxband_first_band(band)) {
        QBXopt_db* a = s->attributes;
        qbxopt_put(a, "input_interleave", "none");
        qbxopt_put(a, "input_sample_stride", "8");
        // Strides are announced in bits: a plane stride of 10200 bytes is sent as 81600.
        page_attributes_put_int(a, "input_line_stride", band->planes[0].stride * 8);
        if (int rc = qv_stream_new(stream_of(s), band)) return rc;
    }
    const int lines = qbxband_band_lines(band);
    // Holds at least one element, so there is a valid array to pass even when the band reports no
    // planes.
    std::vector<uint8_t*> planes(size_t(band->nplanes > 0 ? band->nplanes : 1));
    for (int p = 0; p < band->nplanes; ++p) {
        // The pointers refer to the band's own memory, and the inversion below works in place, so
        // the bytes must be converted exactly once before they are written.
        planes[size_t(p)] = band->planes[p].data;
        // Only the pass's columns: a pass that starts right of column 0 ends before the stride does.
        for (int y = 0; y < lines; ++y)
            dualres_from_kit_ink(band->planes[p].data + size_t(y) * size_t(band->planes[p].stride),
                                 size_t(band->columns));
    }
    // All lines of the band go out in one call. On failure the band is not consumed and the status
    // goes straight back to the kit.
    if (int rc = qv_stream_write(stream_of(s), band, planes.data(), band->nplanes, lines, label)) return rc;
    kit_band_consume(context, lines);
    if (!qbxband_last_band(band)) {
        s->band_pending = 0;
        return KIT_BAND_CONTINUE;
    }
    // Must precede the next step, which may begin another pass: that pass can open its own raster
    // only if the attributes are null again.
    qv_stream_close(stream_of(s), label);
    return dualres_next_pass(s, context, write_page_record);
}
