#pragma once
#include <memory>
#include <vector>

#include "riplib/kit/api/kit_band_canvas.h"
#include "riplib/kit/api/kit_zeroed_block.h"

// The band loop's passes: the recorded page is played back band by band on
// renderers of its own (on the threads of a BandWorkers pool, or on the loop's
// thread), and the bands are handed to the device's band procedure in page order.

struct BandCanvas;
struct kit_dlist;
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

// A pass whose bands may still be handed after the loop returned: a page in
// flight. Its bands are rendered from the page's display list, page record and
// layout as they were when it began, so the next page may be recorded meanwhile.
struct BandPassRun;
struct BandPassRunDeleter {
    void operator()(BandPassRun* run) const;
};
using BandFlight = std::unique_ptr<BandPassRun, BandPassRunDeleter>;
// Begins the page's first pass and hands the bands that are ready. The page
// flies when its bands render on the workers' threads and its list keeps at
// most `list_limit` bytes in memory; else the pass is run to its end here.
BandFlight kit_band_pass_begin(BandCanvas& c, kit_device* device, kit_band_proc proc, size_t list_limit);
bool kit_band_pass_flying(const BandPassRun& run);
// The display list the pass plays back.
kit_dlist* kit_band_pass_list(const BandPassRun& run);
// Hands the bands of a page in flight that are ready (all of them when
// `wait`); true once the pass is over. A call from within the handing (a poll
// of the band procedure) hands nothing.
bool kit_band_pass_hand(BandPassRun& run, bool wait);
// How the pass ended: 0, the kit's or the procedure's error; a page that flew
// and asked for another pass fails with KIT_E_rangecheck.
int kit_band_pass_result(const BandPassRun& run);
bool kit_band_pass_again(const BandPassRun& run);
// The rest of a page in flight is not wanted: its workers stop, none of its
// bands is handed any more.
void kit_band_pass_stop(BandPassRun& run);
