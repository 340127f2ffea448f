// Separated pages through qbxras: the kit renders the plates one after another;
// they go into one file, into one file each, or as successive images of one file.
#include <cstring>
#include <string>
#include <vector>

#include "riplib/api/ink_table.h"
#include "riplib/api/kelv_hooks.h"
#include "riplib/api/kelv_raster_trampolines.h"
#include "riplib/api/kelv_state.h"
#include "riplib/devices/qbxband_platecolor_filter.h"
#include "riplib/devices/qbxband_writers.h"

namespace {

enum { kProgressEvery = 50 };

struct ProcessPlates {
    int model;
    const char* names[4];
    int count;
};
const ProcessPlates kProcessPlates[] = {
    {KIT_MODEL_RGB, {"Red", "Green", "Blue", nullptr}, 3},
    {KIT_MODEL_CMYK, {"Cyan", "Magenta", "Yellow", "Black"}, 4},
};
const ProcessPlates kGrayPlates = {KIT_MODEL_GRAY, {"Black", nullptr, nullptr, nullptr}, 1};

// Gray is not in the table searched here, so it and every model other than RGB and CMYK get the
// single "Black" entry.
const ProcessPlates& process_plates(int model) {
    for (const ProcessPlates& p : kProcessPlates) {
        if (p.model == model) return p;
    }
    return kGrayPlates;
}

// The plate index of the separation being rendered.
int plate_index(const qbxband_record* record, const kit_band_context* context, const char* plate) {
    // Process plates are found by name, so their index does not depend on the order in which the
    // kit renders them. "Yellow" of a CMYK page is 2 whatever its separation number.
    const ProcessPlates& process = process_plates(context->colour_model);
    const int samples = process.count + (context->colour_model == KIT_MODEL_RGB && record->alpha ? 1 : 0);
    const int separation = context->band->separation;
    // Separations past the process samples keep their own number: with CMYK, separation 5 is not
    // below 4 and stays 5.
    if (separation >= samples) return separation;
    for (int i = 0; i < process.count; ++i) {
        if (plate != nullptr && std::strcmp(plate, process.names[i]) == 0) return i;
    }
    // Reached when no name matches, as with "Cyan" on an RGB page whose CMY flag is set. The
    // separation number then stands in, with negative numbers taken as 0.
    return separation >= 0 ? separation : 0;
}

// With either flag each plate is an image of its own with one sample, so the file is opened for
// one sample and the lines go to plane 0.
bool plate_per_image(const qbxband_record* record) {
    return (record->fmtoptions & (KELV_FMT_ENDPLATE | KELV_FMT_CLOSEPLATE)) != 0;
}

int open_file(qbxband_record* record, const kit_band_context* context, const char* plate) {
    const bool single_gray =
        context->colour_model != KIT_MODEL_RGB && context->colour_model != KIT_MODEL_CMYK && context->ncolorants == 1;
    // A colorant name never decides where a file goes: '/' and '\\' become '_'.
    std::string file_colour = plate != nullptr ? plate : "";
    for (char& c : file_colour) {
        if (c == '/' || c == '\\') c = '_';
    }
    std::string names;  // each name ended by a zero byte, the list by an empty name
    int rc;
    if (plate_per_image(record)) {
        names = file_colour + '\0';
        rc = qbxband_qbx_open(record, context, 100, record->bits, 1, 201, file_colour.c_str());
    } else {
        if (single_gray) {
            const std::string plate_color = qbxband_plate_color_now();
            names = (plate_color.empty() ? std::string("Gray") : plate_color) + '\0';
        } else {
            for (int i = 0; i < context->ncolorants; ++i) {
                const char* colorant = context->colorants[i]->text;
                // The CMY substitution is limited to the first three colorants. A later colorant
                // that happens to be called "Red" keeps its name.
                names += std::string(i < 3 ? qbxband_plate_name(record, colorant) : colorant) + '\0';
            }
        }
        const int kind = qbxband_colour_of(context, true).kind;
        rc = qbxband_qbx_open(record, context, kind, record->bits, context->ncolorants, single_gray ? 201 : 200,
                              plate != nullptr ? file_colour.c_str() : nullptr);
    }
    if (rc != 0) return rc;
    names += '\0';

    // One entry of four simulation values per name.
    std::vector<float> values;
    // The walk ends at the empty name or after ncolorants entries. A plate with its own image has
    // one name here and so yields four values.
    for (const char* n = names.c_str(); *n != '\0' && int(values.size() / 4) < context->ncolorants;
         n += std::strlen(n) + 1) {
        float c = 0, m = 0, y = 0, k = 0;
        const int found = record->icc_out != nullptr
                              ? ink_simulate_plate(n, &c, &m, &y, &k, record->icc_rgb_input, record->icc_out)
                              : ink_simulate(n, &c, &m, &y, &k);
        if (!found) {
            char text[256];
            std::snprintf(text, sizeof text, "ERROR: Can't lookup simulation value for %s\n", n);
            kelv_message(text);
            // An ink that cannot be looked up is simulated as plain black and the job goes on.
            // Skipping the entry would move the values of all later names by one place.
            c = m = y = 0, k = 1;
        }
        values.insert(values.end(), {c, m, y, k});
    }
    kelv_state().qbx.names(record->qbxras, names.data(), values.data());
    record->lines_written = 0;
    record->plate_index = 0;
    return 0;
}

}  // namespace

int qbxband_write_seps_qbxras(kit_band_context* context) {
    qbxband_record* record = qbxband_of(context);
    const kit_band* band = context->band;
    const int separation = band->separation >= 0 ? band->separation : 0;
    // A separation beyond the colorant list has no name, so the plate is null from here on and
    // plate_index falls back to the number.
    const char* plate =
        separation < context->ncolorants ? qbxband_plate_name(record, context->colorants[separation]->text) : nullptr;
    const int index = plate_index(record, context, plate);
    const int plane = plate_per_image(record) ? 0 : index;

    // No open file means that this call only opens one and requests rendering. The lines arrive
    // with the next calls.
    if (record->qbxras == nullptr) {
        if (int rc = open_file(record, context, plate)) return rc;
        return kit_band_render(context);
    }

    const int lines = qbxband_band_lines(band);
    const kit_plane& data = band->planes[0];
    for (int i = 0; i < lines; ++i) {
        // The offset is computed in size_t so that a large band does not overflow int.
        uint8_t* line = data.data + size_t(i) * size_t(data.stride);
        if (int rc = qbxband_qbx_line(record, context, line, plane, 1)) return rc;
        if ((band->first_line + i) % kProgressEvery == 0) {
            kelv_progress(plate, record->page_counter, qbxband_percent(record->lines_written, band));
        }
    }
    kit_band_consume(context, lines);
    // The steps below run once per plate, after the lines of its last band have been written and
    // consumed.
    if (!qbxband_last_band(band)) return KIT_BAND_CONTINUE;

    // The plate is complete.
    if (record->fmtoptions & KELV_FMT_ENDPLATE) kelv_qbxras_endplate(record->qbxras);
    // The plate has to be ended before the file is closed, because ending it needs the open
    // handle.
    if (record->fmtoptions & KELV_FMT_CLOSEPLATE) qbxband_qbx_close(record);
    kelv_progress(plate, record->page_counter, 100);
    // The last separation ends the page: with four colorants that is number 3. The close does
    // nothing if the plate's file was closed just above.
    if (separation >= context->ncolorants - 1) {
        qbxband_qbx_close(record);
        if (record->colorsfill) qbxband_free_colorsfill(record);
    } else {
        // The counter runs 0, 1, 2, 3 and then starts at 0 again, while the line count restarts so
        // that the next plate's percentage begins at zero.
        record->plate_index = record->plate_index >= 3 ? 0 : record->plate_index + 1;
        record->lines_written = 0;
    }
    return kit_band_page_done(context);
}
