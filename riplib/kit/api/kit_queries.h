#pragma once
#include <cstdint>

#include "riplib/kit/api/kit_records.h"

// What the kit answers devices that ask it about the page being painted: the
// page-device query (KIT_MSG_PAGE_DEVICE) with the band rasters, the clip query
// (KIT_MSG_CLIP). Playback filters get the band answers; on the recording chain
// there is no band yet.

// A band raster as a device may read and change it while the band is painted.
struct kit_band_raster {
    uint8_t* data;  // the pixel at column x0 of row y0; NULL: no such band
    int stride;     // bytes from one row to the next
    // Bits per pixel: 1 (64-bit words, least significant bit first, x0 at bit
    // 0), 8 (one value), 32 (chunky C, M, Y, K bytes).
    int bits;
    int x0, x1, y0, y1;  // the band's bounds: columns x0 .. x1 - 1 of device rows y0 .. y1 - 1
    // 1-bit: what a word of the device's set bits is XORed with before it is
    // stored, for the low and the high 32 bits (0: a set bit is ink).
    uint32_t xor_mask[2];
};

// The band's rasters: the band itself (the plane of the separation being
// rendered, or the first plane), and an 8-bit contone band beside a 1-bit
// band (data NULL: the kit renders none).
//
// 1-bit bands are handed out only with contone bands (KIT_MSG_CONTONE_BANDS):
// each plane of the band then comes as a pair, its 1-bit band (cleared when the
// band starts) and its contone band, the 8-bit ink values (0 none, 255 full)
// painted so far that the kit screens into the plane when the band ends. A
// band rendered one separation at a time has one pair, one of all
// separations a pair per plane in the band's plane order; `band` and
// `contone` are the first pair.
struct kit_band_rasters {
    kit_band_raster band;
    kit_band_raster contone;
    const kit_band* planes;  // every plane of the band
    int npairs;
    const kit_band_raster* pairs;  // 2 × npairs: a plane's 1-bit band, then its contone band
};

// The reply to the page-device query. A device may send only the first word;
// the rest is written when the reply has room for it.
struct kit_page_device_reply {
    void* priv;  // the output device's private record
    void* reserved[10];
    const kit_band_rasters* bands;  // during playback, else NULL; valid for the band
};

// The reply to the clip query. Shapes are new references the caller destroys.
struct kit_clip_reply {
    kit_box box;           // the box the clips in force leave (x0 > x1: nothing)
    kit_shape* clip;       // playback: the clip in force within the band, as a region
    kit_shape* outline;    // playback, during an image: the image outline's area in the band
    const kit_path* path;  // the innermost clip's path (borrowed; NULL: the band clip alone)
    int rule;              // its fill rule
};
