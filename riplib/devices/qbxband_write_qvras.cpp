// Composite pages through qvras: one plane per band, samples interleaved.
#include "core/options/qbxopt.h"
#include "riplib/api/kelv_state.h"
#include "riplib/devices/page_attributes.h"
#include "riplib/devices/qbxband_writers.h"

// The record's attribute pointer tells the calls of a page apart. While it is null, the call
// builds the database, asks the kit to render and returns without touching pixels. Later calls
// each pass one band to the stream, which the page's first band opens.
int qbxband_write_qvras(kit_band_context* context) {
    qbxband_record* record = qbxband_of(context);
    const kit_band* band = context->band;
    const qbxband_colour colour = qbxband_colour_of(context, false);
    const QBXopt_db* host = kelv_state().qv.host_options;

    // Keys put here describe the page as a whole. The input layout has to wait for a band, because
    // the strides come from its planes.
    if (record->attributes == nullptr) {
        if (int rc = qbxband_qv_begin(record, context, "resunits", true)) return rc;
        QBXopt_db* a = record->attributes;
        page_attributes_put_int(a, "samplesperpixel", colour.samples);
        qbxopt_put(a, "interleave", "same");
        qbxopt_put(a, "input_percent0", "0");
        qbxopt_put(a, "input_percent100", "255");
        page_attributes_put_compression(a, record->compression, record->jpeg_quality);
        page_attributes_put_format(a, host, record->format);
        qbxopt_put(a, "format_type", "ct");
        page_attributes_put_colour(a, colour.kind);
        // Nothing is written before the first band has been rendered.
        return kit_band_render(context);
    }

    const int lines = qbxband_band_lines(band);
    if (qbxband_first_band(band)) {
        QBXopt_db* a = record->attributes;
        qbxopt_put(a, "input_interleave", "pixel");
        qbxopt_put(a, "input_sep_stride", "8");
        // The band's pixels as they lie: RGB in three bytes or four.
        const int pixel = colour.samples == 3 ? qbxband_pixel_bytes(band) : colour.samples;
        // Both strides count bits. With 8-bit samples, RGB in four bytes gives 8 * 4 = 32, and a
        // line of 400 bytes gives 3200.
        page_attributes_put_int(a, "input_sample_stride", record->bits * pixel);
        page_attributes_put_int(a, "input_line_stride", band->planes[0].stride * 8);
        if (int rc = qbxband_qv_new_stream(record, band)) return rc;
    }
    // Interleaved samples share one buffer, so the plane count is 1 for CMYK too.
    uint8_t* planes[1] = {band->planes[0].data};
    if (int rc = qbxband_qv_write(record, context, planes, 1, lines, colour.progress_name)) return rc;
    return qbxband_qv_end_band(record, context, lines, colour.progress_name);
}
