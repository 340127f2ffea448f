#include "riplib/kit/dlist/kit_dlist.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/dlist/kit_dlist_image.h"
#include "riplib/kit/dlist/kit_dlist_shading.h"

namespace {

// Painting objects, culled by band, and the calls that paint nothing themselves.
enum class Kind {
    Fill,
    Stroke,
    Shading,
    Image,
    Text,
    Path,
    Shape,
    Clip,
    ClipPush,
    ClipPop,
    Colour,
    Pattern,
    Font,
    Glyphs,
    Extra,
    Message
};

bool paints(Kind kind) { return kind <= Kind::Text; }

// What a call that is not a painting object carries beyond its arguments.
struct Payload {
    std::vector<uint8_t> bytes;        // message data, text bytes
    std::vector<uint32_t> codes;       // glyph codes
    std::vector<kit_point> positions;  // glyph positions
    kit_pattern pattern{};
    kit_text text{};
    kit_icc_profile profile{};  // a profile offer: its bytes are `bytes`
    bool is_profile = false;
};

// One clip of the clip tree: its path and the clip it was pushed on.
struct ClipNode {
    kit_path* path;
    int rule;
    int parent;  // -1: the band clip alone
    int depth;
};

struct Object {
    Kind kind;
    kit_path* path;             // fills, strokes, path calls, text outlines, clip pushes
    kit_stroke_params* stroke;  // strokes only
    int rule;                   // fill rule, clip kind, slot argument or reason, slot number of an extra
    int clip;                   // clip node, -1 for none
    kit_box box;
    kit_gstate gs;
    std::shared_ptr<const kitdlist::RecordedShading> shading;  // shadings only
    std::shared_ptr<kitdlist::RecordedImage> image;            // images only
    std::shared_ptr<const Payload> payload;                    // glyphs, text, patterns, messages
    kit_shape* shape = nullptr;                                // shape calls only
    intptr_t argument = 0;                                     // extra slots; message number
};

kit_box empty_box() { return {1, 1, 0, 0}; }
bool is_empty(const kit_box& b) { return b.x0 > b.x1 || b.y0 > b.y1; }

void include(kit_box& box, const kit_box& other) {
    if (is_empty(other)) return;
    if (is_empty(box)) {
        box = other;
        return;
    }
    box.x0 = std::min(box.x0, other.x0);
    box.y0 = std::min(box.y0, other.y0);
    box.x1 = std::max(box.x1, other.x1);
    box.y1 = std::max(box.y1, other.y1);
}

bool meets(const kit_box& a, const kit_box& b) {
    return !is_empty(a) && !is_empty(b) && a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// A stroke reaches half its width out (further at mitred joins and square caps),
// the width scaled by the larger axis of the CTM; a zero-width stroke one pixel.
kit_box stroke_box(const kit_path* path, const kit_stroke_params* stroke, const kit_matrix& ctm) {
    kit_box box = kit_path_box(path);
    if (is_empty(box)) return box;
    double reach = 1.0;
    if (stroke != nullptr) {
        const double scale = std::max(std::hypot(ctm.a, ctm.b), std::hypot(ctm.c, ctm.d));
        const double joins = stroke->join == 0 ? std::max(1.5, double(stroke->miter_limit)) : 1.5;
        reach += 0.5 * double(stroke->width) * scale * joins;
    }
    return {box.x0 - reach, box.y0 - reach, box.x1 + reach, box.y1 + reach};
}

}  // namespace

struct kit_dlist {
    std::vector<Object> objects;
    std::vector<ClipNode> clips;
    int current_clip = -1;
    size_t bytes = 0;
    kit_box box = empty_box();
    kit_dlist_store* store = nullptr;
    std::shared_ptr<kitdlist::RecordedImage> open_image;  // between its set-up and its end
    bool transparency = false;
    bool blends = false;  // an image's mask blends it with what lies below
};

kit_box kit_path_box(const kit_path* path) {
    kit_box box = empty_box();
    if (path == nullptr) return box;
    for (int i = 0; i < path->nsegments; ++i) {
        const kit_segment& s = path->segments[i];
        const int points = s.kind == KIT_SEG_CURVE ? 3 : s.kind == KIT_SEG_CLOSE ? 0 : 1;
        for (int p = 0; p < points; ++p) include(box, {s.p[p].x, s.p[p].y, s.p[p].x, s.p[p].y});
    }
    return box;
}

kit_path* kit_path_rect(const kit_box* box) {
    kit_path* path = kit_path_new(5);
    if (path == nullptr) return nullptr;
    const kit_point corners[4] = {{box->x0, box->y0}, {box->x1, box->y0}, {box->x1, box->y1}, {box->x0, box->y1}};
    for (int i = 0; i < 4; ++i) path->segments[i] = {i == 0 ? KIT_SEG_MOVE : KIT_SEG_LINE, {corners[i], {}, {}}};
    path->segments[4] = {KIT_SEG_CLOSE, {}};
    path->bbox = *box;
    return path;
}

kit_dlist* kit_dlist_new() {
    auto* list = new (std::nothrow) kit_dlist;
    if (list == nullptr) return nullptr;
    list->store = kit_dlist_store_new(0, nullptr);
    if (list->store == nullptr) {
        delete list;
        return nullptr;
    }
    return list;
}

int kit_dlist_set_store(kit_dlist* list, size_t limit_bytes, const char* temp_path) {
    if (kit_dlist_store_count(list->store) != 0) return KIT_E_invalidaccess;
    kit_dlist_store* store = kit_dlist_store_new(limit_bytes, temp_path);
    if (store == nullptr) return KIT_E_VMerror;
    kit_dlist_store_free(list->store);
    list->store = store;
    return 0;
}

kit_dlist_store* kit_dlist_blocks(kit_dlist* list) { return list->store; }

void kit_dlist_clear(kit_dlist* list) {
    for (Object& o : list->objects) {
        if (o.path != nullptr) kit_destroy(&o.path->header);
        if (o.stroke != nullptr) kit_destroy(&o.stroke->header);
        if (o.shape != nullptr) kit_destroy(&o.shape->header);
        if (o.image != nullptr) kitdlist::ReleaseImage(*o.image);
    }
    if (list->open_image != nullptr) kitdlist::ReleaseImage(*list->open_image);
    list->open_image.reset();
    for (ClipNode& c : list->clips) kit_destroy(&c.path->header);
    list->objects.clear();
    list->clips.clear();
    list->current_clip = -1;
    list->bytes = 0;
    list->box = empty_box();
    list->transparency = false;
    list->blends = false;
    kit_dlist_store_clear(list->store);
}

void kit_dlist_free(kit_dlist* list) {
    if (list == nullptr) return;
    kit_dlist_clear(list);
    kit_dlist_store_free(list->store);
    delete list;
}

namespace {

size_t path_bytes(const kit_path* path) { return sizeof(kit_path) + size_t(path->nsegments) * sizeof(kit_segment); }

int add(kit_dlist* list, Object object) {
    if (paints(object.kind) && object.kind != Kind::Text) {
        if (object.path == nullptr && object.shading == nullptr && object.image == nullptr) return 0;
        // Nothing to see: no point would be painted.
        if (is_empty(object.box)) return 0;
    }
    try {
        list->objects.push_back(object);
    } catch (const std::bad_alloc&) {
        return KIT_E_VMerror;
    }
    if (object.path != nullptr) kit_ref(&object.path->header);
    if (object.stroke != nullptr) kit_ref(&object.stroke->header);
    if (object.shape != nullptr) kit_ref(&object.shape->header);
    // A path that more than one call names is counted once, at its first call.
    const bool path_counted = object.kind != Kind::Path && object.kind != Kind::ClipPush;
    list->bytes +=
        sizeof(Object) + (object.path != nullptr && path_counted ? path_bytes(object.path) : 0) +
        (object.shape != nullptr ? sizeof(kit_shape) + size_t(object.shape->nspans) * sizeof(kit_span) : 0) +
        (object.payload != nullptr ? sizeof(Payload) + object.payload->bytes.size() +
                                         object.payload->codes.size() * (sizeof(uint32_t) + sizeof(kit_point))
                                   : 0) +
        (object.shading != nullptr ? kitdlist::ShadingBytes(*object.shading) : 0) +
        (object.image != nullptr ? kitdlist::ImageBytes(*object.image) : 0);
    if (paints(object.kind)) include(list->box, object.box);
    if (object.gs.transparency.active != 0 || (object.kind == Kind::Message && object.argument == KIT_MSG_GROUP))
        list->transparency = true;
    return 0;
}

Object call(Kind kind, const kit_gstate* gs, int clip) {
    Object o{kind, nullptr, nullptr, 0, clip, empty_box(), *gs};
    return o;
}

int add_payload(kit_dlist* list, Object object, const std::function<void(Payload&)>& fill) {
    try {
        auto payload = std::make_shared<Payload>();
        fill(*payload);
        object.payload = std::move(payload);
    } catch (const std::bad_alloc&) {
        return KIT_E_VMerror;
    }
    return add(list, std::move(object));
}

}  // namespace

int kit_dlist_fill(kit_dlist* list, kit_path* path, int rule, const kit_gstate* gs) {
    return add(list, {Kind::Fill, path, nullptr, rule, list->current_clip, kit_path_box(path), *gs});
}

int kit_dlist_stroke(kit_dlist* list, kit_path* path, kit_stroke_params* stroke, const kit_gstate* gs) {
    return add(list, {Kind::Stroke, path, stroke, 0, list->current_clip, stroke_box(path, stroke, gs->ctm), *gs});
}

int kit_dlist_shading(kit_dlist* list, const kit_shading* shading, const kit_gstate* gs) {
    if (shading == nullptr) return 0;
    try {
        kit_box box;
        auto copy = std::make_shared<kitdlist::RecordedShading>(kitdlist::CopyShading(*shading, &box));
        return add(list, {Kind::Shading, nullptr, nullptr, 0, list->current_clip, box, *gs, std::move(copy)});
    } catch (const std::bad_alloc&) {
        return KIT_E_VMerror;
    }
}

int kit_dlist_image_begin(kit_dlist* list, const kit_image* image, const kit_gstate* gs) {
    if (image == nullptr || gs == nullptr) return KIT_E_rangecheck;
    if (list->open_image != nullptr) kitdlist::ReleaseImage(*list->open_image);
    list->open_image.reset();
    try {
        auto recorded = std::make_shared<kitdlist::RecordedImage>();
        const int rc = kitdlist::BeginImage(*image, *gs, list->store, recorded.get());
        if (rc == 0) list->open_image = std::move(recorded);
        return rc;
    } catch (const std::bad_alloc&) {
        return KIT_E_VMerror;
    }
}

int kit_dlist_image_row(kit_dlist* list, const kit_image_row* row) {
    if (list->open_image == nullptr || row == nullptr) return 0;
    try {
        return kitdlist::AddImageRow(*list->open_image, *row, list->store);
    } catch (const std::bad_alloc&) {
        return KIT_E_VMerror;
    }
}

int kit_dlist_image_end(kit_dlist* list) {
    if (list->open_image == nullptr) return 0;
    std::shared_ptr<kitdlist::RecordedImage> image = std::move(list->open_image);
    image->record.ordinal = int(list->objects.size()) + 1;
    Object object{Kind::Image, nullptr, nullptr, 0, list->current_clip, image->box, image->gs, nullptr, image};
    const int rc = is_empty(image->box) ? 0 : add(list, object);
    if (rc == 0 && !is_empty(image->box) && image->blends) list->blends = true;
    // Kept only by the list's object: its outline goes with it.
    if (rc != 0 || is_empty(image->box)) kitdlist::ReleaseImage(*image);
    return rc;
}

int kit_dlist_clip_push(kit_dlist* list, kit_path* path, int rule) {
    // A clip without a current path clips everything away; it is kept as an
    // empty path so that its pop at the restore stays paired with it.
    if (path == nullptr) {
        kit_path* empty = kit_path_new(0);
        if (empty == nullptr) return KIT_E_VMerror;
        const int rc = kit_dlist_clip_push(list, empty, rule);
        kit_destroy(&empty->header);
        return rc;
    }
    const int depth = list->current_clip < 0 ? 1 : list->clips[size_t(list->current_clip)].depth + 1;
    try {
        list->clips.push_back({path, rule, list->current_clip, depth});
    } catch (const std::bad_alloc&) {
        return KIT_E_VMerror;
    }
    kit_ref(&path->header);
    list->bytes += sizeof(ClipNode) + path_bytes(path);
    list->current_clip = int(list->clips.size()) - 1;
    Object push = call(Kind::ClipPush, kit_current_gstate(), list->current_clip);
    push.path = path;
    push.rule = rule;
    return add(list, push);
}

kit_path* kit_dlist_current_clip(const kit_dlist* list, int* rule, kit_box* box) {
    kit_box b{-INFINITY, -INFINITY, INFINITY, INFINITY};
    for (int n = list->current_clip; n >= 0; n = list->clips[size_t(n)].parent) {
        const kit_box p = kit_path_box(list->clips[size_t(n)].path);
        b = {std::max(b.x0, p.x0), std::max(b.y0, p.y0), std::min(b.x1, p.x1), std::min(b.y1, p.y1)};
    }
    if (box != nullptr) *box = b;
    if (list->current_clip < 0) return nullptr;
    const ClipNode& node = list->clips[size_t(list->current_clip)];
    if (rule != nullptr) *rule = node.rule;
    return node.path;
}

void kit_dlist_clip_pop(kit_dlist* list) {
    if (list->current_clip < 0) return;
    list->current_clip = list->clips[size_t(list->current_clip)].parent;
    // Out of memory the pop is still made in the clip tree, which the painter's playback follows.
    add(list, call(Kind::ClipPop, kit_current_gstate(), list->current_clip));
}

int kit_dlist_path(kit_dlist* list, kit_path* path, int argument, const kit_gstate* gs) {
    Object o = call(Kind::Path, gs, list->current_clip);
    o.path = path;
    o.rule = argument;
    return add(list, o);
}

int kit_dlist_shape(kit_dlist* list, kit_shape* shape, const kit_gstate* gs) {
    Object o = call(Kind::Shape, gs, list->current_clip);
    o.shape = shape;
    return add(list, o);
}

int kit_dlist_clip_other(kit_dlist* list, int kind, const kit_gstate* gs) {
    Object o = call(Kind::Clip, gs, list->current_clip);
    o.rule = kind;
    return add(list, o);
}

int kit_dlist_colour(kit_dlist* list, int reason, const kit_gstate* gs) {
    Object o = call(Kind::Colour, gs, list->current_clip);
    o.rule = reason;
    return add(list, o);
}

int kit_dlist_setfont(kit_dlist* list, int reason, const kit_gstate* gs) {
    Object o = call(Kind::Font, gs, list->current_clip);
    o.rule = reason;
    return add(list, o);
}

int kit_dlist_extra(kit_dlist* list, int slot, intptr_t argument, const kit_gstate* gs) {
    Object o = call(Kind::Extra, gs, list->current_clip);
    o.rule = slot;
    o.argument = argument;
    return add(list, o);
}

int kit_dlist_setpattern(kit_dlist* list, const kit_pattern* pattern, const kit_gstate* gs) {
    return add_payload(list, call(Kind::Pattern, gs, list->current_clip), [&](Payload& p) {
        if (pattern != nullptr) p.pattern = *pattern;
    });
}

int kit_dlist_glyphs(kit_dlist* list, const kit_glyphs* glyphs, const kit_gstate* gs) {
    return add_payload(list, call(Kind::Glyphs, gs, list->current_clip), [&](Payload& p) {
        if (glyphs == nullptr || glyphs->count <= 0) return;
        if (glyphs->codes != nullptr) p.codes.assign(glyphs->codes, glyphs->codes + glyphs->count);
        if (glyphs->positions != nullptr) p.positions.assign(glyphs->positions, glyphs->positions + glyphs->count);
    });
}

int kit_dlist_text(kit_dlist* list, const kit_text* text, int argument, const kit_gstate* gs) {
    Object o = call(Kind::Text, gs, list->current_clip);
    o.rule = argument;
    if (argument == KIT_TEXT_WITH_OUTLINE && text != nullptr) {
        o.path = reinterpret_cast<const kit_text_paint*>(text)->outline;
        o.box = kit_path_box(o.path);
    }
    // Text without an outline paints nothing; it is kept for the devices all the same.
    return add_payload(list, o, [&](Payload& p) {
        if (text == nullptr) return;
        p.text = *text;
        if (text->bytes != nullptr && text->length > 0) p.bytes.assign(text->bytes, text->bytes + text->length);
    });
}

int kit_dlist_message(kit_dlist* list, uint32_t number, const void* data, int length, const kit_gstate* gs) {
    Object o = call(Kind::Message, gs, list->current_clip);
    o.argument = intptr_t(number);
    o.rule = length;
    return add_payload(list, o, [&](Payload& p) {
        if (number == KIT_MSG_ICC_PROFILE && data != nullptr && length >= int(sizeof(kit_icc_profile))) {
            // The offer points to the profile's bytes, which are the sender's for the call only.
            std::memcpy(&p.profile, data, sizeof p.profile);
            if (p.profile.data != nullptr && p.profile.length > 0)
                p.bytes.assign(p.profile.data, p.profile.data + p.profile.length);
            p.is_profile = true;
        } else if (data != nullptr && length > 0) {
            p.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
        } else {
            // Without a length the data word is the message's value, kept as it is.
            std::memcpy(&p.text.bytes, &data, sizeof data);
        }
    });
}

int kit_dlist_count(const kit_dlist* list) { return int(list->objects.size()); }
size_t kit_dlist_bytes(const kit_dlist* list) { return list->bytes + kit_dlist_store_memory_bytes(list->store); }
kit_box kit_dlist_box(const kit_dlist* list) { return list->box; }
int kit_dlist_transparency(const kit_dlist* list) { return list->transparency ? 1 : 0; }
int kit_dlist_blends(const kit_dlist* list) { return list->blends ? 1 : 0; }

namespace {

// The clips pushed into the playback chain, outermost first.
class ClipReplay {
  public:
    ClipReplay(const kit_dlist& list, kit_chain* chain) : m_list(list), m_chain(chain) {}

    // Pops and pushes until the chain's clip is `target`.
    int MoveTo(int target) {
        std::vector<int> wanted;
        for (int n = target; n >= 0; n = m_list.clips[size_t(n)].parent) wanted.push_back(n);
        std::reverse(wanted.begin(), wanted.end());
        size_t common = 0;
        while (common < m_pushed.size() && common < wanted.size() && m_pushed[common] == wanted[common]) ++common;
        while (m_pushed.size() > common) {
            m_pushed.pop_back();
            if (const int rc = kit_call(&device_procs::clip, m_chain, int(KIT_CLIP_POP)); rc != 0) return rc;
        }
        for (size_t i = common; i < wanted.size(); ++i) {
            const ClipNode& node = m_list.clips[size_t(wanted[i])];
            int rc = kit_call(&device_procs::path, m_chain, node.path, 0);
            if (rc == 0) rc = kit_call(&device_procs::clip, m_chain, node.rule);
            if (rc != 0) return rc;
            m_pushed.push_back(wanted[i]);
        }
        return 0;
    }

  private:
    const kit_dlist& m_list;
    kit_chain* m_chain;
    std::vector<int> m_pushed;
};

}  // namespace

namespace {

kit_extra_proc device_procs::*extra_slot(int slot) {
    switch (slot) {
    case 2: return &device_procs::extra2;
    case 3: return &device_procs::extra3;
    case 4: return &device_procs::extra4;
    case 19: return &device_procs::extra19;
    case 24: return &device_procs::extra24;
    default: return &device_procs::extra25;
    }
}

// Who on the playback chain takes a kind of call: nobody, only the chain's last
// device (the painter, which needs just what meets the band), or a filter above it.
enum class Reach { Nobody, Painter, Filter };

class Audience {
  public:
    explicit Audience(const kit_chain* chain) {
        for (const kit_device* d = chain->top; d != nullptr; d = d->next) m_painter = d;
        m_reach[size_t(Kind::Fill)] = Of(&device_procs::fill, chain);
        m_reach[size_t(Kind::Stroke)] = Of(&device_procs::stroke, chain);
        m_reach[size_t(Kind::Shading)] = std::max(Of(&device_procs::linear, chain), Of(&device_procs::radial, chain));
        m_reach[size_t(Kind::Image)] = std::max(
            {Of(&device_procs::preimage, chain), Of(&device_procs::image, chain), Of(&device_procs::postimage, chain)});
        m_reach[size_t(Kind::Text)] = Of(&device_procs::text, chain);
        m_reach[size_t(Kind::Path)] = Of(&device_procs::path, chain);
        m_reach[size_t(Kind::Shape)] = Of(&device_procs::shape, chain);
        const Reach clip = Of(&device_procs::clip, chain);
        m_reach[size_t(Kind::Clip)] = m_reach[size_t(Kind::ClipPush)] = m_reach[size_t(Kind::ClipPop)] = clip;
        m_reach[size_t(Kind::Colour)] = Of(&device_procs::color, chain);
        m_reach[size_t(Kind::Pattern)] = Of(&device_procs::setpattern, chain);
        m_reach[size_t(Kind::Font)] = Of(&device_procs::setfont, chain);
        m_reach[size_t(Kind::Glyphs)] = Of(&device_procs::glyphs, chain);
        // Extra slots are rare: they always go down.
        m_reach[size_t(Kind::Extra)] = Reach::Filter;
        m_reach[size_t(Kind::Message)] = Of(&device_procs::user, chain);
        // With no filter that sees paths or clips, the painter gets each painting
        // object's clip and path just before it, and only when it meets the band.
        m_painter_clips = m_reach[size_t(Kind::Path)] != Reach::Filter && clip != Reach::Filter;
    }

    Reach Of(Kind kind) const { return m_reach[size_t(kind)]; }
    bool PainterClips() const { return m_painter_clips; }

  private:
    template <typename Proc>
    Reach Of(Proc device_procs::*slot, const kit_chain* chain) const {
        const kit_device* d = kit_find_slot(slot, chain->top);
        return d == nullptr ? Reach::Nobody : d == m_painter ? Reach::Painter : Reach::Filter;
    }

    const kit_device* m_painter = nullptr;
    Reach m_reach[size_t(Kind::Message) + 1]{};
    bool m_painter_clips = false;
};

// One recorded call again, as the recording chain got it.
int play_call(kit_dlist* list, kit_chain* chain, const Object& o, const kit_box& band, kit_gstate* live,
              std::vector<uint8_t>& scratch) {
    *live = o.gs;
    switch (o.kind) {
    case Kind::Fill: return kit_call(&device_procs::fill, chain, o.rule);
    case Kind::Stroke: return kit_call(&device_procs::stroke, chain, o.stroke);
    case Kind::Shading: return kitdlist::PlayShading(*o.shading, chain);
    case Kind::Image: return kitdlist::PlayImage(*o.image, list->store, chain, band);
    case Kind::Text: {
        kit_text_paint paint{o.payload->text, o.path};
        paint.text.bytes = o.payload->bytes.empty() ? nullptr : reinterpret_cast<const char*>(o.payload->bytes.data());
        return kit_call(&device_procs::text, chain, &paint.text, o.rule);
    }
    case Kind::Path: return kit_call(&device_procs::path, chain, o.path, o.rule);
    case Kind::Shape: return kit_call(&device_procs::shape, chain, o.shape);
    case Kind::Clip: return kit_call(&device_procs::clip, chain, o.rule);
    case Kind::ClipPush: {
        // A clip that had no current path clips everything away: its empty path goes first.
        const kit_path* path = list->clips[size_t(o.clip)].path;
        if (path->nsegments == 0) {
            if (const int rc = kit_call(&device_procs::path, chain, o.path, 0); rc != 0) return rc;
        }
        return kit_call(&device_procs::clip, chain, o.rule);
    }
    case Kind::ClipPop: return kit_call(&device_procs::clip, chain, int(KIT_CLIP_POP));
    case Kind::Colour: return kit_call(&device_procs::color, chain, o.rule);
    case Kind::Pattern: {
        kit_pattern pattern = o.payload->pattern;
        live->colour.pattern = &pattern;
        const int rc = kit_call(&device_procs::setpattern, chain, &pattern);
        live->colour.pattern = nullptr;
        return rc;
    }
    case Kind::Font: return kit_call(&device_procs::setfont, chain, o.rule);
    case Kind::Glyphs: {
        const Payload& p = *o.payload;
        kit_glyphs glyphs{int(p.codes.size()), p.codes.empty() ? nullptr : p.codes.data(),
                          p.positions.empty() ? nullptr : p.positions.data()};
        return kit_call(&device_procs::glyphs, chain, &glyphs);
    }
    case Kind::Extra: return kit_call(extra_slot(o.rule), chain, o.argument);
    case Kind::Message: {
        // Devices may write into a message; each band sends a fresh copy.
        const Payload& p = *o.payload;
        const uint32_t number = uint32_t(o.argument);
        if (p.is_profile) {
            kit_icc_profile profile = p.profile;
            profile.data = p.bytes.data();
            profile.result = -1;
            return kit_call(&device_procs::user, chain, number, static_cast<void*>(&profile), o.rule);
        }
        if (p.bytes.empty()) {
            void* value;
            std::memcpy(&value, &p.text.bytes, sizeof value);
            return kit_call(&device_procs::user, chain, number, value, o.rule);
        }
        scratch.assign(p.bytes.begin(), p.bytes.end());
        return kit_call(&device_procs::user, chain, number, static_cast<void*>(scratch.data()), o.rule);
    }
    }
    return 0;
}

}  // namespace

namespace {

// A painting object for the painter alone: under its clip, through the path slot
// and its fill or stroke slot (the rest through their own slots).
int play_painting(kit_dlist* list, kit_chain* chain, const Object& o, const kit_box& band, kit_gstate* live,
                  ClipReplay& clips, std::vector<uint8_t>& scratch) {
    if (const int rc = clips.MoveTo(o.clip); rc != 0) return rc;
    if (o.kind == Kind::Fill || o.kind == Kind::Stroke) {
        *live = o.gs;
        if (const int rc = kit_call(&device_procs::path, chain, o.path, 0); rc != 0) return rc;
    }
    return play_call(list, chain, o, band, live, scratch);
}

}  // namespace

int kit_dlist_play(kit_dlist* list, kit_chain* chain, const kit_box* band) {
    kit_gstate* live = kit_current_gstate();
    const kit_gstate saved = *live;
    kit_path* band_path = kit_path_rect(band);
    if (band_path == nullptr) return KIT_E_VMerror;
    int rc = kit_call(&device_procs::path, chain, band_path, 0);
    if (rc == 0) rc = kit_call(&device_procs::clip, chain, int(KIT_CLIP_BAND));
    // Calls nobody takes are left out, and so are painting objects off the band
    // that only the painter would get: it would paint nothing of them here.
    const Audience audience(chain);
    const bool painter_clips = audience.PainterClips();
    ClipReplay clips(*list, chain);
    try {
        std::vector<uint8_t> scratch;
        for (const Object& o : list->objects) {
            if (rc != 0) break;
            const Reach reach = audience.Of(o.kind);
            if (reach == Reach::Nobody) continue;
            if (!paints(o.kind)) {
                const bool clip_or_path =
                    o.kind == Kind::Path || o.kind == Kind::ClipPush || o.kind == Kind::ClipPop || o.kind == Kind::Clip;
                if (!(painter_clips && clip_or_path)) rc = play_call(list, chain, o, *band, live, scratch);
                continue;
            }
            if (reach == Reach::Painter && !meets(o.box, *band)) continue;
            rc = painter_clips ? play_painting(list, chain, o, *band, live, clips, scratch)
                               : play_call(list, chain, o, *band, live, scratch);
        }
        if (rc == 0 && painter_clips) rc = clips.MoveTo(-1);
    } catch (const std::bad_alloc&) {
        rc = KIT_E_VMerror;
    }
    *live = saved;
    kit_destroy(&band_path->header);
    return rc;
}
