#pragma once
#include <memory>
#include <vector>

#include "riplib/kit/api/kit_band_canvas.h"
#include "riplib/kit/api/kit_zeroed_block.h"

// The band loop's passes: the recorded page is played back band by band on
// renderers of its own (on the threads of a BandWorkers pool, or on the loop's
// thread), and the bands are handed to the device's band procedure in page order.

struct BandCanvas;
struct BandWorker;
class BandWorkers;

// What the band loop keeps from page to page while the device is open.
struct BandRenderers {
    int workers = 1;  // threads that may render bands
    int buffers = 1;  // band memories they render into
    // The band memories beyond the first (the one the device reserved), kept
    // from page to page while the device is open: a fresh block per page cost
    // every page the first touch of all its memory pages. They lie in one block,
    // which the system can give in huge pages where a memory alone is smaller
    // than one (a small page's eight workers took 3000 faults of 4 KiB). Its
    // pages are taken as first written.
    KitZeroedBlock buffer_block;
    // The renderers of the band loop: the one that plays back through the
    // device's chain, and those of the pool's threads. The pool goes first.
    std::unique_ptr<BandWorker> solo;
    std::vector<std::unique_ptr<BandWorker>> renderers;
    std::unique_ptr<BandWorkers> pool;

    BandRenderers();
    ~BandRenderers();
    BandRenderers(const BandRenderers&) = delete;
    BandRenderers& operator=(const BandRenderers&) = delete;
};

// Plays the recorded page back once, in the layout and area the page record
// gives, and hands its bands to `proc`; `again` tells whether the procedure
// asked for another pass at the last band.
int kit_band_render_pass(BandCanvas& c, kit_device* device, kit_band_proc proc, bool* again);
