#include "riplib/kit/page/kit_band_record.h"

#include <algorithm>
#include <cstring>

#include "riplib/kit/api/kit_interpreter.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/dlist/kit_dlist.h"
#include "riplib/kit/page/kit_band_engine.h"
#include "riplib/kit/page/kit_band_state.h"

namespace {

int record_init(kit_device* device) {
    return g_band_canvas->procs.init != nullptr ? g_band_canvas->procs.init(device) : 0;
}

int record_fini(kit_device* device) {
    BandCanvas* c = g_band_canvas;
    // A page still in flight is not wanted any more: its workers stop first.
    if (c->flight) kit_band_pass_stop(*c->flight);
    c->flight.reset();
    kit_remove_all(&c->playback);
    const int rc = c->procs.end != nullptr ? c->procs.end(device) : 0;
    c->SetCurrentPath(nullptr);
    kit_dlist_free(c->list);
    kit_dlist_free(c->spare_list);
    delete c;
    g_band_canvas = nullptr;
    return rc;
}

int record_path(kit_device*, kit_path* path, int argument) {
    g_band_canvas->SetCurrentPath(path);
    return kit_dlist_path(g_band_canvas->list, path, argument, kit_current_gstate());
}

int record_shape(kit_device*, kit_shape* shape) {
    return kit_dlist_shape(g_band_canvas->list, shape, kit_current_gstate());
}
int record_colour(kit_device*, int reason) {
    return kit_dlist_colour(g_band_canvas->list, reason, kit_current_gstate());
}
int record_setpattern(kit_device*, kit_pattern* pattern) {
    return kit_dlist_setpattern(g_band_canvas->list, pattern, kit_current_gstate());
}
int record_setfont(kit_device*, int reason) {
    return kit_dlist_setfont(g_band_canvas->list, reason, kit_current_gstate());
}
int record_glyphs(kit_device*, kit_glyphs* glyphs) {
    return kit_dlist_glyphs(g_band_canvas->list, glyphs, kit_current_gstate());
}
template <int Slot>
int record_extra(kit_device*, intptr_t argument) {
    return kit_dlist_extra(g_band_canvas->list, Slot, argument, kit_current_gstate());
}

// The list is emptied when a page is out, so what a page's erase finds in it
// (the comments and messages sent ahead of the page) belongs to the page. The
// playback chain's devices get their page call at the start of every playback,
// and with every erase of the page (a device's reset at the end of a page too).
int record_page(kit_device*) { return kit_call(&device_procs::page, &g_band_canvas->playback); }

int record_fill(kit_device*, int rule) {
    return kit_dlist_fill(g_band_canvas->list, g_band_canvas->current_path, rule, kit_current_gstate());
}

int record_stroke(kit_device*, kit_stroke_params* stroke) {
    return kit_dlist_stroke(g_band_canvas->list, g_band_canvas->current_path, stroke, kit_current_gstate());
}

int record_shading(kit_device*, kit_shading* shading) {
    return kit_dlist_shading(g_band_canvas->list, shading, kit_current_gstate());
}

int record_clip(kit_device*, int kind) {
    switch (kind) {
    case KIT_CLIP_NONZERO:
    case KIT_CLIP_EVENODD: return kit_dlist_clip_push(g_band_canvas->list, g_band_canvas->current_path, kind);
    case KIT_CLIP_POP: kit_dlist_clip_pop(g_band_canvas->list); return 0;
    case KIT_CLIP_BAND: return 0;  // the band clip belongs to playback
    default: return kit_dlist_clip_other(g_band_canvas->list, kind, kit_current_gstate());
    }
}

int record_text(kit_device*, kit_text* text, int argument) {
    return kit_dlist_text(g_band_canvas->list, text, argument, kit_current_gstate());
}

// An image goes into the list as the recording chain left it: the set-up record,
// then every row in order, then its end. A set-up that a filter above answered
// with KIT_REPLY_HANDLED never reaches this node.
int record_preimage(kit_device*, kit_image* image) {
    return kit_dlist_image_begin(g_band_canvas->list, image, kit_current_gstate());
}
int record_image(kit_device*, kit_image*, kit_image_row* row) { return kit_dlist_image_row(g_band_canvas->list, row); }
int record_postimage(kit_device*, kit_image*) { return kit_dlist_image_end(g_band_canvas->list); }

// The output device asks for contone bands before its band loop: only 1-bit
// planes of one colorant each have them, and only an engine that offers them.
int answer_contone_bands(BandCanvas& c, const void* data, int length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes == nullptr || length < 2 || bytes[0] != 1 || bytes[1] != 2) return KIT_E_rangecheck;
    const kit_band_engine* engine = kit_band_engine_in_use();
    if (c.layout.bits != 1 || !c.layout.separated || engine->contone_plane == nullptr ||
        engine->keep_screened == nullptr)
        return KIT_E_rangecheck;
    c.sink_page.contone_bands = true;
    return 0;
}

int record_user(kit_device* device, uint32_t number, void* data, int length) {
    switch (number) {
    case KIT_MSG_CONTONE_BANDS: return answer_contone_bands(*g_band_canvas, data, length);
    // There is no band while the page is recorded: contone mode belongs to playback.
    case KIT_MSG_CONTONE_MODE: return kit_band_contone_mode(data, length) == 1 ? 0 : KIT_E_rangecheck;
    case KIT_MSG_RASTER_FORMAT: {
        if (data == nullptr || length < int(sizeof(uint32_t))) return KIT_E_rangecheck;
        uint32_t word;
        std::memcpy(&word, data, sizeof word);
        if (const int rc = kit_decode_raster_format(word, &g_band_canvas->layout); rc != 0) return rc;
        // The playback filters paint into that raster (a colour-management device
        // converts into its colour model): they hear the format too.
        return kit_call(&device_procs::user, &g_band_canvas->playback, number, data, length);
    }
    case KIT_MSG_PAGE_DEVICE: return kit_band_answer_page_device(device->priv, nullptr, data, length);
    case KIT_MSG_CLIP: {
        // While the page is recorded there is no band: the clip is known by its paths.
        if (data == nullptr || length < int(sizeof(kit_clip_reply))) return KIT_E_rangecheck;
        kit_clip_reply reply{};
        reply.path = kit_dlist_current_clip(g_band_canvas->list, &reply.rule, &reply.box);
        const kit_page_geometry& g = g_band_canvas->geometry;
        reply.box = {std::max(reply.box.x0, 0.0), std::max(reply.box.y0, 0.0),
                     std::min(reply.box.x1, double(g.columns)), std::min(reply.box.y1, double(g.lines))};
        std::memcpy(data, &reply, sizeof reply);
        return 0;
    }
    // The ends of the page and of the job reach the playback chain's devices too,
    // the job's also what the library made for its groups.
    case KIT_MSG_END_JOB:
        if (kit_group_conversion_provider != nullptr) kit_group_conversion_provider->end_job();
        return kit_call(&device_procs::user, &g_band_canvas->playback, number, data, length);
    case KIT_MSG_END_PAGE: return kit_call(&device_procs::user, &g_band_canvas->playback, number, data, length);
    // Pre-scaling is switched for the pass being played back, never as a part of
    // the page: recorded, an "off" sent before the page would be played back in
    // every band after the pass switched it on.
    case KIT_MSG_PRESCALE_ON:
    case KIT_MSG_PRESCALE_OFF: return kit_call(&device_procs::user, &g_band_canvas->playback, number, data, length);
    default:
        // What the device sends while its page renders (a pass switching a
        // playback filter on) is for the playback chain now, not a part of the page.
        if (g_band_canvas->rendering)
            return kit_call(&device_procs::user, &g_band_canvas->playback, number, data, length);
        return kit_dlist_message(g_band_canvas->list, number, data, length, kit_current_gstate());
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

}  // namespace

const device_procs kit_band_record_procs = make_record_procs();
