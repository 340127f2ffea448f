#include "riplib/kit/page/kit_band_device.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <utility>

#include "riplib/kit/api/kit_interpreter.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/api/kit_queries.h"
#include "riplib/kit/api/kit_region.h"
#include "riplib/kit/api/kit_zeroed_block.h"
#include "riplib/kit/dlist/kit_dlist.h"
#include "riplib/kit/page/kit_band_workers.h"
#include "riplib/kit/page/kit_raster_format.h"

namespace {

const kit_band_engine kRasterEngine = {
    kit_raster_new,         kit_raster_free,          kit_raster_begin_band,    kit_raster_end_band,
    kit_raster_fill,        kit_raster_stroke,        kit_raster_clip_push,     kit_raster_clip_pop,
    kit_raster_band_clip,   kit_raster_shading,       kit_raster_image_begin,   kit_raster_image_row,
    kit_raster_image_end,   kit_raster_glyph,         kit_raster_group,         kit_raster_clip_region,
    kit_raster_path_region, kit_raster_contone_plane, kit_raster_keep_screened, kit_raster_line_bytes,
    kit_raster_reset,       kit_raster_page_bytes,
};
const kit_band_engine* g_engine = &kRasterEngine;

// The painter at the bottom of the playback chain, and what it answers the
// filters above it about the band being painted.
struct Sink {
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
    void ClearClips() {
        for (auto& [path, rule] : clips) kit_destroy(&path->header);
        clips.clear();
    }
};

// One renderer of the band loop: an engine and the playback chain that ends in
// its painter. The loop's own renderer plays back through the device's chain;
// those on threads of their own have a painter, chain and graphics state of
// their own. Renderers live as long as the device and their engines are set up
// afresh for each pass, so that what an engine keeps (its cells, caches and
// 8-bit planes) is first touched once, not on every page.
struct BandWorker {
    kit_raster* raster = nullptr;
    const kit_band_engine* engine = nullptr;  // the engine that made `raster`
    Sink* sink = nullptr;
    kit_chain* chain = nullptr;

    Sink own_sink;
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

// A band memory of the loop and the band it holds, from its rendering until the
// band procedure is done with it.
struct BandBuffer {
    uint8_t* memory = nullptr;
    std::vector<kit_plane> planes;
    kit_band band{};
};

// The banded device of the load: one page device is open at a time.
struct BandCanvas {
    // The devices the recorded page is played back through: the filters handed
    // to createbandprintercanvas, the first on top, over the painter.
    kit_chain playback{};
    std::vector<const device_procs*> filters;  // the playback chain's filters, the first on top
    Sink sink;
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
    kit_band_canvas_procs procs{};
    kit_bandspec spec{};
    kit_device* node = nullptr;
    kit_dlist* list = nullptr;
    kit_path* current_path = nullptr;  // the recording chain's current path
    kit_raster_layout layout{1, 1, 1, 0};
    kit_job_page job;
    kit_page_geometry geometry;
    kit_page_device page{};
    bool contone_bands = false;  // the page's 1-bit planes have contone bands (KIT_MSG_CONTONE_BANDS)
    bool rendering = false;      // in the band loop: the page is recorded
};
BandCanvas* g_canvas = nullptr;

void set_path(kit_path*& slot, kit_path* path) {
    if (path != nullptr) kit_ref(&path->header);
    kit_destroy(slot != nullptr ? &slot->header : nullptr);
    slot = path;
}

// ---- The recording node: what reaches it goes into the display list ----------------
int record_init(kit_device* device) { return g_canvas->procs.init != nullptr ? g_canvas->procs.init(device) : 0; }

int record_fini(kit_device* device) {
    BandCanvas* c = g_canvas;
    kit_remove_all(&c->playback);
    const int rc = c->procs.end != nullptr ? c->procs.end(device) : 0;
    set_path(c->current_path, nullptr);
    kit_dlist_free(c->list);
    delete c;
    g_canvas = nullptr;
    return rc;
}

int record_path(kit_device*, kit_path* path, int argument) {
    set_path(g_canvas->current_path, path);
    return kit_dlist_path(g_canvas->list, path, argument, kit_current_gstate());
}

int record_shape(kit_device*, kit_shape* shape) { return kit_dlist_shape(g_canvas->list, shape, kit_current_gstate()); }
int record_colour(kit_device*, int reason) { return kit_dlist_colour(g_canvas->list, reason, kit_current_gstate()); }
int record_setpattern(kit_device*, kit_pattern* pattern) {
    return kit_dlist_setpattern(g_canvas->list, pattern, kit_current_gstate());
}
int record_setfont(kit_device*, int reason) { return kit_dlist_setfont(g_canvas->list, reason, kit_current_gstate()); }
int record_glyphs(kit_device*, kit_glyphs* glyphs) {
    return kit_dlist_glyphs(g_canvas->list, glyphs, kit_current_gstate());
}
template <int Slot>
int record_extra(kit_device*, intptr_t argument) {
    return kit_dlist_extra(g_canvas->list, Slot, argument, kit_current_gstate());
}

// The list is emptied when a page is out, so what a page's erase finds in it
// (the comments and messages sent ahead of the page) belongs to the page. The
// playback chain's devices get their page call at the start of every playback,
// and with every erase of the page (a device's reset at the end of a page too).
int record_page(kit_device*) { return kit_call(&device_procs::page, &g_canvas->playback); }

int record_fill(kit_device*, int rule) {
    return kit_dlist_fill(g_canvas->list, g_canvas->current_path, rule, kit_current_gstate());
}

int record_stroke(kit_device*, kit_stroke_params* stroke) {
    return kit_dlist_stroke(g_canvas->list, g_canvas->current_path, stroke, kit_current_gstate());
}

int record_shading(kit_device*, kit_shading* shading) {
    return kit_dlist_shading(g_canvas->list, shading, kit_current_gstate());
}

int record_clip(kit_device*, int kind) {
    switch (kind) {
    case KIT_CLIP_NONZERO:
    case KIT_CLIP_EVENODD: return kit_dlist_clip_push(g_canvas->list, g_canvas->current_path, kind);
    case KIT_CLIP_POP: kit_dlist_clip_pop(g_canvas->list); return 0;
    case KIT_CLIP_BAND: return 0;  // the band clip belongs to playback
    default: return kit_dlist_clip_other(g_canvas->list, kind, kit_current_gstate());
    }
}

int record_text(kit_device*, kit_text* text, int argument) {
    return kit_dlist_text(g_canvas->list, text, argument, kit_current_gstate());
}

// An image goes into the list as the recording chain left it: the set-up record,
// then every row in order, then its end. A set-up that a filter above answered
// with KIT_REPLY_HANDLED never reaches this node.
int record_preimage(kit_device*, kit_image* image) {
    return kit_dlist_image_begin(g_canvas->list, image, kit_current_gstate());
}
int record_image(kit_device*, kit_image*, kit_image_row* row) { return kit_dlist_image_row(g_canvas->list, row); }
int record_postimage(kit_device*, kit_image*) { return kit_dlist_image_end(g_canvas->list); }

// The page-device query: the output device's record, and the band rasters when
// the reply has room for them.
int answer_page_device(void* record, const kit_band_rasters* bands, void* data, int length) {
    if (data == nullptr || length < int(sizeof(void*))) return KIT_E_rangecheck;
    std::memcpy(data, &record, sizeof record);
    if (length >= int(sizeof(kit_page_device_reply))) {
        auto* reply = static_cast<kit_page_device_reply*>(data);
        reply->bands = bands;
    }
    return 0;
}

// The output device asks for contone bands before its band loop: only 1-bit
// planes of one colorant each have them, and only an engine that offers them.
int answer_contone_bands(BandCanvas& c, const void* data, int length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes == nullptr || length < 2 || bytes[0] != 1 || bytes[1] != 2) return KIT_E_rangecheck;
    if (c.layout.bits != 1 || !c.layout.separated || g_engine->contone_plane == nullptr ||
        g_engine->keep_screened == nullptr)
        return KIT_E_rangecheck;
    c.contone_bands = true;
    return 0;
}

// The contone mode's value: 1 (off) or 2 (on).
int contone_mode_of(const void* data, int length) {
    if (data == nullptr || length < int(sizeof(uint16_t))) return 0;
    uint16_t mode;
    std::memcpy(&mode, data, sizeof mode);
    return mode == 1 || mode == 2 ? mode : 0;
}

int record_user(kit_device* device, uint32_t number, void* data, int length) {
    switch (number) {
    case KIT_MSG_CONTONE_BANDS: return answer_contone_bands(*g_canvas, data, length);
    // There is no band while the page is recorded: contone mode belongs to playback.
    case KIT_MSG_CONTONE_MODE: return contone_mode_of(data, length) == 1 ? 0 : KIT_E_rangecheck;
    case KIT_MSG_RASTER_FORMAT: {
        if (data == nullptr || length < int(sizeof(uint32_t))) return KIT_E_rangecheck;
        uint32_t word;
        std::memcpy(&word, data, sizeof word);
        if (const int rc = kit_decode_raster_format(word, &g_canvas->layout); rc != 0) return rc;
        // The playback filters paint into that raster (a colour-management device
        // converts into its colour model): they hear the format too.
        return kit_call(&device_procs::user, &g_canvas->playback, number, data, length);
    }
    case KIT_MSG_PAGE_DEVICE: return answer_page_device(device->priv, nullptr, data, length);
    case KIT_MSG_CLIP: {
        // While the page is recorded there is no band: the clip is known by its paths.
        if (data == nullptr || length < int(sizeof(kit_clip_reply))) return KIT_E_rangecheck;
        kit_clip_reply reply{};
        reply.path = kit_dlist_current_clip(g_canvas->list, &reply.rule, &reply.box);
        const kit_page_geometry& g = g_canvas->geometry;
        reply.box = {std::max(reply.box.x0, 0.0), std::max(reply.box.y0, 0.0),
                     std::min(reply.box.x1, double(g.columns)), std::min(reply.box.y1, double(g.lines))};
        std::memcpy(data, &reply, sizeof reply);
        return 0;
    }
    // The ends of the page and of the job reach the playback chain's devices too,
    // the job's also what the library made for its groups.
    case KIT_MSG_END_JOB:
        if (kit_group_conversion_provider != nullptr) kit_group_conversion_provider->end_job();
        return kit_call(&device_procs::user, &g_canvas->playback, number, data, length);
    case KIT_MSG_END_PAGE: return kit_call(&device_procs::user, &g_canvas->playback, number, data, length);
    // Pre-scaling is switched for the pass being played back, never as a part of
    // the page: recorded, an "off" sent before the page would be played back in
    // every band after the pass switched it on.
    case KIT_MSG_PRESCALE_ON:
    case KIT_MSG_PRESCALE_OFF: return kit_call(&device_procs::user, &g_canvas->playback, number, data, length);
    default:
        // What the device sends while its page renders (a pass switching a
        // playback filter on) is for the playback chain now, not a part of the page.
        if (g_canvas->rendering) return kit_call(&device_procs::user, &g_canvas->playback, number, data, length);
        return kit_dlist_message(g_canvas->list, number, data, length, kit_current_gstate());
    }
}

device_procs make_record_procs() {
    device_procs p{};
    p.init = record_init;
    p.fini = record_fini;
    p.color = record_colour;
    p.extra2 = record_extra<2>;
    p.extra3 = record_extra<3>;
    p.extra4 = record_extra<4>;
    p.extra19 = record_extra<19>;
    p.extra24 = record_extra<24>;
    p.extra25 = record_extra<25>;
    p.shape = record_shape;
    p.page = record_page;
    p.setfont = record_setfont;
    p.glyphs = record_glyphs;
    p.setpattern = record_setpattern;
    p.path = record_path;
    p.fill = record_fill;
    p.stroke = record_stroke;
    p.clip = record_clip;
    p.text = record_text;
    p.preimage = record_preimage;
    p.image = record_image;
    p.postimage = record_postimage;
    p.linear = record_shading;
    p.radial = record_shading;
    p.user = record_user;
    return p;
}
const device_procs kRecordProcs = make_record_procs();

// ---- Playback: the last device of the band's chain paints ---------------------------
int sink_path(kit_device* d, kit_path* path, int) {
    auto* s = static_cast<Sink*>(d->priv);
    s->path = path;
    return s->Stopping() ? KIT_E_interrupt : 0;
}
// The kit's erase of the page is the band's erase, which the engine has done.
int sink_fill(kit_device* d, int rule) {
    auto* s = static_cast<Sink*>(d->priv);
    const kit_gstate* gs = kit_current_gstate();
    return s->path != nullptr && !gs->colour.erase ? g_engine->fill(s->raster, s->path, rule, gs) : 0;
}
int sink_text(kit_device* d, kit_text* text, int argument) {
    auto* s = static_cast<Sink*>(d->priv);
    if (argument != KIT_TEXT_WITH_OUTLINE || text == nullptr) return 0;
    const kit_path* outline = reinterpret_cast<kit_text_paint*>(text)->outline;
    if (outline == nullptr) return 0;
    if (g_engine->glyph != nullptr) return g_engine->glyph(s->raster, outline, {0, 0}, kit_current_gstate());
    return g_engine->fill(s->raster, outline, 0, kit_current_gstate());
}
int sink_stroke(kit_device* d, kit_stroke_params* stroke) {
    auto* s = static_cast<Sink*>(d->priv);
    return s->path != nullptr ? g_engine->stroke(s->raster, s->path, stroke, kit_current_gstate()) : 0;
}
int sink_clip(kit_device* d, int kind) {
    auto* s = static_cast<Sink*>(d->priv);
    switch (kind) {
    case KIT_CLIP_POP:
        if (!s->clips.empty()) {
            kit_destroy(&s->clips.back().first->header);
            s->clips.pop_back();
        }
        return g_engine->clip_pop(s->raster);
    case KIT_CLIP_BAND: {
        const kit_box box = kit_path_box(s->path);
        return g_engine->band_clip(s->raster, s->path != nullptr ? &box : nullptr);
    }
    default: {
        if (s->path == nullptr) return 0;
        const int rc = g_engine->clip_push(s->raster, s->path, kind);
        if (rc != 0) return rc;
        // The clip query names the clip by its path: a filter's path may not outlive its call.
        auto* path = const_cast<kit_path*>(s->path);
        s->clips.emplace_back(path, kind);
        kit_ref(&path->header);
        return 0;
    }
    }
}

int sink_shading(kit_device* d, kit_shading* shading) {
    auto* s = static_cast<Sink*>(d->priv);
    if (s->Stopping()) return KIT_E_interrupt;
    return g_engine->shading != nullptr ? g_engine->shading(s->raster, shading, kit_current_gstate()) : 0;
}

int sink_preimage(kit_device* d, kit_image* image) {
    auto* s = static_cast<Sink*>(d->priv);
    if (s->Stopping()) return KIT_E_interrupt;
    s->image = image;
    return g_engine->image_begin != nullptr ? g_engine->image_begin(s->raster, image, kit_current_gstate()) : 0;
}
// In contone mode the filter screens the image at its end, before the end
// reaches the painter: the image is painted when its last row is in. Rows
// carry their own width, so a record whose width a filter changed for contone
// mode (colors-fill multiplies it by 4) paints as well.
int sink_image(kit_device* d, kit_image*, kit_image_row* row) {
    auto* s = static_cast<Sink*>(d->priv);
    if (g_engine->image_row == nullptr) return 0;
    if (s->Stopping()) return KIT_E_interrupt;
    int rc = g_engine->image_row(s->raster, row);
    if (rc == 0 && s->contone_mode && s->image != nullptr && row != nullptr &&
        int64_t(row->y) + row->nrows >= s->image->height && g_engine->image_end != nullptr) {
        rc = g_engine->image_end(s->raster);
        s->image_painted = true;
    }
    return rc;
}

// The filter's bits in the image's area (its clip within the band and its
// outline, as the clip query gave them) are what the plates keep there.
int keep_screened_image(Sink& s) {
    if (s.image == nullptr || s.image->outline == nullptr || g_engine->clip_region == nullptr ||
        g_engine->path_region == nullptr)
        return 0;
    kit_shape* clip = g_engine->clip_region(s.raster);
    kit_shape* outline = g_engine->path_region(s.raster, s.image->outline, 0);
    kit_shape* area = clip != nullptr && outline != nullptr ? kit_region_intersect(clip, outline) : nullptr;
    const int rc = area != nullptr ? g_engine->keep_screened(s.raster, area) : KIT_E_VMerror;
    for (kit_shape* shape : {clip, outline, area}) {
        if (shape != nullptr) kit_destroy(&shape->header);
    }
    return rc;
}

int sink_postimage(kit_device* d, kit_image*) {
    auto* s = static_cast<Sink*>(d->priv);
    int rc = s->image_painted && s->in_band ? keep_screened_image(*s) : 0;
    s->image = nullptr;
    s->image_painted = false;
    const int end = g_engine->image_end != nullptr ? g_engine->image_end(s->raster) : 0;
    return rc != 0 ? rc : end;
}

// The clip query of a playback filter: the clip in force and the outline of the
// image being drawn (else of the current path) as regions of the band.
int answer_clip(Sink& s, void* data, int length) {
    if (data == nullptr || length < int(sizeof(kit_clip_reply))) return KIT_E_rangecheck;
    kit_clip_reply reply{};
    reply.box = {1, 1, 0, 0};
    if (!s.clips.empty()) {
        reply.path = s.clips.back().first;
        reply.rule = s.clips.back().second;
    }
    if (s.in_band && g_engine->clip_region != nullptr) {
        reply.clip = g_engine->clip_region(s.raster);
        if (reply.clip == nullptr) return KIT_E_VMerror;
        reply.box = reply.clip->bbox;
        const kit_path* outline = s.image != nullptr ? s.image->outline : s.path;
        if (outline != nullptr && g_engine->path_region != nullptr) {
            // An image's area is the pixels it paints: those whose centres it covers.
            reply.outline = g_engine->path_region(s.raster, outline, s.image != nullptr ? KIT_REGION_PIXEL_CENTRES : 0);
            if (reply.outline == nullptr) {
                kit_destroy(&reply.clip->header);
                return KIT_E_VMerror;
            }
        }
    }
    std::memcpy(data, &reply, sizeof reply);
    return 0;
}

// Queries reach the painter from playback filters: the page-device query gets
// the output device's record, as on the recording chain, and the band rasters.
int sink_user(kit_device* d, uint32_t number, void* data, int length) {
    auto* s = static_cast<Sink*>(d->priv);
    if (number == KIT_MSG_GROUP) {
        if (g_engine->group == nullptr || data == nullptr || length < int(sizeof(kit_group))) return 0;
        return g_engine->group(s->raster, static_cast<const kit_group*>(data), kit_current_gstate());
    }
    if (g_canvas == nullptr) return 0;
    switch (number) {
    case KIT_MSG_PAGE_DEVICE:
        return answer_page_device(g_canvas->node->priv, s->in_band ? &s->rasters : nullptr, data, length);
    case KIT_MSG_CLIP: return answer_clip(*s, data, length);
    case KIT_MSG_CONTONE_MODE: {
        const int mode = contone_mode_of(data, length);
        if (mode == 0 || (mode == 2 && (!g_canvas->contone_bands || !s->in_band))) return KIT_E_rangecheck;
        s->contone_mode = mode == 2;
        return 0;
    }
    default: return 0;
    }
}

device_procs make_sink_procs() {
    device_procs p{};
    p.user = sink_user;
    p.preimage = sink_preimage;
    p.image = sink_image;
    p.postimage = sink_postimage;
    p.linear = sink_shading;
    p.radial = sink_shading;
    p.path = sink_path;
    p.fill = sink_fill;
    p.stroke = sink_stroke;
    p.clip = sink_clip;
    p.text = sink_text;
    return p;
}
const device_procs kSinkProcs = make_sink_procs();

kit_device* create(const kit_band_canvas_procs* procs, void* priv, const kit_bandspec* spec,
                   const device_procs* const* filters) {
    kit_chain* chain = kit_current_chain();
    if (chain == nullptr || procs == nullptr || g_canvas != nullptr) return nullptr;
    auto* c = new (std::nothrow) BandCanvas;
    if (c == nullptr) return nullptr;
    if (spec != nullptr) c->spec = *spec;
    c->workers = kit_band_workers(c->spec);
    c->buffers = kit_band_buffers(c->spec, c->workers);
    c->list = kit_dlist_new();
    if (c->list == nullptr ||
        kit_dlist_set_store(c->list, kit_band_store_limit(c->spec, c->buffers),
                            kit_band_spill_name(spec != nullptr ? spec->temp_folder : nullptr).c_str()) != 0) {
        kit_dlist_free(c->list);
        delete c;
        return nullptr;
    }
    c->procs = *procs;
    g_canvas = c;
    kit_device* last = chain->top;
    while (last != nullptr && last->next != nullptr) last = last->next;
    kit_device* node = nullptr;
    const int rc = last == nullptr ? kit_install(chain, &kRecordProcs, priv, &node)
                                   : kit_insert_after(chain, last, &kRecordProcs, priv, &node);
    if (rc != 0) {
        // The init slot refused; fini never ran.
        kit_dlist_free(c->list);
        delete c;
        g_canvas = nullptr;
        return nullptr;
    }
    c->node = node;
    // The painter first, then the filters over it from the last entry, so that
    // the first entry gets the played-back page first.
    size_t count = 0;
    while (filters != nullptr && filters[count] != nullptr) ++count;
    c->filters.assign(filters, filters + count);
    int installed = kit_install(&c->playback, &kSinkProcs, &c->sink, nullptr);
    for (size_t i = count; installed == 0 && i > 0; --i)
        installed = kit_install(&c->playback, filters[i - 1], nullptr, nullptr);
    if (installed != 0) {
        // No device: the record stays the caller's, so its end procedure must not run.
        c->procs.end = nullptr;
        kit_remove(chain, node);
        return nullptr;
    }
    return node;
}

const char* const kProcessNames[3][4] = {
    {"Red", "Green", "Blue", nullptr}, {"Gray", nullptr}, {"Cyan", "Magenta", "Yellow", "Black"}};

std::vector<std::string> process_colorants(int model) {
    const int index = model == KIT_MODEL_RGB ? 0 : model == KIT_MODEL_GRAY ? 1 : 2;
    std::vector<std::string> names;
    for (const char* n : kProcessNames[index]) {
        if (n != nullptr) names.emplace_back(n);
    }
    return names;
}

// The plates of the page in the layout of the last raster-format request, in
// separation order; they are the output device's separations too.
std::vector<const kit_nameobj*> page_colorants(const BandCanvas& c) {
    const kit_raster_layout& layout = c.layout;
    // A device may change the page's colour model for a pass (a gray contone
    // pass of a CMYK page): its process colorants are then the pass's.
    const int model = c.page.colour_model[0] != 0 ? c.page.colour_model[0] : c.job.colour_model;
    const bool job_colorants = model == c.job.colour_model && !c.job.colorants.empty();
    const std::vector<std::string> names =
        layout.separated ? (job_colorants ? c.job.colorants : process_colorants(model))
                         : process_colorants(layout.colour_model != 0 ? layout.colour_model : model);
    std::vector<const kit_nameobj*> colorants;
    for (const std::string& n : names) colorants.push_back(kit_name(n.c_str()));
    kit_set_device_separations(colorants.data(), int(colorants.size()));
    return colorants;
}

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
kit_band_rasters band_rasters(const BandCanvas& c, Sink& sink, kit_raster* raster, const kit_band& band, int x0) {
    const kit_raster_layout& layout = c.layout;
    kit_band_rasters r{};
    r.planes = &band;
    std::vector<kit_band_raster>& pairs = sink.pairs;
    pairs.clear();
    if (band.nplanes < 1) return r;
    if (layout.bits == 1 && c.contone_bands) {
        for (int p = 0; p < band.nplanes; ++p) {
            const kit_plane& plane = band.planes[p];
            kit_band_raster bits{plane.data + x0 / 8, plane.stride,       1,     x0, band.columns,
                                 band.first_line,     band.last_line + 1, {0, 0}};
            kit_band_raster contone = bits;
            size_t stride = 0;
            if (g_engine->contone_plane(raster, &plane, &contone.data, &stride) != 0) continue;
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
int render_band(BandCanvas& c, BandWorker& w, BandBuffer& buffer, int x0) {
    kit_band& band = buffer.band;
    Sink& sink = *w.sink;
    int rc = g_engine->begin_band(w.raster, &band);
    // What a contone filter leaves unscreened in its area of a 1-bit plane is no ink.
    if (rc == 0 && c.contone_bands && c.layout.bits == 1) {
        for (int p = 0; p < band.nplanes; ++p) std::memset(band.planes[p].data, 0, band.planes[p].bytes);
    }
    const kit_box box = {double(x0), double(band.first_line), double(band.columns), double(band.last_line + 1)};
    // Every playback starts on an erased page for the playback chain's devices.
    sink.path = nullptr;
    sink.image = nullptr;
    sink.contone_mode = false;
    sink.image_painted = false;
    sink.rasters = band_rasters(c, sink, w.raster, band, x0);
    sink.in_band = rc == 0;
    if (rc == 0) rc = kit_call(&device_procs::page, w.chain);
    if (rc == 0) rc = kit_dlist_play(c.list, w.chain, &box, w.reader);
    sink.in_band = false;
    sink.ClearClips();
    const int end = g_engine->end_band(w.raster);
    if (rc == 0) rc = end;
    if (rc == 0 && c.job.negative) invert(band);
    return rc;
}

// A band of a pass: the separation it renders (a pass of its own under
// by-separation rendering) and its lines.
struct BandSlot {
    int separation;
    int first, count;
};

// How many threads render the pass's bands. Bands go to several threads only
// with the raster engine (a stand-in's calls stay on one thread) and when every
// playback filter says it can play several bands at once. Each reads the display
// list's spilled blocks through a reader of its own.
int band_threads(const BandCanvas& c, size_t bands) {
    if (c.workers <= 1 || bands <= 1 || g_engine != &kRasterEngine) return 1;
    for (const device_procs* filter : c.filters) {
        if ((filter->flags & KIT_DEV_CONCURRENT) == 0) return 1;
    }
    return int(std::min(size_t(c.workers), bands));
}

// Makes renderer `index` of a pass of `count` ready for the page: its engine
// set up for the pass (made afresh where the engine cannot be set up again),
// and on a thread of the pool its chain, reader and graphics state. The loop's
// own renderer (count 1) plays back through the device's chain.
int ready_worker(BandCanvas& c, BandWorker& w, int index, int count, const kit_raster_setup& page_setup) {
    const std::atomic<bool>* stop = count > 1 ? c.pool->StopFlag(index) : nullptr;
    kit_raster_setup setup = page_setup;
    setup.stop = stop;
    if (w.raster != nullptr &&
        (w.engine != g_engine || g_engine->reset == nullptr || g_engine->reset(w.raster, &setup) != 0)) {
        w.engine->destroy(w.raster);
        w.raster = nullptr;
    }
    if (w.raster == nullptr) {
        int error = 0;
        w.raster = g_engine->create(&setup, &error);
        if (w.raster == nullptr) return error != 0 ? error : KIT_E_VMerror;
        w.engine = g_engine;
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
    w.own_sink.raster = w.raster;
    w.own_sink.stopping = stop;
    w.gs = *kit_current_gstate();
    if (w.own_chain.top == nullptr) {
        int rc = kit_install(&w.own_chain, &kSinkProcs, &w.own_sink, nullptr);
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
    if (c.buffer_block.size() < needed) c.buffer_block.Reset(needed);
    for (int i = 1; i < count; ++i) buffers[size_t(i)].memory = c.buffer_block.data() + size_t(i - 1) * stride;
    return 0;
}

// The renderers of a pass on `count` threads (one: the loop's own) and its
// `buffers` band memories, made ready.
int ready_workers(BandCanvas& c, const kit_raster_setup& setup, size_t band_bytes, int count, int buffers,
                  std::vector<BandWorker*>& workers, std::vector<BandBuffer>& memories) {
    if (count > 1 && !c.pool) c.pool = std::make_unique<BandWorkers>(c.workers, c.buffers);
    std::vector<std::unique_ptr<BandWorker>>& own = c.renderers;
    if (count == 1 && !c.solo) c.solo = std::make_unique<BandWorker>();
    while (count > 1 && own.size() < size_t(count)) own.push_back(std::make_unique<BandWorker>());
    for (int i = 0; i < count; ++i) {
        BandWorker& w = count == 1 ? *c.solo : *own[size_t(i)];
        workers.push_back(&w);
        if (const int rc = ready_worker(c, w, i, count, setup); rc != 0) return rc;
    }
    return ready_buffers(c, memories, buffers, band_bytes);
}

int render_pass(BandCanvas& c, kit_device* device, kit_band_proc proc, bool* again) {
    *again = false;
    const kit_raster_layout layout = c.layout;
    const int x0 = c.page.clip[0], x1 = c.page.clip[1], y0 = c.page.clip[2], y1 = c.page.clip[3];
    if (x0 < 0 || x1 <= x0 || y1 <= y0 || y0 < 0) return KIT_E_rangecheck;
    // The engine paints from device column 0; a pass that starts further right
    // gets its columns of the band from x0 on, which on 1-bit planes must start
    // on a word.
    if (layout.bits == 1 && x0 % 64 != 0) return KIT_E_rangecheck;
    const int columns = x1, lines = y1 - y0;
    const double xres = c.page.xres > 0 ? c.page.xres : c.geometry.xres;
    const double yres = c.page.yres > 0 ? c.page.yres : c.geometry.yres;

    const int model = c.page.colour_model[0] != 0 ? c.page.colour_model[0] : c.job.colour_model;
    const std::vector<const kit_nameobj*> colorants = page_colorants(c);
    const int nplanes = layout.separated ? int(colorants.size()) : 1;
    if (nplanes == 0) return KIT_E_rangecheck;

    // Under qvras the device takes all separations of a band in one call; else
    // the kit renders the separations one after another, each a pass over the
    // page that its plate's last band ends.
    const bool by_separation = layout.separated && (c.page.flags & KIT_PD_ALL_SEPARATIONS) == 0;
    const int passes = by_separation ? nplanes : 1;
    const int band_planes = by_separation ? 1 : nplanes;
    const size_t stride = plane_stride(layout, columns);

    kit_raster_setup setup{};
    setup.colour_model = layout.separated ? model : layout.colour_model;
    setup.ncolorants = int(colorants.size());
    setup.colorants = colorants.data();
    setup.bits = layout.bits;
    setup.composite = !layout.separated;
    setup.samples = layout.samples;
    setup.columns = columns;
    setup.xres = xres;
    setup.yres = yres;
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
    setup.contone_planes = c.contone_bands || kit_dlist_blends(c.list) != 0;
    setup.images = kit_dlist_images(c.list);
    // The band memory holds the planes of a band as the device gets them, what
    // the engine paints them with and what it keeps for the page, so the band
    // count follows the page's pixels and a worker's memory stays within the
    // band size. What the engine keeps for its page beside its bands is the
    // colours of images' samples: a page without images keeps nothing, and its
    // bands take that share too (the tigers page's 44 lines became 71, an
    // eighth less processor time). A stand-in engine keeps nothing.
    setup.outline_bytes = g_engine == &kRasterEngine ? kit_band_outline_bytes(c.spec) : 0;
    const size_t kept = setup.images != 0 ? setup.outline_bytes : 0;
    const size_t engine_bytes = g_engine->line_bytes != nullptr ? g_engine->line_bytes(&setup, band_planes) : 0;
    const size_t page_bytes = g_engine->page_bytes != nullptr ? g_engine->page_bytes(&setup, band_planes) : 0;
    int band_lines = kit_band_lines(c.spec, stride * size_t(band_planes) + engine_bytes, lines, kept + page_bytes);
    if (c.page.granularity > 1 && band_lines > c.page.granularity) band_lines -= band_lines % c.page.granularity;
    // The bands of the pass in page order, separation after separation.
    std::vector<BandSlot> slots;
    for (int separation = 0; separation < passes; ++separation) {
        for (int first = y0; first < y1; first += band_lines)
            slots.push_back({separation, first, std::min(band_lines, y1 - first)});
    }
    const size_t plane_bytes = stride * size_t(band_lines);
    std::vector<BandWorker*> workers;
    std::vector<BandBuffer> buffers;
    // The band a buffer holds, in its memory.
    const auto place = [&](BandBuffer& b, const BandSlot& slot) {
        b.planes.resize(size_t(band_planes));
        for (int p = 0; p < band_planes; ++p) {
            const int plane = by_separation ? slot.separation : p;
            b.planes[size_t(p)] = {b.memory + size_t(p) * plane_bytes, int(stride), stride * size_t(slot.count),
                                   layout.separated ? plane + 1 : 0};
        }
        kit_band& band = b.band;
        band = kit_band{};
        band.first_line = slot.first;
        band.last_line = slot.first + slot.count - 1;
        band.page_first = y0;
        band.page_last = y1 - 1;
        band.columns = columns;
        band.nplanes = band_planes;
        band.planes = b.planes.data();
        band.separation = by_separation ? slot.separation : -1;
        band.last_band = slot.first + slot.count >= y1;
        band.pass_box = {double(x0), double(y0), double(x1), double(y1)};
    };
    // One renderer renders on this thread, through a pool without threads.
    BandWorkers inline_pool(1, 1);
    BandWorkers* pool = &inline_pool;
    // Out of memory while painting fails the page where the engines and the
    // playback chains are still released.
    const auto render = [&](int worker, size_t k) {
        BandWorker& w = *workers[size_t(worker)];
        if (workers.size() > 1) {
            if (const int bound = kit_bind_thread_gstate(&w.gs); bound != 0) return bound;
        }
        BandBuffer& b = buffers[pool->MemoryOf(k)];
        place(b, slots[k]);
        return render_band(c, w, b, x0);
    };
    // Bands are rendered ahead on the workers' threads and handed to the band
    // procedure here, in page order. When the loop stops early (an error, the
    // host's abort, another pass) the workers end the bands they paint at once.
    const int threads = band_threads(c, slots.size());
    const int memories = threads > 1 ? int(std::min(size_t(c.buffers), slots.size())) : 1;
    // The list's blocks are all written out before anyone reads them.
    int rc = kit_dlist_store_seal(kit_dlist_blocks(c.list));
    if (rc == 0) {
        rc = kit_guarded([&] {
            return ready_workers(c, setup, plane_bytes * size_t(band_planes), threads, memories, workers, buffers);
        });
    }
    if (threads > 1) pool = c.pool.get();
    if (rc == 0) pool->Begin(slots.size(), render, threads);
    // The host is asked while the loop waits for a band too: its abort need not wait for it.
    const auto waiting = [] {
        kit_poll10();
        return kit_interrupt_pending() != 0 ? int(KIT_E_interrupt) : 0;
    };
    int done_separation = -1;
    for (size_t k = 0; rc == 0 && k < slots.size() && !*again; ++k) {
        const bool wanted = slots[k].separation != done_separation;
        rc = pool->Take(k, waiting);
        // The band's error, or the host's abort while the loop waited: then
        // the band may still be being rendered, and its buffer is not read.
        if (rc != 0) break;
        if (!wanted) {
            pool->Release(k);
            continue;
        }
        const BandBuffer& b = buffers[pool->MemoryOf(k)];
        const bool last_band = b.band.last_band;

        // The band procedure gets the pass's columns, from x0 on.
        kit_band view = b.band;
        std::vector<kit_plane> view_planes(b.planes.begin(), b.planes.end());
        const size_t skip = layout.bits == 1 ? size_t(x0) * size_t(layout.samples) / 8
                                             : size_t(x0) * size_t(layout.separated ? 1 : layout.samples);
        for (kit_plane& p : view_planes) {
            p.data += skip;
            p.bytes -= skip;
        }
        view.columns = x1 - x0;
        view.planes = view_planes.data();

        kit_band_context context{};
        context.device = device;
        context.page = &c.page;
        context.band = &view;
        context.colour_model = setup.colour_model;
        context.xres = xres;
        context.yres = yres;
        context.ncolorants = int(colorants.size());
        context.colorants = colorants.data();

        int status = KIT_BAND_RENDER;
        // A procedure that keeps asking for the same band again is a fault.
        for (int renders = 0; rc == 0 && status == KIT_BAND_RENDER; ++renders) {
            if (renders > 8) {
                rc = KIT_E_limitcheck;
                break;
            }
            // The band is rendered again into its memory, which stays the band's.
            if (renders > 0) rc = pool->Again(k, waiting);
            if (rc != 0) break;
            context.consumed = 0;
            context.page_done = 0;
            rc = kit_guarded([&] {
                status = proc(&context);
                return 0;
            });
            // The host is asked after every band; its abort stops the page here.
            kit_poll10();
            if (kit_interrupt_pending() != 0) rc = KIT_E_interrupt;
        }
        pool->Release(k);
        // Another pass is asked for when this one is over: at its last band.
        if (rc == 0 && status == KIT_BAND_NEW_PASS && last_band) *again = true;
        else if (rc == 0 && status != KIT_BAND_CONTINUE && status != KIT_BAND_PAGE_DONE) rc = status;
        if (context.page_done != 0 && rc == 0 && !*again) {
            // The rest of this separation is not wanted.
            done_separation = slots[k].separation;
            size_t end = k + 1;
            while (end < slots.size() && slots[end].separation == done_separation) ++end;
            pool->Skip(k + 1, end);
        }
    }
    pool->Finish();
    c.sink.raster = nullptr;
    c.sink.path = nullptr;
    // Out of memory, the memory the renderers keep for the next page is given back.
    if (rc == KIT_E_VMerror) {
        c.solo.reset();
        c.renderers.clear();
    }
    return rc;
}

int loop(kit_device* device, kit_band_proc proc) {
    if (g_canvas == nullptr || device != g_canvas->node || proc == nullptr) return KIT_E_undefined;
    BandCanvas& c = *g_canvas;
    if (c.geometry.columns <= 0 || c.geometry.lines <= 0) return KIT_E_rangecheck;
    bool again = true;
    int rc = 0;
    c.rendering = true;
    // Each pass plays the whole recorded page again; a device that never stops asking is a fault.
    for (int pass = 0; rc == 0 && again; ++pass) {
        if (pass > 8) {
            rc = KIT_E_limitcheck;
            break;
        }
        rc = render_pass(c, device, proc, &again);
    }
    // The band procedure may have ended the device with its page.
    if (g_canvas == &c) c.rendering = false;
    return rc;
}

// The colour the kit erases the page with: no ink on any plate.
kit_colour erase_colour() {
    kit_colour colour{};
    colour.space = KIT_CS_GRAY;
    colour.gray = 0xFFFF;
    colour.rgb[0] = colour.rgb[1] = colour.rgb[2] = 0xFFFF;
    colour.cmyk[0] = colour.cmyk[1] = colour.cmyk[2] = colour.cmyk[3] = 0xFFFF;
    colour.erase = 1;
    return colour;
}

int erase() {
    kit_chain* chain = kit_current_chain();
    if (g_canvas == nullptr || chain == nullptr) return KIT_E_undefined;
    int rc = kit_call(&device_procs::page, chain);
    if (rc != 0) return rc;
    const kit_page_geometry& g = g_canvas->geometry;
    const kit_box page = {0, 0, double(g.columns), double(g.lines)};
    kit_path* path = kit_path_rect(&page);
    if (path == nullptr) return KIT_E_VMerror;
    kit_gstate* gs = kit_current_gstate();
    const kit_gstate saved = *gs;
    gs->colour = erase_colour();
    gs->paint.flags &= ~uint32_t(KIT_PAINT_OVERPRINT_FILL | KIT_PAINT_OVERPRINT_STROKE | KIT_PAINT_OPM);
    rc = kit_call(&device_procs::color, chain, 0);
    if (rc == 0) rc = kit_call(&device_procs::path, chain, path, 0);
    if (rc == 0) rc = kit_call(&device_procs::fill, chain, 0);
    *gs = saved;
    kit_destroy(&path->header);
    return rc;
}

const kit_band_services kServices = {create, loop, erase};

constexpr size_t kDefaultBandBytes = 8u << 20;
constexpr int kMaxBandWorkers = 64;

// Mirroring and quarter turns act on the page in its default user space, so
// device space keeps its origin at the top-left corner of the turned page: the
// page is mirrored left to right first, then turned counter-clockwise as it
// lies (Orientation 1: its top edge goes to the left).
kit_matrix page_matrix(const kit_job_page& job, double width_pt, double height_pt, double sx, double sy) {
    // User space (y up) to a page of the job's size with y down, in points.
    kit_matrix m = {1, 0, 0, -1, 0, height_pt};
    double w = width_pt, h = height_pt;
    if (job.mirror) m = {-m.a, m.b, -m.c, m.d, w - m.tx, m.ty};
    for (int turn = 0; turn < (job.orientation & 3); ++turn) {
        // A quarter turn counter-clockwise: (x, y) -> (y, w - x) in y-down page space.
        m = {m.b, -m.a, m.d, -m.c, m.ty, w - m.tx};
        std::swap(w, h);
    }
    return {m.a * sx, m.b * sy, m.c * sx, m.d * sy, m.tx * sx, m.ty * sy};
}

// A root's folder with a closing '/'; empty when the root is unknown or not set.
std::string root_folder(const std::string& name) {
    const kit_root* root = kit_find_root(name.c_str());
    if (root == nullptr || root->path == nullptr || *root->path == '\0') return {};
    std::string folder = root->path;
    if (folder.back() != '/') folder += '/';
    return folder;
}

int pixels(double points, double resolution) { return int(std::ceil(points * resolution / 72.0 - 1e-6)); }

// A size of the band description; unset, the default band size.
size_t or_default(int size) { return size > 0 ? size_t(size) : kDefaultBandBytes; }

// A band renderer's band memory.
size_t band_memory(const kit_bandspec& spec) { return or_default(spec.size_mode == 1 ? spec.size1 : spec.size2); }

}  // namespace

int kit_band_lines(const kit_bandspec& spec, size_t line_bytes, int page_lines, size_t reserved) {
    const size_t memory = band_memory(spec);
    const size_t band_bytes = memory - std::min(reserved, memory);
    const size_t lines = line_bytes > 0 ? band_bytes / line_bytes : size_t(page_lines);
    return int(std::clamp<size_t>(lines, 1, size_t(std::max(page_lines, 1))));
}

size_t kit_band_outline_bytes(const kit_bandspec& spec) { return band_memory(spec) / 4; }

size_t kit_band_store_limit(const kit_bandspec& spec, int memories) {
    if (spec.size_mode == 1) return or_default(spec.size2);
    const size_t bands = band_memory(spec) * size_t(std::max(memories, 1));
    const size_t total = spec.size1 > 0 ? size_t(spec.size1) : bands;
    return total > bands ? total - bands : 0;
}

namespace {

// How many band memories of the band size a total size holds beside the display
// list: as many as asked for keep one band's worth for it at least; one per
// core keeps half the total for it, so that a page's list does not spill for
// want of room on a machine of many cores. No total: no bound.
long long band_room(const kit_bandspec& spec) {
    if (spec.size_mode != 0 || spec.size1 <= 0) return LLONG_MAX;
    const auto band = static_cast<long long>(band_memory(spec));
    return spec.workers > 0 ? spec.size1 / band - 1 : spec.size1 / 2 / band;
}

}  // namespace

int kit_band_workers(const kit_bandspec& spec) {
    int workers = spec.workers > 0 ? spec.workers : int(std::thread::hardware_concurrency());
    workers = std::clamp(workers, 1, kMaxBandWorkers);
    // Beside a total size every worker's band memory comes out of the total.
    return int(std::clamp<long long>(band_room(spec), 1, workers));
}

int kit_band_buffers(const kit_bandspec& spec, int workers) {
    if (workers <= 1) return 1;
    const int more = std::max(2, workers / 4);
    return int(std::clamp<long long>(band_room(spec), workers, workers + more));
}

std::string kit_band_spill_name(const char* temp) {
    std::string temp_folder = root_folder("%temp%");
    if (temp_folder.empty()) temp_folder = "/tmp/";
    if (temp == nullptr || *temp == '\0') return temp_folder + "kelvdlXXXXXX";
    const char* end = *temp == '%' ? std::strchr(temp + 1, '%') : nullptr;
    if (end == nullptr) return temp;
    const std::string folder = root_folder(std::string(temp, end + 1));
    return (folder.empty() ? temp_folder : folder) + (end + 1);
}

void kit_band_device_register() { kit_set_band_services(&kServices); }

void kit_band_set_engine(const kit_band_engine* engine) { g_engine = engine != nullptr ? engine : &kRasterEngine; }

bool kit_band_device_current() {
    kit_chain* chain = kit_current_chain();
    if (g_canvas == nullptr || chain == nullptr) return false;
    for (kit_device* d = chain->top; d != nullptr; d = d->next) {
        if (d == g_canvas->node) return true;
    }
    return false;
}

int kit_band_page_begin(const kit_job_page& job, kit_page_geometry* geometry) {
    if (!kit_band_device_current()) return KIT_E_undefined;
    BandCanvas& c = *g_canvas;
    // The list holds what came down the chain since the last page was out (the
    // page's comments and messages); it is emptied when the page is out.
    set_path(c.current_path, nullptr);
    c.job = job;
    c.contone_bands = false;
    // The layout stays the one the device last asked for: a whole-page device
    // asks once, when it is opened.
    kit_page_device* record = c.procs.pageparams != nullptr ? c.procs.pageparams(c.node) : nullptr;
    if (record == nullptr) return KIT_E_VMerror;
    c.page = *record;
    kit_free(record);

    // Roll media takes the job's page size at the device's resolution; cut media
    // keeps its own size and resolution.
    const bool roll = (c.page.flags & KIT_PD_ROLL) != 0;
    // A device that gives its resolution only in one of the two records (the
    // whole-page device gives it with its media) renders at that one.
    double xres = roll ? c.page.xres : c.page.media.xres;
    double yres = roll ? c.page.yres : c.page.media.yres;
    if (xres <= 0) xres = roll ? c.page.media.xres : c.page.xres;
    if (yres <= 0) yres = roll ? c.page.media.yres : c.page.yres;
    if (xres <= 0) xres = job.xres > 0 ? job.xres : 72.0;
    if (yres <= 0) yres = job.yres > 0 ? job.yres : xres;
    double width = roll || c.page.media.width_pt <= 0 ? job.width_pt : c.page.media.width_pt;
    double height = roll || c.page.media.height_pt <= 0 ? job.height_pt : c.page.media.height_pt;
    if (width <= 0 || height <= 0) return KIT_E_rangecheck;
    c.page.media.width_pt = width;
    c.page.media.height_pt = height;
    if (job.orientation & 1) std::swap(width, height);
    // A page of more pixels a side than a line number holds (a PDF's media box
    // may say anything) is refused.
    if (!(width * xres / 72.0 < INT_MAX && height * yres / 72.0 < INT_MAX)) return KIT_E_limitcheck;
    kit_page_geometry g;
    g.xres = xres;
    g.yres = yres;
    g.columns = pixels(width, xres);
    g.lines = pixels(height, yres);
    g.user_to_device = page_matrix(job, c.page.media.width_pt, c.page.media.height_pt, xres / 72.0, yres / 72.0);
    c.geometry = g;
    c.page.xres = xres;
    c.page.yres = yres;
    c.page.colour_model[0] = uint8_t(job.colour_model);
    c.page.clip[0] = 0;
    c.page.clip[1] = g.columns;
    c.page.clip[2] = 0;
    c.page.clip[3] = g.lines;
    c.page.priv = c.node->priv;
    if (geometry != nullptr) *geometry = g;
    page_colorants(c);  // the filters that record the page ask about them
    return erase();
}

kit_raster_layout kit_band_device_layout() {
    return g_canvas != nullptr ? g_canvas->layout : kit_raster_layout{1, 1, 1, 0};
}

int kit_band_page_end() {
    if (!kit_band_device_current()) return KIT_E_undefined;
    BandCanvas& c = *g_canvas;
    // Filters that hold objects back give them up before the page is rendered.
    int rc = kit_send_message(KIT_MSG_RELEASE, nullptr, 0);
    set_path(c.current_path, nullptr);
    if (rc == 0 && c.procs.output != nullptr) rc = c.procs.output(c.node, &c.page);
    if (g_canvas != nullptr) g_canvas->contone_bands = false;
    // The page is out (or failed): every device of both chains hears that it ended.
    const int ended = kit_send_message(KIT_MSG_END_PAGE, nullptr, 0);
    if (g_canvas != nullptr) kit_dlist_clear(g_canvas->list);
    return rc != 0 ? rc : ended;
}
