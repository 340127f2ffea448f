/*
 * Opens and closes the band device and describes its pages to the kit. Opening parses the option
 * string, reserves the band memory, fills one record with the settings and creates the device with
 * its filters; the other procedures then find that record through the device's priv pointer. Until
 * the device exists a failed open frees the record and the band memory itself, and afterwards the
 * device owns the record. The plate colour and the extraction names are process globals, so each
 * open resets them for all band devices.
 */
#include "riplib/devices/qbxband.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rescaler/scale.h"
#include "riplib/api/kelv_raster_trampolines.h"
#include "riplib/api/kelv_state.h"
#include "riplib/devices/band_memory.h"
#include "riplib/devices/device_icc.h"
#include "riplib/devices/output_devices.h"
#include "riplib/devices/qbxband_hooks.h"
#include "riplib/devices/qbxband_noise.h"
#include "riplib/devices/qbxband_options.h"
#include "riplib/devices/qbxband_platecolor_filter.h"
#include "riplib/devices/qbxband_writers.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_page.h"

char qbxband_plate_color[QBXBAND_PLATE_COLOR_MAX + 1];
char qbxband_extract_name[QBXBAND_TEXT_MAX + 1];
char qbxband_cutpath_name[QBXBAND_TEXT_MAX + 1];

namespace {

enum { kTextRoom = QBXBAND_TEXT_MAX + 1, kMessageBuffer = 256 };

// Copies the terminating zero as well; a null result means that memory ran out, which
// configure_icc checks for.
char* kit_strdup(const std::string& text) { return static_cast<char*>(kit_memdup(text.c_str(), text.size() + 1)); }

// Rounds halves away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where a plain floor(v
// + 0.5) would give -2.
int round_half_away(double v) { return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// Can run on a half-built record, because the record is allocated zeroed and fields not yet
// reached are null or 0. The name template and the temp folder are not freed separately, as they
// lie in the record's own block.
void free_record(qbxband_record* record) {
    if (record == nullptr) return;
    qbxband_free_colorsfill(record);
    for (int i = 0; i < record->icc_input_count; ++i) kit_free(record->icc_inputs[i]);
    kit_free(record->icc_inputs);
    kit_free(record->icc_out);
    kit_free(record->icc_sim);
    kit_free(record->noise);
    if (record->attributes != nullptr) qbxopt_free(record->attributes);
    if (record->rs != nullptr) scale_free(record->rs);
    kit_free(record->rs_rows);
    if (record->qbxras != nullptr) kelv_qbxras_close(record->qbxras);
    kit_free(record);
}

// The ICC checks and the colour engine's configuration; false fails the open.
bool configure_icc(const qbxband_options& o, qbxband_record* record) {
    // Without an output profile the other ICC options have no effect. With one but no input list,
    // the names are stored and the colour engine is not opened.
    if (o.iccout.empty()) return true;
    record->icc_out = kit_strdup(o.iccout);
    if (!o.iccsim.empty()) record->icc_sim = kit_strdup(o.iccsim);
    // A null icc_sim is an error only if a simulation profile was asked for. What has been stored
    // so far stays in the record, where the caller's fail() frees it.
    if (record->icc_out == nullptr || (!o.iccsim.empty() && record->icc_sim == nullptr)) return false;
    if (o.iccvecin.empty()) return true;

    // A missing split hook is treated like a list that cannot be parsed, since the input profiles
    // could not be passed on.
    if (qbxband_hooks.split_list == nullptr ||
        qbxband_hooks.split_list(o.iccvecin.c_str(), &record->icc_input_count, &record->icc_inputs) != 0) {
        kelv_message("ERROR: Failed to parse iccvecin parameter\n");
        return false;
    }
    if (!o.iccrasin.empty()) kelv_message("Warning: iccrasin settings is no longer supported, ignoring\n");

    return device_icc_open(record->icc_out, record->icc_inputs, record->icc_input_count, o.iccoi.c_str(), o.color,
                           &record->icc_rgb_input);
}

// The recording filters in front of the device; the first failure, else 0.
int install_further_filters(qbxband_record* record) {
    kit_chain* chain = kit_current_chain();
    const qbxband_hook_table& h = qbxband_hooks;
    // Each optional filter needs both its setting and an installed hook; if the hook is absent the
    // setting is skipped without an error. The preflight filter depends on its hook alone.
    if ((record->fmtoptions & (KELV_FMT_VELTOUCR | KELV_FMT_VELTOCMYK)) != 0 && h.install_rgbcmyk != nullptr) {
        int rc = h.install_rgbcmyk(chain);
        if (rc != 0) return rc;
        // The two options become bits 0 and 1 of the message, so both together send 3. It goes out
        // only once the filter is installed, and a refusal fails the open.
        uint32_t flags = ((record->fmtoptions & KELV_FMT_VELTOUCR) ? 1u : 0u) |
                         ((record->fmtoptions & KELV_FMT_VELTOCMYK) ? 2u : 0u);
        rc = kit_send_message(KIT_MSG_COLOUR_FIRST, &flags, sizeof flags);
        if (rc != 0) return rc;
    }
    if (qbxband_cutpath_name[0] != '\0' && h.install_cutpath != nullptr) {
        if (int rc = h.install_cutpath(chain, qbxband_cutpath_name)) return rc;
    }
    if (h.install_preflight != nullptr) {
        if (int rc = h.install_preflight(chain)) return rc;
    }
    if (qbxband_extract_name[0] != '\0' && h.install_textextract != nullptr) {
        if (int rc = h.install_textextract(chain)) return rc;
        char pages[] = "pagesText";
        // The results of these three messages are not checked, so unlike the installation they
        // cannot fail the open.
        kit_send_message(KIT_MSG_TEXT_FILE, qbxband_extract_name, int(sizeof qbxband_extract_name));
        kit_send_message(KIT_MSG_TEXT_ROOT, pages, int(sizeof pages));
        kit_send_message(KIT_MSG_TEXT_FLAGS, reinterpret_cast<void*>(intptr_t(919)), 0);
    }
    return 0;
}

const kit_band_canvas_procs kCanvasProcs = {
    kelv_zero_proc, qbxband_pageparams, qbxband_close, qbxband_output, nullptr, qbxband_hwresolution,
};

}  // namespace

// Failures before the filters are installed return NULL with *error left at 0; a code reaches
// *error only from install_further_filters.
kit_device* qbxband_open(const char* options, int* error) {
    if (error != nullptr) *error = 0;
    if (qbxband_hooks.cms_select != nullptr) qbxband_hooks.cms_select();
    if (const char* debug = std::getenv("OSTREL_RIP_DEBUG"); debug != nullptr && std::atoi(debug) > 0) {
        std::fprintf(stderr, "qbxband_open(%s)\n", options != nullptr ? options : "");
    }
    // Cleared before parsing, so that an open that fails on its options does not leave the names
    // of an earlier device behind.
    qbxband_extract_name[0] = '\0';
    qbxband_cutpath_name[0] = '\0';

    qbxband_options o;
    std::string problem;
    const qbxband_parse_result parsed = qbxband_parse_options(options, &o, &problem);
    // This is the one parse failure that is reported here; the others just return NULL.
    if (parsed == QBXBAND_PARSE_TOO_LONG) {
        char text[kMessageBuffer];
        std::snprintf(text, sizeof text, "ERROR: qbxband option %s is longer than %d characters\n", problem.c_str(),
                      int(QBXBAND_TEXT_MAX));
        kelv_message(text);
    }
    if (parsed != QBXBAND_PARSE_OK) return nullptr;
    // A string without a separator gets the default width whatever was parsed. Negative sizes pass
    // through, as they are pixel counts.
    if (!o.has_separator || o.width == 0.0) o.width = 33.0;
    if (o.height == 0.0) o.height = 80.0;
    // A factor of 0 or below would divide every size by zero.
    if (o.supersample < 1) o.supersample = 1;
    std::snprintf(qbxband_extract_name, sizeof qbxband_extract_name, "%s", o.extract.c_str());
    std::snprintf(qbxband_cutpath_name, sizeof qbxband_cutpath_name, "%s", o.sextract.c_str());

    // Takes totalsize by address and may change it, so the record copies the value only after this
    // call.
    void* band_memory = device_band_memory(o.bandsize, &o.totalsize);
    if (band_memory == nullptr) return nullptr;

    // One block holds the record and, right behind it, two texts of kTextRoom bytes each, so a
    // single kit_free releases all three.
    auto* record = static_cast<qbxband_record*>(kit_zalloc(sizeof(qbxband_record) + 2 * kTextRoom));
    if (record == nullptr) {
        kit_band_memory_release();
        return nullptr;
    }
    // Valid only while the record belongs to this function. Once the canvas has been created, it
    // would free a record that the device frees too.
    auto fail = [&]() -> kit_device* {
        free_record(record);
        kit_band_memory_release();
        return nullptr;
    };
    record->name_template = reinterpret_cast<char*>(record + 1);
    record->temp_folder = record->name_template + kTextRoom;
    std::snprintf(record->name_template, kTextRoom, "%s", o.filename.c_str());
    std::snprintf(record->temp_folder, kTextRoom, "%s", o.temp.c_str());
    qbxband_plate_color[0] = '\0';

    // Must come before contone, bits and finish_band are derived: colors-fill works on 1-bit
    // output, which rules out the composite writers.
    if (o.colorsfill) o.bits = 1;
    record->format = o.format;
    record->compression = o.compression;
    record->jpeg_quality = o.jpeg_quality;
    // Subimages and separations add their plate flags to the ones given. Only a separations value
    // of 1 adds a flag, but any nonzero value turns contone off below.
    record->fmtoptions =
        o.fmtoptions | (o.subimages ? KELV_FMT_ENDPLATE : 0) | (o.separations == 1 ? KELV_FMT_CLOSEPLATE : 0);
    record->autobbox = o.autobbox;
    record->granularity = o.granularity;
    record->contone = o.bits == 8 && !o.subimages && o.separations == 0;
    record->colorsfill = o.colorsfill;
    record->bits = o.bits;
    record->threshold = o.threshold;
    record->band_size = o.bandsize;
    record->total_size = o.totalsize;
    record->buffer_size = o.bufsize;
    record->supersample = o.supersample;
    record->cmy = o.cmy;

    // Geometry: a positive size is in inches, a size of 0 or less a pixel count.
    record->xres = float(o.dpi * o.supersample);
    record->yres = o.ydpi == 0.0 ? record->xres : float(o.ydpi);
    record->roll = 1;
    int width_px, height_px;
    // The comma keeps both assignments in the else branch. One size given in pixels is enough to
    // clear roll, which changes where qbxband_pageparams puts the resolution.
    if (o.width > 0) width_px = round_half_away(record->xres * o.width);
    else width_px = int(-o.width), record->roll = 0;
    if (o.height > 0) height_px = round_half_away(record->yres * o.height);
    else height_px = int(-o.height), record->roll = 0;
    record->width_pt = float(width_px * 72.0 / record->xres);
    record->height_pt = float(height_px * 72.0 / record->yres);
    record->bluenoise = o.bluenoise;
    record->ncolors = o.ncolors;

    if (o.colorsfill) {
        record->noise = static_cast<int32_t*>(kit_alloc(sizeof(int32_t) * QBXBAND_NOISE_ENTRIES));
        if (record->noise == nullptr) return fail();
        qbxband_build_noise(record->noise, QBXBAND_NOISE_ENTRIES, o.bluenoise, o.largenoise);
    }

    record->alpha = (record->fmtoptions & KELV_FMT_ALPHA) != 0;
    // Alpha output is accepted only with a color option of 1; any other value fails the open.
    if (record->alpha && o.color != 1) return fail();
    if (!configure_icc(o, record)) return fail();

    kit_bandspec spec = device_bandspec(record->temp_folder, band_memory, record->band_size, record->threshold,
                                        record->total_size, record->buffer_size);
    spec.workers = device_band_workers(o.bandworkers);
    // The output procedure ends with the band loop and the band writers take
    // what they write from the band and the device's record: a page's bands may
    // be written while the next page is recorded.
    spec.overlap = 1;
    if (record->bits == 1) spec.finish_band = qbxband_reverse_band_bits;
    // No count is passed along with the array. At most three of its four zeroed slots are filled,
    // so a null entry follows the last filter; a further filter needs a larger array.
    const device_procs* filters[4] = {};
    int nfilters = 0;
    if (record->icc_out != nullptr && qbxband_hooks.colordv != nullptr) filters[nfilters++] = qbxband_hooks.colordv;
    if (record->colorsfill && qbxband_hooks.colorsfilldv != nullptr) filters[nfilters++] = qbxband_hooks.colorsfilldv;
    filters[nfilters++] = &qbxband_platecolor_filter;
    record->constant55 = 55;
    kit_device* device = createbandprintercanvas(&kCanvasProcs, record, &spec, filters);
    if (device == nullptr) {
        std::fputs("createbandprintercanvas failed", stdout);
        return fail();
    }

    // From here the device owns the record: ending it frees the record.
    if (const int rc = install_further_filters(record); rc != 0) {
        std::fputs("qbxband_open errcode != none", stdout);
        // Releasing the device also frees the record, so fail() must not be called here.
        output_device_release(device);
        if (error != nullptr) *error = rc;
        return nullptr;
    }
    return device;
}

// Clearing priv keeps the device from pointing at the freed record. A null device is accepted and
// does nothing.
int qbxband_close(kit_device* device) {
    if (device == nullptr) return 0;
    free_record(static_cast<qbxband_record*>(device->priv));
    device->priv = nullptr;
    return 0;
}

// Builds a new zeroed page description from the record on every call and returns NULL when memory
// runs out.
kit_page_device* qbxband_pageparams(kit_device* device) {
    const auto* record = static_cast<const qbxband_record*>(device->priv);
    auto* page = static_cast<kit_page_device*>(kit_zalloc(sizeof(kit_page_device)));
    if (page == nullptr) return nullptr;
    page->media.width_pt = record->width_pt;
    page->media.height_pt = record->height_pt;
    // Roll pages carry the resolution on the page itself, pages with a size in pixels on their
    // media entry; the other pair stays 0.
    if (record->roll) {
        page->xres = record->xres;
        page->yres = record->yres;
        page->flags |= KIT_PD_ROLL;
    } else {
        page->media.xres = record->xres;
        page->media.yres = record->yres;
    }
    page->flags |= KIT_PD_RASTER_DEVICE;
    page->flags &= ~uint32_t(KIT_PD_ALL_SEPARATIONS);
    // Only the lowest bit of the option counts, so a value of 2 leaves the flag off.
    if (record->autobbox & 1) page->flags |= KIT_PD_AUTO_BBOX;
    page->granularity = record->granularity;
    page->colour_model[0] = page->colour_model[1] = KIT_MODEL_CMYK;
    page->media.fill = 255;
    if (record->contone) {
        page->flags &= ~uint32_t(KIT_PD_SEPARATED);
        page->layout = KIT_LAYOUT_NONE;
        page->layout2 = KIT_LAYOUT_BANDED;
    } else {
        page->flags |= KIT_PD_SEPARATED;
        page->layout = KIT_LAYOUT_BANDED;
        page->layout2 = KIT_LAYOUT_SEPARATED;
        // All separations of a band delivered together.
        if (kelv_qv_enabled()) page->flags |= KIT_PD_ALL_SEPARATIONS;
    }
    // The page borrows the record; the device still owns it and frees it in qbxband_close.
    page->priv = device->priv;
    return page;
}

// Each entry's error row shares the entry's block, so one kit_free per entry is enough. The count
// is a capacity and may be set while the array is null, hence the test in the loop. Resetting the
// fields makes a second call harmless, such as the one from free_record.
void qbxband_free_colorsfill(qbxband_record* record) {
    for (int i = 0; i < record->cf_count && record->cf_entries != nullptr; ++i) kit_free(record->cf_entries[i]);
    kit_free(record->cf_entries);
    record->cf_entries = nullptr;
    record->cf_count = 0;
    record->cf_index = 0;
}
