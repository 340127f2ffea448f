#pragma once
#include <string>
#include <vector>

#include "riplib/kit/api/kit_band_canvas.h"
#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/dlist/kit_dlist.h"
#include "riplib/kit/page/kit_band_device.h"
#include "riplib/kit/page/kit_band_scheduler.h"
#include "riplib/kit/page/kit_band_sink.h"

// The banded device of the load, as its recording node, its page driver and
// its band loop share it: one page device is open at a time.
struct BandCanvas {
    // The devices the recorded page is played back through: the filters handed
    // to createbandprintercanvas, the first on top, over the painter.
    kit_chain playback{};
    std::vector<const device_procs*> filters;  // the playback chain's filters, the first on top
    BandSinkPage sink_page;
    BandSink sink;
    BandRenderers renderers;  // what the band loop keeps from page to page
    kit_band_canvas_procs procs{};
    kit_bandspec spec{};
    kit_device* node = nullptr;
    kit_dlist* list = nullptr;
    kit_path* current_path = nullptr;  // the recording chain's current path
    kit_raster_layout layout{1, 1, 1, 0};
    kit_job_page job;
    kit_page_geometry geometry;
    kit_page_device page{};
    bool rendering = false;  // in the band loop: the page is recorded
    // The page before, while its bands are still handed (the next page is
    // recorded into the other list), and what it ended with once handed.
    BandFlight flight;
    int flight_result = 0;
    kit_dlist* spare_list = nullptr;  // made when a page first flies
    size_t store_limit = 0;           // of each list's memory
    std::string spill_name;
    bool next_page_follows = false;  // the page driver has the next page at hand

    void SetCurrentPath(kit_path* path) {
        if (path != nullptr) kit_ref(&path->header);
        kit_destroy(current_path != nullptr ? &current_path->header : nullptr);
        current_path = path;
    }
};

// The open band device; NULL when none is.
extern BandCanvas* g_band_canvas;

// The plates of the page in the layout of the last raster-format request, in
// separation order; they are the output device's separations too.
std::vector<const kit_nameobj*> kit_band_page_colorants(const BandCanvas& c);
