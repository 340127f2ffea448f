#include "riplib/kit/page/kit_band_scheduler.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "riplib/kit/api/kit_guard.h"
#include "riplib/kit/api/kit_interpreter.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/dlist/kit_dlist.h"
#include "riplib/kit/page/kit_band_engine.h"
#include "riplib/kit/page/kit_band_state.h"
#include "riplib/kit/page/kit_band_workers.h"

// One renderer of the band loop: an engine and the playback chain that ends in
// its painter. The loop's own renderer plays back through the device's chain;
// those on threads of their own have a painter, chain and graphics state of
// their own. Renderers live as long as the device and their engines are set up
// afresh for each pass, so that what an engine keeps (its cells, caches and
// 8-bit planes) is first touched once, not on every page.
struct BandWorker {
    kit_raster* raster = nullptr;
    const kit_band_engine* engine = nullptr;  // the engine that made `raster`
    BandSink* sink = nullptr;
    kit_chain* chain = nullptr;

    BandSink own_sink;
    kit_chain own_chain{};
    kit_gstate gs{};
    // Its reads of the display list's spilled blocks; NULL: the list's own.
    kit_dlist_reader* reader = nullptr;

    BandWorker() = default;
    BandWorker(const BandWorker&) = delete;
    BandWorker& operator=(const BandWorker&) = delete;
    ~BandWorker() {
        kit_remove_all(&own_chain);
        if (raster != nullptr) engine->destroy(raster);
        kit_dlist_reader_free(reader);
    }
};

BandRenderers::BandRenderers() = default;
BandRenderers::~BandRenderers() = default;

namespace {

const kit_band_engine* engine() { return kit_band_engine_in_use(); }

// A band memory of the loop and the band it holds, from its rendering until the
// band procedure is done with it.
struct BandBuffer {
    uint8_t* memory = nullptr;
    std::vector<kit_plane> planes;
    kit_band band{};
};

// A band of a pass: the separation it renders (a pass of its own under
// by-separation rendering) and its lines.
struct BandSlot {
    int separation;
    int first, count;
};

// A pass as the page record and the raster format lay it out.
struct Pass {
    kit_raster_layout layout;
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // the pass's area: columns x0 .. x1 - 1, lines y0 .. y1 - 1
    double xres = 0, yres = 0;
    std::vector<const kit_nameobj*> colorants;
    // Under qvras the device takes all separations of a band in one call; else
    // the kit renders the separations one after another, each a pass over the
    // page that its plate's last band ends.
    bool by_separation = false;
    int band_planes = 0;
    size_t stride = 0;       // of a plane line
    size_t plane_bytes = 0;  // of a plane of a whole band
    kit_raster_setup setup{};
    std::vector<BandSlot> slots;    // the bands in page order, separation after separation
    int workers = 1, memories = 1;  // the threads and band memories the pass may take
    // What the bands are played back from, as the page was when the pass began:
    // a page in flight keeps it while the next page is recorded.
    kit_dlist* list = nullptr;
    bool negative = false;
    BandSinkPage sink_page;
    void (*finish_band)(kit_band* band) = nullptr;  // the device's, on the rendering thread
};

// 1-bit planes are whole 64-bit words of pixels of `samples` bits.
size_t plane_stride(const kit_raster_layout& layout, int columns) {
    const size_t samples = size_t(layout.samples);
    return layout.bits == 1 ? (size_t(columns) * samples + 63) / 64 * 8 : size_t(columns) * samples;
}

void invert(kit_band& band) {
    for (int p = 0; p < band.nplanes; ++p) {
        for (size_t i = 0; i < band.planes[p].bytes; ++i) band.planes[p].data[i] ^= 0xFF;
    }
}

// The band's raster as the playback filters see it: its first plane (the one
// being rendered), from the pass's first column. 1-bit planes are screened
// only once the band is played back, so they are handed out only with their
// contone bands, whose bits the filter then screens itself.
kit_band_rasters band_rasters(const Pass& p, BandSink& sink, kit_raster* raster, const kit_band& band, int x0) {
    const kit_raster_layout& layout = p.layout;
    kit_band_rasters r{};
    r.planes = &band;
    std::vector<kit_band_raster>& pairs = sink.pairs;
    pairs.clear();
    if (band.nplanes < 1) return r;
    if (layout.bits == 1 && p.sink_page.contone_bands) {
        for (int i = 0; i < band.nplanes; ++i) {
            const kit_plane& plane = band.planes[i];
            kit_band_raster bits{plane.data + x0 / 8, plane.stride,       1,     x0, band.columns,
                                 band.first_line,     band.last_line + 1, {0, 0}};
            kit_band_raster contone = bits;
            size_t stride = 0;
            if (engine()->contone_plane(raster, &plane, &contone.data, &stride) != 0) continue;
            contone.data += x0;
            contone.stride = int(stride);
            contone.bits = 8;
            pairs.push_back(bits);
            pairs.push_back(contone);
        }
        r.npairs = int(pairs.size() / 2);
        r.pairs = pairs.empty() ? nullptr : pairs.data();
        if (!pairs.empty()) {
            r.band = pairs[0];
            r.contone = pairs[1];
        }
        return r;
    }
    if (layout.bits != 8) return r;
    const int bytes = layout.separated ? 1 : layout.samples;
    r.band.data = band.planes[0].data + size_t(x0) * size_t(bytes);
    r.band.stride = band.planes[0].stride;
    r.band.bits = 8 * bytes;
    r.band.x0 = x0;
    r.band.x1 = band.columns;
    r.band.y0 = band.first_line;
    r.band.y1 = band.last_line + 1;
    return r;
}

// Renders the buffer's band into its planes with the worker's engine (which
// erases them first); the pass starts at column x0.
int render_band(const Pass& p, BandWorker& w, BandBuffer& buffer, int x0) {
    kit_band& band = buffer.band;
    BandSink& sink = *w.sink;
    int rc = engine()->begin_band(w.raster, &band);
    // What a contone filter leaves unscreened in its area of a 1-bit plane is no ink.
    if (rc == 0 && p.sink_page.contone_bands && p.layout.bits == 1) {
        for (int p = 0; p < band.nplanes; ++p) std::memset(band.planes[p].data, 0, band.planes[p].bytes);
    }
    const kit_box box = {double(x0), double(band.first_line), double(band.columns), double(band.last_line + 1)};
    // Every playback starts on an erased page for the playback chain's devices.
    sink.path = nullptr;
    sink.image = nullptr;
    sink.contone_mode = false;
    sink.image_painted = false;
    sink.rasters = band_rasters(p, sink, w.raster, band, x0);
    sink.in_band = rc == 0;
    if (rc == 0) rc = kit_call(&device_procs::page, w.chain);
    if (rc == 0) rc = kit_dlist_play(p.list, w.chain, &box, w.reader);
    sink.in_band = false;
    sink.ClearClips();
    const int end = engine()->end_band(w.raster);
    if (rc == 0) rc = end;
    if (rc == 0 && p.negative) invert(band);
    if (rc == 0 && p.finish_band != nullptr) {
        p.finish_band(&band);
        band.finished = 1;
    }
    return rc;
}

// How many threads may render the page's bands. Bands go to several threads
// only with the raster engine (a stand-in's calls stay on one thread) and when
// every playback filter says it can play several bands at once; a page of
// little content takes fewer (kit_band_page_workers). Each reads the display
// list's spilled blocks through a reader of its own.
int band_threads(const BandCanvas& c, const kit_dlist* list, size_t plate_bytes) {
    if (c.renderers.workers <= 1 || !kit_band_engine_is_raster()) return 1;
    for (const device_procs* filter : c.filters) {
        if ((filter->flags & KIT_DEV_CONCURRENT) == 0) return 1;
    }
    return kit_band_page_workers(c.renderers.workers, kit_dlist_bytes(list), plate_bytes);
}

// Makes renderer `index` of a pass of `count` ready for the page: its engine
// set up for the pass (made afresh where the engine cannot be set up again),
// and on a thread of the pool its chain, reader and graphics state. The loop's
// own renderer (count 1) plays back through the device's chain.
int ready_worker(BandCanvas& c, BandWorker& w, int index, int count, const Pass& p) {
    const kit_raster_setup& page_setup = p.setup;
    const kit_band_engine* e = engine();
    const std::atomic<bool>* stop = count > 1 ? c.renderers.pool->StopFlag(index) : nullptr;
    kit_raster_setup setup = page_setup;
    setup.stop = stop;
    if (w.raster != nullptr && (w.engine != e || e->reset == nullptr || e->reset(w.raster, &setup) != 0)) {
        w.engine->destroy(w.raster);
        w.raster = nullptr;
    }
    if (w.raster == nullptr) {
        int error = 0;
        w.raster = e->create(&setup, &error);
        if (w.raster == nullptr) return error != 0 ? error : KIT_E_VMerror;
        w.engine = e;
    }
    if (count == 1) {
        w.sink = &c.sink;
        w.chain = &c.playback;
        c.sink.raster = w.raster;
        c.sink.path = nullptr;
        return 0;
    }
    w.sink = &w.own_sink;
    w.chain = &w.own_chain;
    if (w.reader == nullptr) w.reader = kit_dlist_reader_new();
    if (w.reader == nullptr) return KIT_E_VMerror;
    w.own_sink.page = &p.sink_page;
    w.own_sink.raster = w.raster;
    w.own_sink.stopping = stop;
    w.gs = *kit_current_gstate();
    if (w.own_chain.top == nullptr) {
        int rc = kit_install(&w.own_chain, &kit_band_sink_procs, &w.own_sink, nullptr);
        for (size_t f = c.filters.size(); rc == 0 && f > 0; --f)
            rc = kit_install(&w.own_chain, c.filters[f - 1], nullptr, nullptr);
        if (rc != 0) {
            kit_remove_all(&w.own_chain);
            return rc;
        }
    }
    // The engines share the page's screens, which are made ready here, once.
    return kit_raster_prepare(w.raster);
}

// Gives the pass's `count` band memories of `band_bytes` each. The first lies in
// the band memory the device reserved when it opened (a band of one line larger
// than that asks the kit for a larger block); the others follow one another in
// the canvas's block, each on a page of its own.
int ready_buffers(BandCanvas& c, std::vector<BandBuffer>& buffers, int count, size_t band_bytes) {
    buffers.resize(size_t(count));
    const bool reserved = c.spec.memory != nullptr && band_bytes <= kit_band_memory_size();
    buffers[0].memory = static_cast<uint8_t*>(reserved ? c.spec.memory : kit_band_memory(band_bytes));
    if (buffers[0].memory == nullptr) return KIT_E_VMerror;
    c.spec.memory = buffers[0].memory;
    if (count == 1) return 0;
    constexpr size_t kPage = 4096;
    if (band_bytes > (SIZE_MAX - kPage) / size_t(count)) return KIT_E_VMerror;
    const size_t stride = (band_bytes + kPage - 1) / kPage * kPage;
    const size_t needed = stride * size_t(count - 1);
    KitZeroedBlock& block = c.renderers.buffer_block;
    if (block.size() < needed) block.Reset(needed);
    for (int i = 1; i < count; ++i) buffers[size_t(i)].memory = block.data() + size_t(i - 1) * stride;
    return 0;
}

// The renderers of a pass on `count` threads (one: the loop's own) and its
// `buffers` band memories, made ready.
int ready_workers(BandCanvas& c, const Pass& p, size_t band_bytes, int count, int buffers,
                  std::vector<BandWorker*>& workers, std::vector<BandBuffer>& memories) {
    BandRenderers& r = c.renderers;
    if (count > 1 && !r.pool)
        r.pool = std::make_unique<BandWorkers>(r.workers, kit_band_most_buffers(c.spec, r.workers));
    std::vector<std::unique_ptr<BandWorker>>& own = r.renderers;
    if (count == 1 && !r.solo) r.solo = std::make_unique<BandWorker>();
    while (count > 1 && own.size() < size_t(count)) own.push_back(std::make_unique<BandWorker>());
    for (int i = 0; i < count; ++i) {
        BandWorker& w = count == 1 ? *r.solo : *own[size_t(i)];
        workers.push_back(&w);
        if (const int rc = ready_worker(c, w, i, count, p); rc != 0) return rc;
    }
    return ready_buffers(c, memories, buffers, band_bytes);
}

// ---- The steps of a pass ----------------------------------------------------------

// The pass's area and resolution from the page record, and its plates.
int plan_area(BandCanvas& c, Pass& p) {
    p.layout = c.layout;
    p.x0 = c.page.clip[0];
    p.x1 = c.page.clip[1];
    p.y0 = c.page.clip[2];
    p.y1 = c.page.clip[3];
    if (p.x0 < 0 || p.x1 <= p.x0 || p.y1 <= p.y0 || p.y0 < 0) return KIT_E_rangecheck;
    // The engine paints from device column 0; a pass that starts further right
    // gets its columns of the band from x0 on, which on 1-bit planes must start
    // on a word.
    if (p.layout.bits == 1 && p.x0 % 64 != 0) return KIT_E_rangecheck;
    p.xres = c.page.xres > 0 ? c.page.xres : c.geometry.xres;
    p.yres = c.page.yres > 0 ? c.page.yres : c.geometry.yres;
    p.colorants = kit_band_page_colorants(c);
    const int nplanes = p.layout.separated ? int(p.colorants.size()) : 1;
    if (nplanes == 0) return KIT_E_rangecheck;
    p.by_separation = p.layout.separated && (c.page.flags & KIT_PD_ALL_SEPARATIONS) == 0;
    p.band_planes = p.by_separation ? 1 : nplanes;
    p.stride = plane_stride(p.layout, p.x1);
    p.list = c.list;
    p.negative = c.job.negative;
    p.sink_page = c.sink_page;
    p.finish_band = c.spec.finish_band;
    p.workers = band_threads(c, p.list, p.stride * size_t(nplanes) * size_t(p.y1 - p.y0));
    p.memories = p.workers > 1 ? std::min(c.renderers.buffers, kit_band_buffers(c.spec, p.workers)) : 1;
    return 0;
}

// What the engines are set up with for the pass: its raster, the job's colour
// and screens, and what the page's display list holds.
void plan_setup(BandCanvas& c, Pass& p) {
    const kit_raster_layout& layout = p.layout;
    const int model = c.page.colour_model[0] != 0 ? c.page.colour_model[0] : c.job.colour_model;
    kit_raster_setup& setup = p.setup;
    setup.colour_model = layout.separated ? model : layout.colour_model;
    setup.ncolorants = int(p.colorants.size());
    setup.colorants = p.colorants.data();
    setup.bits = layout.bits;
    setup.composite = !layout.separated;
    setup.samples = layout.samples;
    setup.columns = p.x1;
    setup.xres = p.xres;
    setup.yres = p.yres;
    setup.ignore_overprint = c.job.ignore_overprint;
    setup.black_overprint = c.job.black_overprint;
    // The job's screens were set for the resolution it asked for; the plates
    // are screened at the one the pass renders at.
    kit_screen_set_resolution(c.job.screens, setup.xres, setup.yres);
    setup.screens = c.job.screens;
    setup.black_generation = c.job.black_generation.empty() ? nullptr : c.job.black_generation.data();
    setup.undercolor_removal = c.job.undercolor_removal.empty() ? nullptr : c.job.undercolor_removal.data();
    setup.transparency = kit_dlist_transparency(c.list);
    if (setup.transparency != 0 && kit_dlist_gray_rgb_groups(c.list) != 0 && kit_group_conversion_provider != nullptr)
        kit_group_conversion_provider->page(setup.colour_model, &setup.gray_groups, &setup.rgb_groups);
    // Contone bands and masks that blend read the 8-bit values a 1-bit page is painted in.
    setup.contone_planes = c.sink_page.contone_bands || kit_dlist_blends(c.list) != 0;
    setup.images = kit_dlist_images(c.list);
}

// The tallest band that gives each worker a band of the pass, on a device whose
// pages overlap: a page of fewer bands than workers leaves them idle while its
// tallest band renders, and the next page waits for it (a letter page at 300 dpi
// was six bands on fifteen workers, its band of text a third of its time).
// Whole steps of the rasterizer's cuts (32 lines).
int worker_share(const BandCanvas& c, const Pass& p) {
    const int workers = c.spec.overlap != 0 ? p.workers : 1;
    if (workers <= 1) return INT_MAX;
    const int passes = p.by_separation ? int(p.colorants.size()) : 1;
    const int bands = (workers + passes - 1) / passes;
    const int lines = (p.y1 - p.y0 + bands - 1) / bands;
    return std::max(32, (lines + 31) / 32 * 32);
}

// The pass's bands. The band memory holds the planes of a band as the device
// gets them, what the engine paints them with and what it keeps for the page,
// so the band count follows the page's pixels and a worker's memory stays
// within the band size. What the engine keeps for its page beside its bands is
// the colours of images' samples: a page without images keeps nothing, and its
// bands take that share too (the tigers page's 44 lines became 71, an eighth
// less processor time). A stand-in engine keeps nothing.
void plan_bands(BandCanvas& c, Pass& p) {
    const kit_band_engine* e = engine();
    kit_raster_setup& setup = p.setup;
    setup.outline_bytes = kit_band_engine_is_raster() ? kit_band_outline_bytes(c.spec) : 0;
    const size_t kept = setup.images != 0 ? setup.outline_bytes : 0;
    const size_t engine_bytes = e->line_bytes != nullptr ? e->line_bytes(&setup, p.band_planes) : 0;
    const size_t page_bytes = e->page_bytes != nullptr ? e->page_bytes(&setup, p.band_planes) : 0;
    int band_lines =
        kit_band_lines(c.spec, p.stride * size_t(p.band_planes) + engine_bytes, p.y1 - p.y0, kept + page_bytes);
    band_lines = std::min(band_lines, worker_share(c, p));
    if (p.workers > 1) {
        const size_t list_bytes = kit_dlist_bytes(c.list);
        band_lines = kit_band_shared_lines(c.spec, p.stride * size_t(p.band_planes), p.workers, p.memories, list_bytes,
                                           band_lines);
        band_lines =
            kit_band_crowded_lines(p.memories, p.y1 - p.y0, list_bytes, kit_dlist_object_lines(c.list), band_lines);
    }
    if (c.page.granularity > 1 && band_lines > c.page.granularity) band_lines -= band_lines % c.page.granularity;
    const int passes = p.by_separation ? int(p.colorants.size()) : 1;
    if (p.workers > 1) {
        const size_t band_bytes = p.stride * size_t(p.band_planes) * size_t(band_lines);
        const size_t plate_bytes = p.stride * size_t(p.band_planes) * size_t(p.y1 - p.y0) * size_t(passes);
        p.memories = kit_band_large_page_buffers(c.spec, p.workers, p.memories, kit_dlist_bytes(c.list),
                                                 kit_dlist_object_lines(c.list), band_bytes, plate_bytes);
    }
    for (int separation = 0; separation < passes; ++separation) {
        for (int first = p.y0; first < p.y1; first += band_lines)
            p.slots.push_back({separation, first, std::min(band_lines, p.y1 - first)});
    }
    p.plane_bytes = p.stride * size_t(band_lines);
}

// The band a buffer holds, in its memory.
void place_band(const Pass& p, BandBuffer& b, const BandSlot& slot) {
    b.planes.resize(size_t(p.band_planes));
    for (int i = 0; i < p.band_planes; ++i) {
        const int plane = p.by_separation ? slot.separation : i;
        b.planes[size_t(i)] = {b.memory + size_t(i) * p.plane_bytes, int(p.stride), p.stride * size_t(slot.count),
                               p.layout.separated ? plane + 1 : 0};
    }
    kit_band& band = b.band;
    band = kit_band{};
    band.first_line = slot.first;
    band.last_line = slot.first + slot.count - 1;
    band.page_first = p.y0;
    band.page_last = p.y1 - 1;
    band.columns = p.x1;
    band.nplanes = p.band_planes;
    band.planes = b.planes.data();
    band.separation = p.by_separation ? slot.separation : -1;
    band.last_band = slot.first + slot.count >= p.y1;
    band.pass_box = {double(p.x0), double(p.y0), double(p.x1), double(p.y1)};
}

// The band as the band procedure gets it: the pass's columns, from x0 on.
kit_band band_view(const Pass& p, const BandBuffer& b, std::vector<kit_plane>& planes) {
    kit_band view = b.band;
    planes.assign(b.planes.begin(), b.planes.end());
    const kit_raster_layout& layout = p.layout;
    const size_t skip = layout.bits == 1 ? size_t(p.x0) * size_t(layout.samples) / 8
                                         : size_t(p.x0) * size_t(layout.separated ? 1 : layout.samples);
    for (kit_plane& plane : planes) {
        plane.data += skip;
        plane.bytes -= skip;
    }
    view.columns = p.x1 - p.x0;
    view.planes = planes.data();
    return view;
}

// After the pass: no worker renders any more, and out of memory the memory the
// renderers keep for the next page is given back.
void end_pass(BandCanvas& c, BandWorkers& pool, int rc) {
    pool.Finish();
    c.sink.raster = nullptr;
    c.sink.path = nullptr;
    if (rc == KIT_E_VMerror) {
        c.renderers.solo.reset();
        c.renderers.renderers.clear();
    }
}

}  // namespace

// A pass in progress: its plan, its renderers and band memories, and the band
// the band procedure gets next. Bands are rendered ahead on the workers'
// threads and handed to the band procedure on the loop's thread, in page
// order. When the pass stops early (an error, the host's abort, another pass)
// the workers end the bands they paint at once.
struct BandPassRun {
    BandCanvas& c;
    kit_device* const device;
    const kit_band_proc proc;
    Pass p;
    std::vector<BandWorker*> workers;
    std::vector<BandBuffer> buffers;
    // One renderer renders on the loop's thread, through a pool without threads.
    BandWorkers inline_pool{1, 1};
    BandWorkers* pool = &inline_pool;
    int threads = 1;
    // The page record the band procedure gets: the device's own, or the copy a
    // page in flight keeps while the next page's record is made.
    kit_page_device* page_record = nullptr;
    kit_page_device kept_page{};
    // The band handed next, and how often the procedure has had it.
    size_t next = 0;
    int calls = 0;
    kit_band_context context{};
    std::vector<kit_plane> view_planes;
    kit_band view{};
    int done_separation = -1;
    bool again = false;
    bool handing = false;  // in Hand: a poll of the band procedure hands nothing
    bool flying = false;   // its bands are handed while the next page is recorded
    bool flew = false;
    int rc = 0;

    BandPassRun(BandCanvas& canvas, kit_device* d, kit_band_proc pr) : c(canvas), device(d), proc(pr) {
        page_record = &c.page;
    }

    int Start();
    bool Hand(bool wait);
    void End() { end_pass(c, *pool, rc); }
};

int BandPassRun::Start() {
    if ((rc = plan_area(c, p)) != 0) return rc;
    plan_setup(c, p);
    plan_bands(c, p);
    // Out of memory while painting fails the page where the engines and the
    // playback chains are still released.
    const auto render = [this](int worker, size_t k) {
        BandWorker& w = *workers[size_t(worker)];
        if (workers.size() > 1) {
            if (const int bound = kit_bind_thread_gstate(&w.gs); bound != 0) return bound;
        }
        BandBuffer& b = buffers[pool->MemoryOf(k)];
        place_band(p, b, p.slots[k]);
        return render_band(p, w, b, p.x0);
    };
    threads = int(std::clamp(p.slots.size(), size_t(1), size_t(p.workers)));
    const int memories = threads > 1 ? int(std::min(size_t(p.memories), p.slots.size())) : 1;
    // The list's blocks are all written out before anyone reads them.
    rc = kit_dlist_seal(p.list);
    if (rc == 0) {
        rc = kit_guarded([&] {
            return ready_workers(c, p, p.plane_bytes * size_t(p.band_planes), threads, memories, workers, buffers);
        });
    }
    // A list that could not be sealed leaves the workers unmade: the pass ends on the inline pool.
    if (threads > 1 && c.renderers.pool) pool = c.renderers.pool.get();
    if (rc == 0) pool->Begin(p.slots.size(), render, threads, memories);
    return rc;
}

// Hands the rendered bands to the band procedure in page order, rendering a band
// again as often as the procedure asks: all of them when `wait`, else those
// ready now. true: the pass is over (rc and again say how).
bool BandPassRun::Hand(bool wait) {
    const std::vector<BandSlot>& slots = p.slots;
    // The host is asked while the loop waits for a band too: its abort need not wait for it.
    const std::function<int()> waiting = [] {
        kit_poll10();
        return kit_interrupt_pending() != 0 ? int(KIT_E_interrupt) : 0;
    };
    handing = true;
    while (rc == 0 && next < slots.size() && !again) {
        const size_t k = next;
        if (!wait && !pool->Ready(k)) break;
        rc = pool->Take(k, waiting);
        // The band's error, or the host's abort while the loop waited: then
        // the band may still be being rendered, and its buffer is not read.
        if (rc != 0) break;
        if (calls == 0 && slots[k].separation == done_separation) {
            pool->Release(k);
            ++next;
            continue;
        }
        const BandBuffer& b = buffers[pool->MemoryOf(k)];
        if (calls == 0) {
            view = band_view(p, b, view_planes);
            context = kit_band_context{};
            context.device = device;
            context.page = page_record;
            context.band = &view;
            context.colour_model = p.setup.colour_model;
            context.xres = p.xres;
            context.yres = p.yres;
            context.ncolorants = int(p.colorants.size());
            context.colorants = p.colorants.data();
        }
        context.consumed = 0;
        context.page_done = 0;
        int status = KIT_BAND_RENDER;
        rc = kit_guarded([&] {
            status = proc(&context);
            return 0;
        });
        ++calls;
        // The host is asked after every band; its abort stops the page here.
        kit_poll10();
        if (kit_interrupt_pending() != 0) rc = KIT_E_interrupt;
        if (rc == 0 && status == KIT_BAND_RENDER) {
            // A procedure that keeps asking for the same band again is a fault.
            if (calls > 8) {
                rc = KIT_E_limitcheck;
                break;
            }
            // The band is rendered again into its memory, which stays the band's.
            pool->Redo(k);
            continue;
        }
        const bool last_band = b.band.last_band;
        pool->Release(k);
        ++next;
        calls = 0;
        if (rc != 0) break;
        // Another pass is asked for when this one is over: at its last band.
        if (status == KIT_BAND_NEW_PASS && last_band) again = true;
        else if (status != KIT_BAND_CONTINUE && status != KIT_BAND_PAGE_DONE) rc = status;
        if (context.page_done != 0 && rc == 0 && !again) {
            // The rest of this separation is not wanted.
            done_separation = slots[k].separation;
            size_t end = k + 1;
            while (end < slots.size() && slots[end].separation == done_separation) ++end;
            pool->Skip(k + 1, end);
        }
    }
    handing = false;
    return rc != 0 || again || next >= slots.size();
}

void BandPassRunDeleter::operator()(BandPassRun* run) const { delete run; }

int kit_band_render_pass(BandCanvas& c, kit_device* device, kit_band_proc proc, bool* again) {
    *again = false;
    BandPassRun run(c, device, proc);
    if (run.Start() == 0) run.Hand(true);
    run.End();
    *again = run.again;
    return run.rc;
}

BandFlight kit_band_pass_begin(BandCanvas& c, kit_device* device, kit_band_proc proc, size_t list_limit) {
    BandFlight run(new BandPassRun(c, device, proc));
    // A page flies only on the workers' threads: on one thread its bands are
    // rendered as they are handed. A large list stays the only one in memory.
    const bool flies = run->Start() == 0 && run->threads > 1 && kit_dlist_bytes(run->p.list) <= list_limit;
    if (!flies) {
        run->Hand(true);
        run->End();
        return run;
    }
    run->kept_page = c.page;
    run->page_record = &run->kept_page;
    run->flew = true;
    run->flying = !run->Hand(false);
    if (!run->flying) run->End();
    return run;
}

bool kit_band_pass_flying(const BandPassRun& run) { return run.flying; }

kit_dlist* kit_band_pass_list(const BandPassRun& run) { return run.p.list; }

bool kit_band_pass_hand(BandPassRun& run, bool wait) {
    if (run.handing) return false;
    if (!run.flying) return true;
    const bool over = run.Hand(wait);
    if (over) {
        run.End();
        run.flying = false;
    }
    return over;
}

int kit_band_pass_result(const BandPassRun& run) {
    // A page in flight is rendered in one pass: its device asks for no other.
    return run.rc != 0 ? run.rc : run.again && run.flew ? int(KIT_E_rangecheck) : 0;
}

bool kit_band_pass_again(const BandPassRun& run) { return run.again; }

void kit_band_pass_stop(BandPassRun& run) {
    if (!run.flying) return;
    run.End();
    run.flying = false;
}
