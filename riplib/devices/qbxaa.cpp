/*
 * Opens, describes and runs a band device that renders pages larger than the output and has them
 * filtered down. Opening parses the option text, takes the band memory, fills one record and hands
 * it to the kit as the device's private data; the callbacks read it from there until closing frees
 * it. The page parameters give the kit the enlarged resolution, while the record keeps the output
 * one. For a page, the output callback settles the raster format with the host where the job
 * decides the colours, then runs the band loop with one of two writers.
 */
#include "riplib/devices/qbxaa.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "riplib/api/kelv_raster_trampolines.h"
#include "riplib/api/kelv_state.h"
#include "riplib/devices/band_memory.h"
#include "riplib/devices/qbxaa_options.h"
#include "riplib/devices/qbxaa_page_raster.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_page.h"

namespace {

enum { kTextRoom = 1024, kFormatTiff = 1 };

// Works on a half-filled record, since zeroed members are skipped. The filter came from new and
// needs delete; the record came from the kit's allocator and goes last, taking the two strings
// stored behind it along.
void free_record(qbxaa_record* record) {
    if (record == nullptr) return;
    qbxaa_free_raster(record);
    if (record->qbxras != nullptr) kelv_qbxras_close(record->qbxras);
    if (record->attributes != nullptr) qbxopt_free(record->attributes);
    delete record->filter;
    kit_free(record);
}

// The raster layout by bits: gray (one 8-bit plane), RGB or CMYK pixels.
uint32_t raster_word(int bits) { return bits == 8 ? 0x0478102Fu : bits == 24 ? 0x0C001041u : 0x10001484u; }

int send_raster_request(qbxaa_record* record) {
    return kit_send_message(KIT_MSG_RASTER_FORMAT, record->raster_request, int(sizeof record->raster_request));
}

// Removes the banded device (nothing is installed in front of it).
void release_device(kit_device* device) {
    kit_chain* chain = kit_current_chain();
    if (chain != nullptr && device != nullptr) kit_remove(chain, device);
}

// A positive size is in inches and is multiplied by the resolution: 18 at 300 dpi is 5400. A
// negative one is already a pixel count with its sign turned: -2400 is 2400.
int pixels(double size, double dpi) { return size > 0 ? int(std::lround(size * dpi)) : int(-size); }

const kit_band_canvas_procs kCanvasProcs = {
    nullptr, qbxaa_pageparams, qbxaa_close, qbxaa_output, nullptr, qbxaa_hwresolution,
};

}  // namespace

// Bad options and lack of memory give NULL with *error left at 0; a refused raster format also
// puts its code there. Whatever was taken before a failure is given back on the way out.
kit_device* qbxaa_open(const char* options, int* error) {
    if (error != nullptr) *error = 0;
    qbxaa_options o;
    std::string problem;
    switch (qbxaa_parse_options(options, &o, &problem)) {
    case QBXAA_PARSE_OK: break;
    case QBXAA_PARSE_SUPERSAMPLE: {
        char text[256];
        std::snprintf(text, sizeof text, "ERROR: qbxaa supersample factor must be 1 or more (%s)\n", problem.c_str());
        kelv_message(text);
        return nullptr;
    }
    default: return nullptr;
    }
    const double width = qbxaa_page_width(o), height = qbxaa_page_height(o);
    // The total size is passed by address and may change here, so the record takes its value after
    // this call.
    void* band_memory = device_band_memory(o.bandsize, &o.totalsize);
    if (band_memory == nullptr) return nullptr;

    // One block holds the record, then 1024 bytes for the temp folder and 1024 for the name
    // template. Longer strings are cut to 1023 characters by snprintf.
    auto* record = static_cast<qbxaa_record*>(kit_zalloc(sizeof(qbxaa_record) + 2 * kTextRoom));
    if (record == nullptr) {
        kit_band_memory_release();
        return nullptr;
    }
    // For failures between taking the band memory and getting a device; after that the record is
    // no longer this function's to free.
    auto fail = [&]() -> kit_device* {
        free_record(record);
        kit_band_memory_release();
        return nullptr;
    };
    record->temp_folder = reinterpret_cast<char*>(record + 1);
    record->name_template = record->temp_folder + kTextRoom;
    std::snprintf(record->temp_folder, kTextRoom, "%s", o.temp.c_str());
    std::snprintf(record->name_template, kTextRoom, "%s", o.filename.c_str());
    record->format = o.format;
    record->fmtoptions = o.fmtoptions;
    record->compression = o.compression;
    record->jpeg_quality = o.jpeg_quality;
    record->dpi = float(o.dpi);
    record->width_px = float(pixels(width, o.dpi));
    record->height_px = float(pixels(height, o.dpi));
    record->granularity = o.granularity;
    record->roll = 1;
    record->ignorebbox = o.ignorebbox;
    record->autobbox = o.autobbox;
    record->filter_kind = o.filter;
    record->supersample = o.supersample;
    // Depths other than 8 and 24 become 32, so raster_word and the page parameters have three
    // cases to handle.
    record->bits = o.bits == 8 || o.bits == 24 ? o.bits : 32;
    record->ncolors = o.ncolors;
    record->band_size = o.bandsize;
    record->threshold = o.threshold;
    record->total_size = o.totalsize;
    record->buffer_size = o.bufsize;

    // The filter contains a vector and so has to be constructed with new; zeroed kit memory would
    // not do.
    record->filter = new (std::nothrow) aa_filter;
    if (record->filter == nullptr || aa_filter_init(record->filter, o.filter, o.supersample) != 0) return fail();

    const kit_bandspec spec = device_bandspec(record->temp_folder, band_memory, record->band_size, record->threshold,
                                              record->total_size, record->buffer_size);
    kit_device* device = createbandprintercanvas(&kCanvasProcs, record, &spec, nullptr);
    if (device == nullptr) return fail();

    // From here the device owns the record: ending it frees the record.
    record->raster_request[0] = raster_word(record->bits);
    // fail() must not be used from here on, as it would free a record the device owns. Removing
    // the device takes its place.
    if (const int rc = send_raster_request(record); rc != 0) {
        release_device(device);
        if (error != nullptr) *error = rc;
        return nullptr;
    }
    return device;
}

int qbxaa_close(kit_device* device) {
    if (device == nullptr) return 0;
    free_record(static_cast<qbxaa_record*>(device->priv));
    // With priv null, a second close reaches free_record with NULL and does nothing.
    device->priv = nullptr;
    return 0;
}

kit_page_device* qbxaa_pageparams(kit_device* device) {
    const auto* record = static_cast<const qbxaa_record*>(device->priv);
    auto* page = static_cast<kit_page_device*>(kit_zalloc(sizeof(kit_page_device)));
    if (page == nullptr) return nullptr;
    // The size in points comes from output pixels and output dpi, so supersampling does not change
    // it: 5400 pixels at 300 dpi are 1296 points. With a factor of 4 the resolution below is 1200,
    // and the same page renders 21600 pixels wide.
    page->media.width_pt = record->width_px * 72.0 / record->dpi;
    page->media.height_pt = record->height_px * 72.0 / record->dpi;
    // Pages are rendered at f times the output resolution.
    page->xres = page->yres = double(record->supersample) * record->dpi;
    page->flags |= KIT_PD_ROLL;
    if (record->autobbox) page->flags |= KIT_PD_AUTO_BBOX;
    if (record->ignorebbox) page->flags |= KIT_PD_IGNORE_BBOX;
    page->granularity = record->granularity;
    switch (record->bits) {
    case 8:
        page->colour_model[0] = page->colour_model[1] = KIT_MODEL_GRAY;
        page->media.fill = 7;
        break;
    case 24: page->colour_model[0] = page->colour_model[1] = KIT_MODEL_RGB; break;
    default:
        page->colour_model[0] = record->format == kFormatTiff ? KIT_MODEL_CMYK : 5;
        page->colour_model[1] = KIT_MODEL_CMYK;
        break;
    }
    page->priv = device->priv;
    return page;
}

int qbxaa_hwresolution(kit_device* device, kit_pagedevice_request* request) {
    const auto* record = static_cast<const qbxaa_record*>(device->priv);
    if (request == nullptr || !request->has_hwresolution) return 0;
    // The page renders at f x dpi: a request for the output resolution is the device's own.
    const double own = double(record->dpi);
    // At 300 dpi with a factor of 4 the page renders at 1200, so a job asking for 300 x 300 would
    // seem to want a change. Dropping the request keeps the supersampling; it is dropped when both
    // axes match, and other resolutions stay in the request.
    if (std::fabs(request->hwresolution[0] - own) < 1e-6 && std::fabs(request->hwresolution[1] - own) < 1e-6)
        request->has_hwresolution = 0;
    return 0;
}

int qbxaa_output(kit_device* device, kit_page_device* page) {
    auto* record = static_cast<qbxaa_record*>(device->priv);
    ++record->page_counter;
    // Without a page record the job counts as CMYK.
    const int job_model = page != nullptr ? int(page->colour_model[0]) : int(KIT_MODEL_CMYK);
    // 32-bit pixels other than TIFF follow the job: RGB (with alpha) or CMYK.
    if (record->bits == 32 && record->format != kFormatTiff) {
        const uint32_t colour = job_model == KIT_MODEL_RGB ? KIT_RF_RGB : KIT_RF_CMYK;
        // The old sample bits are cleared first because the word survives from page to page; a
        // plain OR would mix an RGB page with the CMYK page before it.
        record->raster_request[0] = (record->raster_request[0] & ~uint32_t(KIT_RF_SAMPLES)) | colour;
        // The host has to accept the format before any band is written; a refusal ends the page
        // with its code.
        if (const int rc = send_raster_request(record)) return rc;
    }
    // A gray page is one gray plane, whatever process colours the job has.
    if (page != nullptr && record->bits == 8) page->colour_model[0] = KIT_MODEL_GRAY;
    return kit_band_loop(device, kelv_qv_enabled() ? qbxaa_write_qvras : qbxaa_write_qbxras);
}
