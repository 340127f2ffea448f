/*
 * Opens, describes and closes the dual-resolution device. dualres_open parses the options, takes
 * the band memory, fills one dualres_state, creates the band canvas with the playback filters and
 * then installs the recording filters over it. The state hangs on the device's priv, and
 * dualres_pageparams puts the same pointer, not a copy, into the page device. Until the canvas
 * exists a failed open frees the state and band memory itself; after that, cleanup goes through
 * the device's release.
 */
#include "riplib/devices/dualres.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "riplib/api/kelv_hooks.h"
#include "riplib/api/kelv_raster_trampolines.h"
#include "riplib/devices/band_memory.h"
#include "riplib/devices/dualres_options.h"
#include "riplib/devices/output_devices.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_page.h"
#include "riplib/kit/dlist/kit_dlist.h"

namespace {

// Room for the longest text and its terminating zero.
enum { kTextRoom = DUALRES_TEXT_MAX + 1 };

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where floor(v + 0.5)
// alone would give -2.
int round_half_away(double v) { return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// A positive length is in inches; the pixel unit comes negated and is taken as it is.
float page_pixels(double length, double dpi) { return float(length > 0 ? round_half_away(dpi * length) : -length); }

void drop(kit_object* object) {
    if (object != nullptr) kit_destroy(object);
}

// Takes a state at any stage of filling, because the zeroed allocation leaves unset members null.
// The two option texts are not freed separately: they lie in the same block as the record and go
// with the last call.
void free_state(dualres_state* s) {
    if (s == nullptr) return;
    if (s->qbxras != nullptr) kelv_qbxras_close(s->qbxras);
    if (s->attributes != nullptr) qbxopt_free(s->attributes);
    kit_free(s->line_buffer);
    drop(s->last_path != nullptr ? &s->last_path->header : nullptr);
    drop(s->last_shape != nullptr ? &s->last_shape->header : nullptr);
    drop(s->ct_union != nullptr ? &s->ct_union->header : nullptr);
    drop(s->ct_clip != nullptr ? &s->ct_clip->header : nullptr);
    drop(s->page_rect != nullptr ? &s->page_rect->header : nullptr);
    kit_free(s);
}

// The state from the parsed options; false when memory runs out.
bool fill_state(dualres_state* s, const dualres_options& o) {
    // s + 1 is the first byte behind the record, where dualres_open reserved two rooms of
    // kTextRoom bytes; the second text starts one room further on. snprintf cuts a text that is
    // too long and still terminates it.
    s->name_template = reinterpret_cast<char*>(s + 1);
    s->temp_name = s->name_template + kTextRoom;
    std::snprintf(s->name_template, kTextRoom, "%s", o.filename.c_str());
    std::snprintf(s->temp_name, kTextRoom, "%s", o.temp.c_str());
    s->format = o.format;
    s->fmtoptions = o.fmtoptions;
    s->jpeg_quality = o.jpeg_quality;
    s->compression = o.compression;
    s->lwdpi = float(o.lwdpi);
    s->ctdpi = float(o.ctdpi);
    // With 2400 dpi linework and 300 dpi contone this is 0.125, the factor from linework to
    // contone pixels.
    s->ct_scale = s->ctdpi / s->lwdpi;
    // Linework pixels that fall whole on contone pixels keep the bands on both grids.
    s->lw_granularity = o.lwgran;
    if (o.lwdpi != o.ctdpi && o.ctdpi > 0) {
        const double ratio = o.lwdpi / o.ctdpi;
        // 2400 over 300 gives 8, which replaces the option's granularity; 2400 over 1000 gives
        // 2.4, which is not whole, so the option stands. The upper limit keeps the cast within
        // int.
        if (ratio >= 1 && ratio < 2147483648.0 && ratio == std::floor(ratio)) s->lw_granularity = int(ratio);
    }
    s->ct_granularity = o.ctgran;
    // Both sizes are linework pixels: 8.5 inches at 300 dpi gives 2550, and a length of -1000
    // gives 1000.
    s->page_width = page_pixels(o.width, o.lwdpi);
    s->page_height = page_pixels(o.height, o.lwdpi);
    s->mct = o.mct;
    s->ict = o.ict;
    s->minct = (o.fmtoptions & KELV_FMT_MINCT) != 0;
    s->autolw = (o.fmtoptions & KELV_FMT_AUTOLW) != 0;
    s->vd = o.vd;
    s->vp = o.vp;
    for (int32_t& v : s->vcd) v = o.vcd;
    s->act = o.act;
    s->acw = o.acw;
    s->acw2 = o.acw2;
    s->astop = o.astop;
    s->verbose = o.verbose;
    s->pass = DUALRES_PASS_LW;
    s->transparent_index = o.transparent_index;
    s->object_mask = 255;
    // x1 below x0 marks the box as empty, so the first box grown into it is taken as it is. All
    // zeros would count as a real box and pull the union to the page's corner.
    s->ct_box = {1, 0, 0, 0};
    const kit_box page = {0, 0, s->page_width, s->page_height};
    s->page_rect = kit_path_rect(&page);
    return s->page_rect != nullptr;
}

// The recording filters over the device, the last installed getting each call
// first; the first failure, else 0.
int install_recording_filters(const dualres_state* s) {
    // Hooks left null are skipped. When one fails, those installed before it stay in place, and
    // the caller deals with them by releasing the device.
    kit_chain* chain = kit_current_chain();
    const dualres_hook_table& h = dualres_hooks;
    if (h.install_preflight != nullptr) {
        if (int rc = h.install_preflight(chain)) return rc;
    }
    if (h.install_platedv != nullptr) {
        if (int rc = h.install_platedv(chain)) return rc;
    }
    // Installed last, so it gets each call ahead of the other two; any vd other than 1 leaves it
    // out.
    if (s->vd == 1 && h.install_splitdv != nullptr) {
        if (int rc = h.install_splitdv(chain, s)) return rc;
    }
    return 0;
}

// The kit calls the record's third slot when the device ends: the record goes
// with it. The page erase runs from the writers at each page's end.
const kit_band_canvas_procs kCanvasProcs = {
    nullptr, dualres_pageparams, dualres_close, dualres_band, nullptr, dualres_hwresolution,
};

}  // namespace

// NULL means failure, but *error receives a nonzero code only when a recording filter refuses. The
// other failures leave it 0, so a caller has to test the pointer.
kit_device* dualres_open(const char* options, int* error) {
    if (error != nullptr) *error = 0;
    if (kelv_rip_debug()) std::fprintf(stderr, "dualres_open(%s)\n", options != nullptr ? options : "");
    dualres_options o;
    std::string problem;
    if (!dualres_parse_options(options, &o, &problem)) {
        std::printf("unknown option: %s\n", problem.c_str());
        std::fflush(stdout);
        return nullptr;
    }
    // Written as a negated comparison so that NaN is refused too. Both values are divisors later,
    // in the granularity ratio and the page size in points.
    if (!(o.lwdpi > 0) || !(o.ctdpi > 0)) {
        std::printf("dualres: the linework and contone resolutions must be positive\n");
        std::fflush(stdout);
        return nullptr;
    }

    // The total size is passed by address, so this call has to precede device_bandspec, which
    // reads it. From here on a failure must also release the band memory.
    void* band_memory = device_band_memory(o.bandsize, &o.totalsize);
    if (band_memory == nullptr) return nullptr;

    // One zeroed block holds the record and both texts. The zeros are what lets free_state run on
    // a partly filled record.
    auto* s = static_cast<dualres_state*>(kit_zalloc(sizeof(dualres_state) + 2 * kTextRoom));
    // Valid only until the canvas is created; s may still be null here, which free_state accepts.
    auto fail = [&]() -> kit_device* {
        free_state(s);
        kit_band_memory_release();
        return nullptr;
    };
    if (s == nullptr || !fill_state(s, o)) return fail();

    const kit_bandspec spec =
        device_bandspec(s->temp_name, band_memory, o.bandsize, o.threshold, o.totalsize, o.bufsize);
    // Four slots for at most three filters, so a null entry follows the last one used. The count
    // moves only when a filter is added, which leaves no gaps.
    const device_procs* filters[4] = {};
    int nfilters = 0;
    const dualres_hook_table& h = dualres_hooks;
    if (h.markdv != nullptr) filters[nfilters++] = h.markdv;
    if (o.ict != 0 && h.prescaledv != nullptr) filters[nfilters++] = h.prescaledv;
    if (o.act >= 1 && h.aliasdv != nullptr) filters[nfilters++] = h.aliasdv;
    kit_device* device = createbandprintercanvas(&kCanvasProcs, s, &spec, filters);
    if (device == nullptr) return fail();

    // From here the device owns the record: ending it frees the record.
    if (const int rc = install_recording_filters(s); rc != 0) {
        // Calling fail() here would free the record a second time.
        output_device_release(device);
        if (error != nullptr) *error = rc;
        return nullptr;
    }
    // The filters hear the threshold and the pre-scaling state before the first page.
    kit_send_message(KIT_MSG_LOWRES_THRESHOLD, &s->ct_scale, int(sizeof s->ct_scale));
    kit_send_message(KIT_MSG_PRESCALE_OFF, nullptr, 0);
    return device;
}

int dualres_close(kit_device* device) {
    if (device == nullptr) return 0;
    free_state(static_cast<dualres_state*>(device->priv));
    // With priv cleared, a second close finds a null state and does nothing.
    device->priv = nullptr;
    return 0;
}

kit_page_device* dualres_pageparams(kit_device* device) {
    const auto* s = static_cast<const dualres_state*>(device->priv);
    auto* page = static_cast<kit_page_device*>(kit_zalloc(sizeof(kit_page_device)));
    if (page == nullptr) return nullptr;
    // Turns pixels back into points: 2550 pixels at 300 dpi give 2550 * 72 / 300 = 612.
    page->media.width_pt = s->page_width * 72.0 / s->lwdpi;
    page->media.height_pt = s->page_height * 72.0 / s->lwdpi;
    page->media.fill = 255;
    page->xres = page->yres = s->lwdpi;
    page->granularity = s->lw_granularity;
    page->colour_model[0] = page->colour_model[1] = KIT_MODEL_CMYK;
    page->flags = (KIT_PD_RASTER_DEVICE | KIT_PD_ROLL) & ~uint32_t(KIT_PD_DUALRES_CLEARED);
    // Under qvras a band comes with all its planes.
    if (kelv_qv_enabled()) {
        page->flags |= KIT_PD_SEPARATED | KIT_PD_ALL_SEPARATIONS;
        page->layout = KIT_LAYOUT_DUALRES;
        page->layout2 = KIT_LAYOUT_SEPARATED;
    } else {
        page->layout = KIT_LAYOUT_NONE;
        page->layout2 = KIT_LAYOUT_DUALRES;
    }
    page->priv = device->priv;
    return page;
}

int dualres_hwresolution(kit_device*, kit_pagedevice_request* request) {
    // The device keeps lwdpi whatever the job asks for.
    if (request != nullptr && request->has_hwresolution && request->hwresolution[0] > 0 && request->hwresolution[1] > 0)
        request->has_hwresolution = 0;
    // Success is reported whether or not the request was dropped; one with a zero or negative
    // resolution keeps its flag.
    return 0;
}
