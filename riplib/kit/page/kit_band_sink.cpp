#include "riplib/kit/page/kit_band_sink.h"

#include <cstring>

#include "riplib/kit/api/kit_interpreter.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/api/kit_region.h"
#include "riplib/kit/dlist/kit_dlist.h"
#include "riplib/kit/page/kit_band_engine.h"

namespace {

const kit_band_engine* engine() { return kit_band_engine_in_use(); }

int sink_path(kit_device* d, kit_path* path, int) {
    auto* s = static_cast<BandSink*>(d->priv);
    s->path = path;
    return s->Stopping() ? KIT_E_interrupt : 0;
}
// The kit's erase of the page is the band's erase, which the engine has done.
int sink_fill(kit_device* d, int rule) {
    auto* s = static_cast<BandSink*>(d->priv);
    const kit_gstate* gs = kit_current_gstate();
    return s->path != nullptr && !gs->colour.erase ? engine()->fill(s->raster, s->path, rule, gs) : 0;
}
int sink_text(kit_device* d, kit_text* text, int argument) {
    auto* s = static_cast<BandSink*>(d->priv);
    if (argument != KIT_TEXT_WITH_OUTLINE || text == nullptr) return 0;
    const kit_path* outline = reinterpret_cast<kit_text_paint*>(text)->outline;
    if (outline == nullptr) return 0;
    if (engine()->glyph != nullptr) return engine()->glyph(s->raster, outline, {0, 0}, kit_current_gstate());
    return engine()->fill(s->raster, outline, 0, kit_current_gstate());
}
int sink_stroke(kit_device* d, kit_stroke_params* stroke) {
    auto* s = static_cast<BandSink*>(d->priv);
    return s->path != nullptr ? engine()->stroke(s->raster, s->path, stroke, kit_current_gstate()) : 0;
}
int sink_clip(kit_device* d, int kind) {
    auto* s = static_cast<BandSink*>(d->priv);
    switch (kind) {
    case KIT_CLIP_POP:
        if (!s->clips.empty()) {
            kit_destroy(&s->clips.back().first->header);
            s->clips.pop_back();
        }
        return engine()->clip_pop(s->raster);
    case KIT_CLIP_BAND: {
        const kit_box box = kit_path_box(s->path);
        return engine()->band_clip(s->raster, s->path != nullptr ? &box : nullptr);
    }
    default: {
        if (s->path == nullptr) return 0;
        const int rc = engine()->clip_push(s->raster, s->path, kind);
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
    auto* s = static_cast<BandSink*>(d->priv);
    if (s->Stopping()) return KIT_E_interrupt;
    return engine()->shading != nullptr ? engine()->shading(s->raster, shading, kit_current_gstate()) : 0;
}

int sink_preimage(kit_device* d, kit_image* image) {
    auto* s = static_cast<BandSink*>(d->priv);
    if (s->Stopping()) return KIT_E_interrupt;
    s->image = image;
    return engine()->image_begin != nullptr ? engine()->image_begin(s->raster, image, kit_current_gstate()) : 0;
}
// In contone mode the filter screens the image at its end, before the end
// reaches the painter: the image is painted when its last row is in. Rows
// carry their own width, so a record whose width a filter changed for contone
// mode (colors-fill multiplies it by 4) paints as well.
int sink_image(kit_device* d, kit_image*, kit_image_row* row) {
    auto* s = static_cast<BandSink*>(d->priv);
    if (engine()->image_row == nullptr) return 0;
    if (s->Stopping()) return KIT_E_interrupt;
    int rc = engine()->image_row(s->raster, row);
    if (rc == 0 && s->contone_mode && s->image != nullptr && row != nullptr &&
        int64_t(row->y) + row->nrows >= s->image->height && engine()->image_end != nullptr) {
        rc = engine()->image_end(s->raster);
        s->image_painted = true;
    }
    return rc;
}

// The filter's bits in the image's area (its clip within the band and its
// outline, as the clip query gave them) are what the plates keep there.
int keep_screened_image(BandSink& s) {
    if (s.image == nullptr || s.image->outline == nullptr || engine()->clip_region == nullptr ||
        engine()->path_region == nullptr)
        return 0;
    kit_shape* clip = engine()->clip_region(s.raster);
    kit_shape* outline = engine()->path_region(s.raster, s.image->outline, 0);
    kit_shape* area = clip != nullptr && outline != nullptr ? kit_region_intersect(clip, outline) : nullptr;
    const int rc = area != nullptr ? engine()->keep_screened(s.raster, area) : KIT_E_VMerror;
    for (kit_shape* shape : {clip, outline, area}) {
        if (shape != nullptr) kit_destroy(&shape->header);
    }
    return rc;
}

int sink_postimage(kit_device* d, kit_image*) {
    auto* s = static_cast<BandSink*>(d->priv);
    int rc = s->image_painted && s->in_band ? keep_screened_image(*s) : 0;
    s->image = nullptr;
    s->image_painted = false;
    const int end = engine()->image_end != nullptr ? engine()->image_end(s->raster) : 0;
    return rc != 0 ? rc : end;
}

// The clip query of a playback filter: the clip in force and the outline of the
// image being drawn (else of the current path) as regions of the band.
int answer_clip(BandSink& s, void* data, int length) {
    if (data == nullptr || length < int(sizeof(kit_clip_reply))) return KIT_E_rangecheck;
    kit_clip_reply reply{};
    reply.box = {1, 1, 0, 0};
    if (!s.clips.empty()) {
        reply.path = s.clips.back().first;
        reply.rule = s.clips.back().second;
    }
    if (s.in_band && engine()->clip_region != nullptr) {
        reply.clip = engine()->clip_region(s.raster);
        if (reply.clip == nullptr) return KIT_E_VMerror;
        reply.box = reply.clip->bbox;
        const kit_path* outline = s.image != nullptr ? s.image->outline : s.path;
        if (outline != nullptr && engine()->path_region != nullptr) {
            // An image's area is the pixels it paints: those whose centres it covers.
            reply.outline = engine()->path_region(s.raster, outline, s.image != nullptr ? KIT_REGION_PIXEL_CENTRES : 0);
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
    auto* s = static_cast<BandSink*>(d->priv);
    if (number == KIT_MSG_GROUP) {
        if (engine()->group == nullptr || data == nullptr || length < int(sizeof(kit_group))) return 0;
        return engine()->group(s->raster, static_cast<const kit_group*>(data), kit_current_gstate());
    }
    if (s->page == nullptr) return 0;
    switch (number) {
    case KIT_MSG_PAGE_DEVICE:
        return kit_band_answer_page_device(s->page->node->priv, s->in_band ? &s->rasters : nullptr, data, length);
    case KIT_MSG_CLIP: return answer_clip(*s, data, length);
    case KIT_MSG_CONTONE_MODE: {
        const int mode = kit_band_contone_mode(data, length);
        if (mode == 0 || (mode == 2 && (!s->page->contone_bands || !s->in_band))) return KIT_E_rangecheck;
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

}  // namespace

const device_procs kit_band_sink_procs = make_sink_procs();

void BandSink::ClearClips() {
    for (auto& [clip, rule] : clips) kit_destroy(&clip->header);
    clips.clear();
}

int kit_band_answer_page_device(void* record, const kit_band_rasters* bands, void* data, int length) {
    if (data == nullptr || length < int(sizeof(void*))) return KIT_E_rangecheck;
    std::memcpy(data, &record, sizeof record);
    if (length >= int(sizeof(kit_page_device_reply))) {
        auto* reply = static_cast<kit_page_device_reply*>(data);
        reply->bands = bands;
    }
    return 0;
}

int kit_band_contone_mode(const void* data, int length) {
    if (data == nullptr || length < int(sizeof(uint16_t))) return 0;
    uint16_t mode;
    std::memcpy(&mode, data, sizeof mode);
    return mode == 1 || mode == 2 ? mode : 0;
}
