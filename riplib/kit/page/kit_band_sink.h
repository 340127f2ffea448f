#pragma once
#include <atomic>
#include <utility>
#include <vector>

#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_queries.h"
#include "riplib/kit/raster/kit_raster.h"

// The painter at the bottom of a playback chain: what reaches it goes to the
// band's engine (kit_band_engine_in_use), and it answers the filters above it
// about the band being painted.

// What the band device tells its painters about its page.
struct BandSinkPage {
    const kit_device* node = nullptr;  // the band device's node: its record is the output device's
    bool contone_bands = false;        // the page's 1-bit planes have contone bands (KIT_MSG_CONTONE_BANDS)
};

// A painter's record.
struct BandSink {
    const BandSinkPage* page = nullptr;
    kit_raster* raster = nullptr;
    const kit_path* path = nullptr;
    const kit_image* image = nullptr;              // between an image's set-up and its end
    std::vector<std::pair<kit_path*, int>> clips;  // the clips pushed in this band, innermost last
    kit_band_rasters rasters{};                    // the band's rasters while it is painted
    std::vector<kit_band_raster> pairs;            // with contone bands: each plane's 1-bit and contone band
    bool in_band = false;
    bool contone_mode = false;   // a filter passes an image's rows on in contone mode
    bool image_painted = false;  // the image was painted at its last row, in contone mode
    // On a band worker's thread: set when its band is not wanted any more,
    // which ends the band's playback at its next object.
    const std::atomic<bool>* stopping = nullptr;

    bool Stopping() const { return stopping != nullptr && stopping->load(std::memory_order_relaxed); }
    void ClearClips();
};

// The painter's slots; a device with them has a BandSink for its record.
extern const device_procs kit_band_sink_procs;

// The page-device query's answer: the output device's record, and the band
// rasters when the reply has room for them.
int kit_band_answer_page_device(void* record, const kit_band_rasters* bands, void* data, int length);
// The contone mode's value of its message: 1 (off), 2 (on) or 0 (neither).
int kit_band_contone_mode(const void* data, int length);
