// Separated pages through qvras: all plates of a band in one call, in order-number order.
#include <string>
#include <vector>

#include "core/options/qbxopt.h"
#include "riplib/api/ink_table.h"
#include "riplib/api/kelv_state.h"
#include "riplib/devices/page_attributes.h"
#include "riplib/devices/qbxband_writers.h"
#include "riplib/kit/api/kit_errors.h"

namespace {

// The host reads the list beside its handling entries past those of the process
// plates: one entry for each spot plate in plate order, so that no entry shifts
// against its plate (a spot without an ink gets "0 0 0 0"), joined by "|" as the
// host splits the list. Process plates have no entry.
std::string simulation_list(const kit_band_context* context) {
    std::string list;
    for (int i = 0; i < context->ncolorants; ++i) {
        const char* plate = context->colorants[i]->text;
        if (qbxband_is_process_plate(context->colour_model, plate)) continue;
        float c = 0, m = 0, y = 0, k = 0;
        char entry[96] = "0 0 0 0";
        if (ink_simulate(plate, &c, &m, &y, &k)) {
            // Fractions from 0 to 1, as the host's own simulations ("chanSimulation") are given.
            std::snprintf(entry, sizeof entry, "%f %f %f %f", double(c), double(m), double(y), double(k));
        }
        // The separator goes in front of each entry but the first. Two spots of which only the
        // second has an ink give "0 0 0 0|" followed by four fractions.
        if (!list.empty()) list += '|';
        list += entry;
    }
    return list;
}

// Unlike the simulation list, this one names the process plates as well, in colorant order, and
// applies the CMY substitution to each name.
std::string colour_names(const qbxband_record* record, const kit_band_context* context) {
    std::string names;
    for (int i = 0; i < context->ncolorants; ++i) {
        if (i > 0) names += '|';
        names += qbxband_plate_name(record, context->colorants[i]->text);
    }
    return names;
}

// Runs on a page's first call, before there are pixels: it fills the attribute database and then
// asks the kit to render. The database left in the record sends the next calls to the band path.
int start_page(qbxband_record* record, kit_band_context* context) {
    const qbxband_colour colour = qbxband_colour_of(context, true);
    const bool single_gray =
        context->colour_model != KIT_MODEL_RGB && context->colour_model != KIT_MODEL_CMYK && context->ncolorants == 1;
    if (int rc = qbxband_qv_begin(record, context, "units", false)) return rc;
    QBXopt_db* a = record->attributes;
    const QBXopt_db* host = kelv_state().qv.host_options;
    // The sample count is the number of plates, spots included, and not the model's own count:
    // CMYK with two spots gives 6.
    page_attributes_put_int(a, "samplesperpixel", context->ncolorants);
    qbxopt_put(a, "interleave", single_gray ? "pixel" : "none");
    page_attributes_put_colour(a, colour.kind);
    qbxopt_put(a, "color_names", colour_names(record, context).c_str());
    const std::string simulations = simulation_list(context);
    const char* host_simulations = qbxopt_get(a, "spot_simulations");
    // A list that the host supplied itself takes precedence. The computed one is put in only where
    // the host's is absent or empty.
    if (!simulations.empty() && (host_simulations == nullptr || *host_simulations == '\0')) {
        qbxopt_put(a, "spot_simulations", simulations.c_str());
    }
    const bool one_bit = record->bits == 1;
    // Only 1-bit RGB pages swap the two ends, 0 percent being 1 and 100 percent being 0. Other
    // 1-bit pages use 0 and 1, and deeper ones 0 and 255.
    const bool inverted = one_bit && context->colour_model == KIT_MODEL_RGB;
    qbxopt_put(a, "input_percent0", inverted ? "1" : "0");
    qbxopt_put(a, "input_percent100", inverted ? "0" : one_bit ? "1" : "255");
    page_attributes_put_compression(a, record->compression, record->jpeg_quality);
    page_attributes_put_format(a, host, record->format);
    qbxopt_put(a, "format_type", "ct");
    record->page_width_px = context->band->columns;
    record->page_height_px = qbxband_page_lines(context->band);

    // The colorsfill step needs at least two planes. On refusal the database is freed and the
    // pointer cleared, since a pointer left set would make the next call take the band path with
    // freed memory.
    if (record->colorsfill && context->band->nplanes < 2) {
        qbxopt_free(record->attributes);
        record->attributes = nullptr;
        return KIT_E_limitcheck;
    }
    const int status = kit_band_render(context);
    // The index restarts only when the kit has agreed to render. Any other status is passed on
    // with the index unchanged.
    if (status == KIT_BAND_RENDER) record->cf_index = 0;
    return status;
}

}  // namespace

int qbxband_write_seps_qvras(kit_band_context* context) {
    qbxband_record* record = qbxband_of(context);
    if (record->attributes == nullptr) return start_page(record, context);

    kit_band* band = context->band;
    const qbxband_colour colour = qbxband_colour_of(context, true);
    const int lines = qbxband_band_lines(band);
    // Sorting comes first because both the line stride and the pointer list below are read from
    // the planes in their final order.
    qbxband_order_planes(band);
    if (qbxband_first_band(band)) {
        QBXopt_db* a = record->attributes;
        qbxopt_put(a, "input_interleave", "none");
        // Each plane holds one sample per pixel, so the step between samples is just the bit
        // depth, with no factor for the plate count.
        page_attributes_put_int(a, "input_sample_stride", record->bits);
        page_attributes_put_int(a, "input_line_stride", band->planes[0].stride * 8);
        if (int rc = qbxband_qv_new_stream(record, band)) return rc;
    }
    const int nplanes = band->nplanes;
    // At least one slot is allocated, so that a band without planes still passes a valid array
    // pointer.
    std::vector<uint8_t*> planes(size_t(nplanes > 0 ? nplanes : 1));
    for (int p = 0; p < nplanes; ++p) planes[p] = band->planes[p].data;
    if (int rc = qbxband_qv_write(record, context, planes.data(), nplanes, lines, colour.progress_name)) return rc;
    // The status is kept so that the colorsfill data can be released after the page's last band
    // and before returning.
    const int status = qbxband_qv_end_band(record, context, lines, colour.progress_name);
    if (context->page_done) qbxband_free_colorsfill(record);
    return status;
}
