#include "riplib/kit/dlist/kit_dlist.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/dlist/kit_dlist_arena.h"
#include "riplib/kit/dlist/kit_dlist_bands.h"
#include "riplib/kit/dlist/kit_dlist_image.h"
#include "riplib/kit/dlist/kit_dlist_paths.h"
#include "riplib/kit/dlist/kit_dlist_shading.h"
#include "riplib/kit/dlist/kit_dlist_states.h"

// Each recorded call is a record of a few bytes in the list's arena: its kind,
// the state and clip it was made under where they changed since the record
// before, its argument, and its body (a packed path, a text's bytes, or the
// place of what it carries in the list's side tables). A colour call, the path call after it and
// the fill, stroke or clip of that path (what a front end sends for every
// object) go into one record, played back as the same three calls. That record
// is written once, when the call that completes it comes: a colour or path
// call waits, open, until the next call shows whether it joins it.

using kitdlist::StateTable;

namespace {

// Painting objects, culled by band, and the calls that paint nothing themselves.
enum class Kind : uint8_t {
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
constexpr int kKinds = int(Kind::Message) + 1;
bool carries_path(Kind kind) { return kind == Kind::Fill || kind == Kind::Stroke || kind == Kind::Path; }

// The calls a record carries before its own, and the fields its header holds.
enum : uint8_t {
    kColourCall = 0x01,  // a colour call, its reason in `reason`
    kPathCall = 0x02,    // a path call of the record's path, argument 0
    kHasColour = 0x04,
    kHasRest = 0x08,
    kHasClip = 0x10,
    kHasValue = 0x20,
    kHasReason = 0x40,
    kHasBox = 0x80,
};

// What a text record holds beyond its fixed part.
enum : uint8_t {
    kTextOutline = 0x01,  // a packed outline, last
    kTextBytes = 0x02,    // its bytes, after the fixed part
};

// A record's bits in the band index: its kind, and the calls it carries before its own.
constexpr uint32_t kind_bit(Kind kind) { return uint32_t(1) << int(kind); }
constexpr uint32_t kCarriesColour = uint32_t(1) << kKinds, kCarriesPath = uint32_t(1) << (kKinds + 1);

// What a call that is not a painting object carries beyond its arguments.
struct Payload {
    std::vector<uint8_t> bytes;        // message data, a glyph run's text
    std::vector<uint32_t> codes;       // glyph codes
    std::vector<kit_point> positions;  // glyph positions
    kit_pattern pattern{};
    const void* value = nullptr;  // a message without a length: its data word
    kit_icc_profile profile{};    // a profile offer: its bytes are `bytes`
    bool is_profile = false;
    bool is_text = false;  // a glyph run's text: its bytes are `bytes`
};

size_t payload_bytes(const Payload& p) {
    return sizeof(Payload) + p.bytes.size() + p.codes.size() * (sizeof(uint32_t) + sizeof(kit_point));
}

// One clip of the clip tree: its packed path (in the arena) and the clip it was pushed on.
struct ClipNode {
    const uint8_t* path;
    int rule;
    int parent;  // -1: the band clip alone
};

// A record as it is written and read back.
struct Record {
    Kind kind = Kind::Fill;
    uint8_t calls = 0;  // kColourCall, kPathCall
    StateTable::Id state{};
    int32_t clip = -1;
    int32_t value = 0;   // the call's argument: fill rule, clip kind, reason, slot, message length
    int32_t reason = 0;  // of the colour call it carries
    bool has_box = false;
    float box[4] = {};              // the culling box, where the path does not give it
    const uint8_t* path = nullptr;  // packed path (Fill, Stroke, Path, ClipPush, Text with an outline)
    kit_stroke_params* stroke = nullptr;
    uint32_t index = 0;    // in a side table (shadings, images, payloads, shapes)
    int64_t argument = 0;  // an extra slot's argument, a message's number
    // Text: its bytes (in the record; NULL when the call had none) and the rest of its record.
    const char* text_bytes = nullptr;
    int32_t text_length = 0;
    kit_point text_origin{};
};

constexpr kit_box kEmptyBox{1, 1, 0, 0};
kit_box empty_box() { return kEmptyBox; }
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

// A stroke of a path whose points have `box` reaches half its width out (further at mitred joins and square caps),
// the width scaled by the larger axis of the CTM; a zero-width stroke one pixel.
kit_box stroke_box(kit_box box, const kit_stroke_params* stroke, const kit_matrix& ctm) {
    if (is_empty(box)) return box;
    double reach = 1.0;
    if (stroke != nullptr) {
        const double scale = std::max(std::hypot(ctm.a, ctm.b), std::hypot(ctm.c, ctm.d));
        const double joins = stroke->join == 0 ? std::max(1.5, double(stroke->miter_limit)) : 1.5;
        reach += 0.5 * double(stroke->width) * scale * joins;
    }
    return {box.x0 - reach, box.y0 - reach, box.x1 + reach, box.y1 + reach};
}

template <typename T>
const uint8_t* take(const uint8_t* at, T* value) {
    std::memcpy(value, at, sizeof *value);
    return at + sizeof *value;
}

// A rectangle's packing: its form, then its corners as 4 doubles.
constexpr size_t kRectPacking = 1 + 4 * sizeof(double);

// The running state of a record stream: what a record leaves out is as the one
// before left it. Within a block the fills of rectangles also keep the packing
// of the last one: a page of many small fills sets them out in rows, and a fill
// keeps only what differs from the fill's before (kAgainstRect).
struct Running {
    StateTable::Id state{kitdlist::HashIndex::kNone, kitdlist::HashIndex::kNone};
    int32_t clip = -1;
    bool has_rect = false;
    uint8_t rect[kRectPacking] = {};
};

// Added to a record's kind: its rectangle is written against the running one,
// as its form, two bytes of how many low bytes of each coordinate's bits
// differ from those foreseen (coordinate i in the four bits from 4i), then for
// each coordinate those low bytes of its bits exclusive-or the foreseen ones.
// A first corner's coordinate is foreseen as the running one's (neighbouring
// fills' share their high bytes, a row's lines all of them); the opposite
// corner's, where the first moved, as the first plus the running rectangle's
// extent (a row's fills are of one size, give or take a rounding), else as
// the running one's.
constexpr uint8_t kAgainstRect = 0x80;

// Whether the record is a fill of a rectangle: the running one after it.
bool is_rect_fill(Kind kind, const uint8_t* packed, size_t packed_size) {
    return kind == Kind::Fill && packed != nullptr && packed_size == kRectPacking && kitdlist::PackedPathIsRect(packed);
}

// Whether the fill's packed rectangle can be written against the running one.
bool against_rect(const Running& before, Kind kind, const uint8_t* packed, size_t packed_size) {
    return before.has_rect && is_rect_fill(kind, packed, packed_size);
}

uint64_t coordinate_bits(const uint8_t* packing, int i) {
    uint64_t bits;
    std::memcpy(&bits, packing + 1 + size_t(i) * sizeof bits, sizeof bits);
    return bits;
}

// The bits of coordinate `i` of the rectangle that `first` (the new first
// corner's coordinates) and the running rectangle `rect` foresee.
uint64_t foreseen_bits(const uint8_t* rect, const uint64_t* first, int i) {
    const uint64_t running = coordinate_bits(rect, i);
    if (i < 2 || first[i - 2] == coordinate_bits(rect, i - 2)) return running;
    double near, before_near, before_far;
    std::memcpy(&near, &first[i - 2], sizeof near);
    const uint64_t before_near_bits = coordinate_bits(rect, i - 2);
    std::memcpy(&before_near, &before_near_bits, sizeof before_near);
    std::memcpy(&before_far, &running, sizeof before_far);
    const double far = near + (before_far - before_near);
    uint64_t bits;
    std::memcpy(&bits, &far, sizeof bits);
    return bits;
}

// The rectangle `packed` against `rect` into `out`; its size.
size_t pack_against(const uint8_t* rect, const uint8_t* packed, uint8_t* out) {
    uint64_t first[2] = {coordinate_bits(packed, 0), coordinate_bits(packed, 1)};
    uint64_t change[4];
    uint16_t bytes = 0;
    for (int i = 0; i < 4; ++i) {
        change[i] = foreseen_bits(rect, first, i) ^ coordinate_bits(packed, i);
        bytes |= uint16_t((64 - std::countl_zero(change[i]) + 7) / 8 << (4 * i));
    }
    out[0] = packed[0];
    std::memcpy(out + 1, &bytes, sizeof bytes);
    uint8_t* at = out + 3;
    for (int i = 0; i < 4; ++i) {
        const size_t n = (bytes >> (4 * i)) & 0x0F;
        std::memcpy(at, &change[i], n);  // the low bytes: the list is read where it was written
        at += n;
    }
    return size_t(at - out);
}

// Unpacks the rectangle at `at` against `rect` (which becomes it); the end of it.
const uint8_t* unpack_against(const uint8_t* at, uint8_t* rect) {
    rect[0] = at[0];
    uint16_t bytes;
    std::memcpy(&bytes, at + 1, sizeof bytes);
    at += 3;
    uint64_t bits[4];
    for (int i = 0; i < 4; ++i) {
        const size_t n = (bytes >> (4 * i)) & 0x0F;
        uint64_t change = 0;
        std::memcpy(&change, at, n);
        at += n;
        bits[i] = foreseen_bits(rect, bits, i) ^ change;
    }
    std::memcpy(rect + 1, bits, sizeof bits);
    return at;
}

// A word as a difference from the record before (ids, clips) or a small
// number, in 7-bit groups from the low end, the high bit set on all but the
// last, after folding its sign into the low bit: a fill whose colour follows
// its neighbour's names it in a byte, not four.
uint8_t* put_varint(uint8_t* at, uint32_t word) {
    uint32_t folded = (word << 1) ^ (0u - (word >> 31));
    for (; folded >= 0x80; folded >>= 7) *at++ = uint8_t(folded | 0x80);
    *at++ = uint8_t(folded);
    return at;
}

const uint8_t* take_varint(const uint8_t* at, uint32_t* word) {
    uint32_t folded = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t byte = *at++;
        folded |= uint32_t(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) break;
    }
    *word = (folded >> 1) ^ (0u - (folded & 1));
    return at;
}

// The most bytes a record's fixed part takes.
constexpr size_t kHeadBytes = 80;

// The fixed part of `r` after `before` (`outline`: a text record carries its
// outline) into `head`; its size. Its text's bytes and its packed path follow
// it in the record, in that order.
size_t encode(const Record& r, const Running& before, bool outline, uint8_t (&head)[kHeadBytes]) {
    uint8_t* at = head;
    const auto put = [&at](const auto& value) {
        std::memcpy(at, &value, sizeof value);
        at += sizeof value;
    };
    uint8_t flags = r.calls;
    if (r.state.colour != before.state.colour) flags |= kHasColour;
    if (r.state.rest != before.state.rest) flags |= kHasRest;
    if (r.clip != before.clip) flags |= kHasClip;
    if (r.value != 0) flags |= kHasValue;
    if (r.reason != 0) flags |= kHasReason;
    if (r.has_box) flags |= kHasBox;
    *at++ = uint8_t(r.kind);
    *at++ = flags;
    if (flags & kHasColour) at = put_varint(at, uint32_t(r.state.colour - before.state.colour));
    if (flags & kHasRest) at = put_varint(at, uint32_t(r.state.rest - before.state.rest));
    if (flags & kHasClip) at = put_varint(at, uint32_t(r.clip) - uint32_t(before.clip));
    if (flags & kHasValue) at = put_varint(at, uint32_t(r.value));
    if (flags & kHasReason) at = put_varint(at, uint32_t(r.reason));
    if (flags & kHasBox) put(r.box);
    switch (r.kind) {
    case Kind::Stroke: put(r.stroke); break;
    case Kind::Text:
        *at++ = uint8_t((outline ? kTextOutline : 0) | (r.text_bytes != nullptr ? kTextBytes : 0));
        put(r.text_length);
        put(r.text_origin);
        break;
    case Kind::Shading:
    case Kind::Image:
    case Kind::Shape:
    case Kind::Pattern:
    case Kind::Glyphs: put(r.index); break;
    case Kind::Extra: put(r.argument); break;
    case Kind::Message: put(r.argument), put(r.index); break;
    default: break;
    }
    return size_t(at - head);
}

// Reads the record at `at` after `running` (which it moves on); the end of the record.
const uint8_t* decode(const uint8_t* at, Running& running, Record* r) {
    *r = Record{};
    const bool against = (*at & kAgainstRect) != 0;
    r->kind = Kind(*at++ & ~kAgainstRect);
    const uint8_t flags = *at++;
    r->calls = flags & (kColourCall | kPathCall);
    uint32_t word = 0;
    if (flags & kHasColour) at = take_varint(at, &word), running.state.colour += word;
    if (flags & kHasRest) at = take_varint(at, &word), running.state.rest += word;
    if (flags & kHasClip) at = take_varint(at, &word), running.clip = int32_t(uint32_t(running.clip) + word);
    if (flags & kHasValue) at = take_varint(at, &word), r->value = int32_t(word);
    if (flags & kHasReason) at = take_varint(at, &word), r->reason = int32_t(word);
    if (flags & kHasBox) at = take(at, &r->box), r->has_box = true;
    r->state = running.state;
    r->clip = running.clip;
    bool path = carries_path(r->kind) || r->kind == Kind::ClipPush;
    switch (r->kind) {
    case Kind::Stroke: at = take(at, &r->stroke); break;
    case Kind::Text: {
        const uint8_t text = *at++;
        at = take(at, &r->text_length);
        at = take(at, &r->text_origin);
        if (text & kTextBytes) {
            r->text_bytes = reinterpret_cast<const char*>(at);
            at += r->text_length;
        }
        path = (text & kTextOutline) != 0;
        break;
    }
    case Kind::Shading:
    case Kind::Image:
    case Kind::Shape:
    case Kind::Pattern:
    case Kind::Glyphs: at = take(at, &r->index); break;
    case Kind::Extra: at = take(at, &r->argument); break;
    case Kind::Message: at = take(at, &r->argument), at = take(at, &r->index); break;
    default: break;
    }
    if (against) {
        at = unpack_against(at, running.rect);
        r->path = running.rect;
    } else if (path) {
        r->path = at;
        at += kitdlist::PackedPathSize(at);
        if (is_rect_fill(r->kind, r->path, kitdlist::PackedPathSize(r->path))) {
            std::memcpy(running.rect, r->path, kRectPacking);
            running.has_rect = true;
        }
    }
    return at;
}

// The box a band culls the record by, `packed` its packed path (if any).
kit_box culling_box(const Record& r, const uint8_t* packed) {
    if (r.has_box) return {r.box[0], r.box[1], r.box[2], r.box[3]};
    if (packed != nullptr) return kitdlist::PackedPathBox(packed);
    return empty_box();
}
kit_box culling_box(const Record& r) { return culling_box(r, r.path); }

}  // namespace

struct kit_dlist {
    kitdlist::RecordArena arena;
    kitdlist::BandIndex bands;  // where each band's records are in the arena
    StateTable states;
    std::vector<ClipNode> clips;
    int current_clip = -1;
    // The paths of the clips in force, outermost first (counted), for the questions asked while recording.
    std::vector<kit_path*> clip_paths;
    std::vector<std::unique_ptr<Payload>> payloads;
    std::vector<std::unique_ptr<kitdlist::RecordedShading>> shadings;
    std::vector<std::shared_ptr<kitdlist::RecordedImage>> images;
    kitdlist::ImageForms image_forms;
    std::vector<kit_shape*> shapes;       // counted
    std::vector<kit_path*> shared_paths;  // counted: the paths packings name
    size_t side_bytes = 0;                // of the side tables' contents
    int count = 0;                        // calls recorded
    kit_box box = empty_box();
    kit_dlist_store* store = nullptr;
    std::shared_ptr<kitdlist::RecordedImage> open_image;  // between its set-up and its end
    // The graphics state at the open image's set-up: a filter may change the
    // colour for the image and put it back before the end reaches the list.
    kit_gstate open_image_gs{};
    bool transparency = false;
    bool blends = false;           // an image's mask blends it with what lies below
    bool gray_rgb_groups = false;  // an isolated group of a Gray or RGB space

    // Writing: the running state after the last record written, and the open
    // record (a colour or path call that the calls that follow may still go
    // into), not written yet: its fields, its packed path and the path object
    // it was made from (counted, so that no other path takes its place while
    // it is compared).
    Running written;
    bool last_open = false;
    Record last;
    std::vector<uint8_t> last_packed;
    kit_box last_box = empty_box();  // of last_packed's points
    kit_path* last_path = nullptr;
    std::vector<uint8_t> packed;  // scratch
};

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

namespace {

// Forgets the open record.
void close_last(kit_dlist* list) {
    list->last_open = false;
    if (list->last_path != nullptr) kit_destroy(&list->last_path->header);
    list->last_path = nullptr;
}

const uint8_t* write(kit_dlist* list, const Record& r, const uint8_t* packed, size_t packed_size, size_t* size);

// Writes the open record, if any, into the arena. Out of memory it stays open
// (a later call may write it) and the result is KIT_E_VMerror.
int write_open(kit_dlist* list) {
    if (!list->last_open) return 0;
    const bool path = list->last.kind == Kind::Path;
    size_t size = 0;
    try {
        if (write(list, list->last, path ? list->last_packed.data() : nullptr, path ? list->last_packed.size() : 0,
                  &size) == nullptr)
            return KIT_E_VMerror;
    } catch (const std::bad_alloc&) {
        return KIT_E_VMerror;
    }
    close_last(list);
    return 0;
}

// The list as its readers see it: every call recorded so far in the arena.
// Writing the open record changes nothing a reader can tell but the time it is
// written at.
int settle(const kit_dlist* list) { return write_open(const_cast<kit_dlist*>(list)); }

}  // namespace

int kit_dlist_seal(kit_dlist* list) {
    if (const int rc = write_open(list); rc != 0) return rc;
    list->states.ReleaseIndex();
    return kit_dlist_store_seal(list->store);
}

void kit_dlist_clear(kit_dlist* list) {
    close_last(list);
    for (kit_path* p : list->clip_paths) kit_destroy(&p->header);
    for (kit_shape* s : list->shapes) {
        if (s != nullptr) kit_destroy(&s->header);
    }
    for (kit_path* p : list->shared_paths) kit_destroy(&p->header);
    list->open_image.reset();
    list->arena.Clear();
    list->bands.Clear();
    list->states.Clear();
    list->clips.clear();
    list->clip_paths.clear();
    list->payloads.clear();
    list->shadings.clear();
    list->images.clear();
    list->image_forms.Clear();
    list->shapes.clear();
    list->shared_paths.clear();
    list->side_bytes = 0;
    list->count = 0;
    list->current_clip = -1;
    list->box = empty_box();
    list->transparency = false;
    list->blends = false;
    list->gray_rgb_groups = false;
    list->written = Running{};
    kit_dlist_store_clear(list->store);
}

void kit_dlist_free(kit_dlist* list) {
    if (list == nullptr) return;
    kit_dlist_clear(list);
    kit_dlist_store_free(list->store);
    delete list;
}

namespace {

bool same_state(const Record& a, const Record& b) {
    return a.state.colour == b.state.colour && a.state.rest == b.state.rest;
}

// Whether `r` (of `path`) goes into the list's last record, and how.
bool folds(const kit_dlist& list, const Record& r, const kit_path* path) {
    if (!list.last_open || !same_state(list.last, r)) return false;
    const Record& l = list.last;
    if (l.kind == Kind::Colour && l.calls == 0) return r.kind == Kind::Path && r.value == 0 && r.clip == l.clip;
    if (l.kind != Kind::Path || l.value != 0 || path == nullptr || path != list.last_path) return false;
    // A clip push names the clip it makes; the path before it was made under the one before.
    return ((r.kind == Kind::Fill || r.kind == Kind::Stroke) && r.clip == l.clip) || r.kind == Kind::ClipPush;
}

// Writes `r` with the packed path `packed` (may be NULL) straight into the
// arena; the record's bytes there, or NULL. Its packed path is `packed_size`
// bytes before the end of `*size` bytes, but for a fill's rectangle written
// against the running one: that is done when the record goes into the block
// of the records before it (a band that starts reading at a block knows no
// rectangle), where the block goes on and the record fits in its chunk.
const uint8_t* write(kit_dlist* list, const Record& r, const uint8_t* packed, size_t packed_size, size_t* size) {
    uint8_t head[kHeadBytes];
    const size_t head_size = encode(r, list->written, packed != nullptr, head);
    const size_t text_size = r.kind == Kind::Text && r.text_bytes != nullptr ? size_t(r.text_length) : 0;
    Running before = list->written;
    const std::vector<kitdlist::RecordArena::Chunk>& chunks = list->arena.Chunks();
    if (chunks.empty() || !list->bands.Continues(uint32_t(chunks.size() - 1)) ||
        chunks.back().size - chunks.back().used < head_size + text_size + packed_size)
        before.has_rect = false;
    const uint8_t* body = packed;
    size_t body_size = packed_size;
    uint8_t against[kRectPacking + 2];
    if (against_rect(before, r.kind, packed, packed_size)) {
        head[0] |= kAgainstRect;
        body_size = pack_against(before.rect, packed, against);
        body = against;
    }
    list->bands.Reserve();
    const uint8_t* at = list->arena.Append(
        {{head, head_size}, {reinterpret_cast<const uint8_t*>(r.text_bytes), text_size}, {body, body_size}});
    if (at == nullptr) return nullptr;
    *size = head_size + text_size + body_size;
    const kitdlist::RecordArena::Chunk& chunk = list->arena.Chunks().back();
    const uint32_t kinds =
        kind_bit(r.kind) | (r.calls & kColourCall ? kCarriesColour : 0) | (r.calls & kPathCall ? kCarriesPath : 0);
    list->bands.Add(uint32_t(list->arena.Chunks().size() - 1), uint32_t(at - chunk.data), list->written.state,
                    list->written.clip, kinds, paints(r.kind) ? culling_box(r, packed) : empty_box());
    list->written = before;
    list->written.state = r.state;
    list->written.clip = r.clip;
    if (is_rect_fill(r.kind, packed, packed_size)) {
        std::memcpy(list->written.rect, packed, kRectPacking);
        list->written.has_rect = true;
    }
    return at;
}

// Whether `path` is the path of the list's open path record: the one a fill,
// stroke or clip that follows names (a front end sends the path, then paints it).
bool is_open_path(const kit_dlist& list, const kit_path* path) {
    return list.last_open && list.last.kind == Kind::Path && list.last.value == 0 && path != nullptr &&
           path == list.last_path;
}

// The box of a path's points, known without reading them again when it is the open record's.
kit_box path_box(const kit_dlist& list, const kit_path* path) {
    return is_open_path(list, path) ? list.last_box : kit_path_box(path);
}

// Records one call made under `gs` (`path`: the path it names, if any): a
// record of its own, or the last record and this call together. `box` is the
// painting object's device box (NULL: the box of its path's points). The
// record's packed path in the arena (NULL for none) goes to *where when asked
// for. 0 or KIT_E_VMerror.
int record_call(kit_dlist* list, Record r, kit_path* path, const kit_gstate& gs, const kit_box* box_given,
                const uint8_t** where) {
    kit_box box = box_given != nullptr ? *box_given : empty_box();
    try {
        r.state = list->states.Intern(gs);
        if (r.kind == Kind::Stroke) r.stroke = list->states.Stroke(r.stroke);
        // Path calls keep the path they name, if any; the others theirs when they have one.
        const bool packs =
            r.kind == Kind::Path ||
            (path != nullptr && (carries_path(r.kind) || r.kind == Kind::ClipPush || r.kind == Kind::Text));
        const bool fold = folds(*list, r, path);
        // A call that goes into the open path record takes that record's packing of its path.
        const std::vector<uint8_t>* body = nullptr;
        kit_box points = empty_box();
        if (fold && list->last.kind == Kind::Path) {
            body = &list->last_packed;
            points = list->last_box;
        } else if (packs) {
            list->packed.clear();
            kitdlist::PackPath(path, list->packed, &points, &list->shared_paths);
            body = &list->packed;
        }
        if (box_given == nullptr) box = points;
        // Culling needs a box a packed rectangle does not give by itself.
        const bool rect_fill = r.kind == Kind::Fill && kitdlist::PackedPathIsRect(body->data());
        if (paints(r.kind) && !rect_fill && !is_empty(box)) {
            r.has_box = true;
            r.box[0] = kitdlist::FloatBelow(box.x0), r.box[1] = kitdlist::FloatBelow(box.y0);
            r.box[2] = kitdlist::FloatAbove(box.x1), r.box[3] = kitdlist::FloatAbove(box.y1);
        }
        if (fold) {
            // The open record's calls come first, and its path is this call's.
            r.calls = uint8_t(list->last.calls | (list->last.kind == Kind::Colour ? kColourCall : kPathCall));
            r.reason = list->last.kind == Kind::Colour ? list->last.value : list->last.reason;
        } else if (const int rc = write_open(list); rc != 0) {
            close_last(list);
            return rc;
        }
        // The next call may go into a colour or path record: it waits for it.
        const bool open = r.kind == Kind::Colour || (r.kind == Kind::Path && r.value == 0);
        if (where != nullptr) *where = nullptr;
        if (!open) {
            const size_t body_size = body != nullptr ? body->size() : 0;
            size_t size = 0;
            const uint8_t* at = write(list, r, body != nullptr ? body->data() : nullptr, body_size, &size);
            if (at == nullptr) {
                close_last(list);
                return KIT_E_VMerror;
            }
            if (where != nullptr && body != nullptr) *where = at + size - body_size;
        }
        if (open) {
            // A path record's packing is always its own (list->packed): it is kept, not copied.
            if (r.kind == Kind::Path) {
                list->last_packed.swap(list->packed);
                list->last_box = points;
            }
            if (path != list->last_path) {
                if (path != nullptr) kit_ref(&path->header);
                if (list->last_path != nullptr) kit_destroy(&list->last_path->header);
                list->last_path = path;
            }
            list->last = r;
            list->last_open = true;
        } else {
            close_last(list);
        }
    } catch (const std::bad_alloc&) {
        close_last(list);
        return KIT_E_VMerror;
    }
    ++list->count;
    if (paints(r.kind)) include(list->box, box);
    if (gs.transparency.active != 0 || (r.kind == Kind::Message && r.argument == KIT_MSG_GROUP))
        list->transparency = true;
    return 0;
}

int record(kit_dlist* list, Record r, kit_path* path, const kit_gstate& gs, const kit_box& box,
           const uint8_t** where = nullptr) {
    return record_call(list, r, path, gs, &box, where);
}

Record call(Kind kind, int clip, int32_t value = 0) {
    Record r;
    r.kind = kind;
    r.clip = clip;
    r.value = value;
    return r;
}

// A call whose payload `fill` makes; 0 or KIT_E_VMerror.
int record_payload(kit_dlist* list, Record r, const kit_gstate& gs, const kit_box* box, kit_path* path,
                   const std::function<void(Payload&)>& fill) {
    try {
        auto payload = std::make_unique<Payload>();
        fill(*payload);
        list->side_bytes += payload_bytes(*payload);
        r.index = uint32_t(list->payloads.size());
        list->payloads.push_back(std::move(payload));
    } catch (const std::bad_alloc&) {
        return KIT_E_VMerror;
    }
    return record_call(list, r, path, gs, box, nullptr);
}

}  // namespace

int kit_dlist_fill(kit_dlist* list, kit_path* path, int rule, const kit_gstate* gs) {
    const kit_box box = path_box(*list, path);
    // Nothing to see: no point would be painted.
    if (path == nullptr || is_empty(box)) return 0;
    return record(list, call(Kind::Fill, list->current_clip, rule), path, *gs, box);
}

int kit_dlist_stroke(kit_dlist* list, kit_path* path, kit_stroke_params* stroke, const kit_gstate* gs) {
    const kit_box box = stroke_box(path_box(*list, path), stroke, gs->ctm);
    if (path == nullptr || is_empty(box)) return 0;
    Record r = call(Kind::Stroke, list->current_clip);
    r.stroke = stroke;
    return record(list, r, path, *gs, box);
}

int kit_dlist_shading(kit_dlist* list, const kit_shading* shading, const kit_gstate* gs) {
    if (shading == nullptr) return 0;
    Record r = call(Kind::Shading, list->current_clip);
    kit_box box;
    try {
        auto copy = std::make_unique<kitdlist::RecordedShading>(kitdlist::CopyShading(*shading, &box));
        if (is_empty(box)) return 0;
        list->side_bytes += kitdlist::ShadingBytes(*copy);
        r.index = uint32_t(list->shadings.size());
        list->shadings.push_back(std::move(copy));
    } catch (const std::bad_alloc&) {
        return KIT_E_VMerror;
    }
    return record(list, r, nullptr, *gs, box);
}

int kit_dlist_image_begin(kit_dlist* list, const kit_image* image, const kit_gstate* gs) {
    if (image == nullptr || gs == nullptr) return KIT_E_rangecheck;
    list->open_image.reset();
    try {
        auto recorded = std::make_shared<kitdlist::RecordedImage>();
        const int rc = kitdlist::BeginImage(*image, list->image_forms, list->store, recorded.get());
        if (rc == 0) {
            list->open_image = std::move(recorded);
            list->open_image_gs = *gs;
        }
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
    if (is_empty(image->box)) return 0;
    if (const int rc = kitdlist::EndImage(*image, list->store); rc != 0) return rc;
    image->ordinal = list->count + 1;
    Record r = call(Kind::Image, list->current_clip);
    try {
        r.index = uint32_t(list->images.size());
        list->images.push_back(image);
    } catch (const std::bad_alloc&) {
        return KIT_E_VMerror;
    }
    const int rc = record(list, r, nullptr, list->open_image_gs, image->box);
    if (rc != 0) {
        // Kept only by the list's record.
        list->images.pop_back();
        return rc;
    }
    list->side_bytes += kitdlist::ImageBytes(*image);
    if (image->blends) list->blends = true;
    return 0;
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
    try {
        list->clips.push_back({nullptr, rule, list->current_clip});
        list->clip_paths.push_back(path);
    } catch (const std::bad_alloc&) {
        if (list->clips.size() > list->clip_paths.size()) list->clips.pop_back();
        return KIT_E_VMerror;
    }
    kit_ref(&path->header);
    const int node = int(list->clips.size()) - 1;
    const uint8_t* packed = nullptr;
    const int rc = record(list, call(Kind::ClipPush, node, rule), path, *kit_current_gstate(), empty_box(), &packed);
    if (rc != 0) {
        kit_destroy(&list->clip_paths.back()->header);
        list->clip_paths.pop_back();
        list->clips.pop_back();
        return rc;
    }
    list->clips.back().path = packed;
    list->current_clip = node;
    return 0;
}

kit_path* kit_dlist_current_clip(const kit_dlist* list, int* rule, kit_box* box) {
    kit_box b{-INFINITY, -INFINITY, INFINITY, INFINITY};
    for (const kit_path* path : list->clip_paths) {
        const kit_box p = kit_path_box(path);
        b = {std::max(b.x0, p.x0), std::max(b.y0, p.y0), std::min(b.x1, p.x1), std::min(b.y1, p.y1)};
    }
    if (box != nullptr) *box = b;
    if (list->current_clip < 0) return nullptr;
    if (rule != nullptr) *rule = list->clips[size_t(list->current_clip)].rule;
    return list->clip_paths.back();
}

void kit_dlist_clip_pop(kit_dlist* list) {
    if (list->current_clip < 0) return;
    list->current_clip = list->clips[size_t(list->current_clip)].parent;
    kit_destroy(&list->clip_paths.back()->header);
    list->clip_paths.pop_back();
    // Out of memory the pop is still made in the clip tree, which the painter's playback follows.
    record(list, call(Kind::ClipPop, list->current_clip), nullptr, *kit_current_gstate(), empty_box());
}

int kit_dlist_path(kit_dlist* list, kit_path* path, int argument, const kit_gstate* gs) {
    return record(list, call(Kind::Path, list->current_clip, argument), path, *gs, empty_box());
}

int kit_dlist_shape(kit_dlist* list, kit_shape* shape, const kit_gstate* gs) {
    Record r = call(Kind::Shape, list->current_clip);
    try {
        r.index = uint32_t(list->shapes.size());
        list->shapes.push_back(shape);
    } catch (const std::bad_alloc&) {
        return KIT_E_VMerror;
    }
    if (shape != nullptr) {
        kit_ref(&shape->header);
        list->side_bytes += sizeof(kit_shape) + size_t(shape->nspans) * sizeof(kit_span);
    }
    return record(list, r, nullptr, *gs, empty_box());
}

int kit_dlist_clip_other(kit_dlist* list, int kind, const kit_gstate* gs) {
    return record(list, call(Kind::Clip, list->current_clip, kind), nullptr, *gs, empty_box());
}

int kit_dlist_colour(kit_dlist* list, int reason, const kit_gstate* gs) {
    return record(list, call(Kind::Colour, list->current_clip, reason), nullptr, *gs, empty_box());
}

int kit_dlist_setfont(kit_dlist* list, int reason, const kit_gstate* gs) {
    return record(list, call(Kind::Font, list->current_clip, reason), nullptr, *gs, empty_box());
}

int kit_dlist_extra(kit_dlist* list, int slot, intptr_t argument, const kit_gstate* gs) {
    Record r = call(Kind::Extra, list->current_clip, slot);
    r.argument = argument;
    return record(list, r, nullptr, *gs, empty_box());
}

int kit_dlist_setpattern(kit_dlist* list, const kit_pattern* pattern, const kit_gstate* gs) {
    return record_payload(list, call(Kind::Pattern, list->current_clip), *gs, &kEmptyBox, nullptr, [&](Payload& p) {
        if (pattern != nullptr) p.pattern = *pattern;
    });
}

int kit_dlist_glyphs(kit_dlist* list, const kit_glyphs* glyphs, const kit_gstate* gs) {
    return record_payload(list, call(Kind::Glyphs, list->current_clip), *gs, &kEmptyBox, nullptr, [&](Payload& p) {
        if (glyphs == nullptr || glyphs->count <= 0) return;
        if (glyphs->codes != nullptr) p.codes.assign(glyphs->codes, glyphs->codes + glyphs->count);
        if (glyphs->positions != nullptr) p.positions.assign(glyphs->positions, glyphs->positions + glyphs->count);
        if (glyphs->text != nullptr) {
            p.bytes.assign(glyphs->text, glyphs->text + glyphs->text_length);
            p.is_text = true;
        }
    });
}

int kit_dlist_text(kit_dlist* list, const kit_text* text, int argument, const kit_gstate* gs) {
    kit_path* outline = argument == KIT_TEXT_WITH_OUTLINE && text != nullptr
                            ? reinterpret_cast<const kit_text_paint*>(text)->outline
                            : nullptr;
    // Text without an outline paints nothing; it is kept for the devices all the
    // same. Its record keeps its bytes (a glyph's code: a few bytes); its box is
    // its outline's points', found as the outline is packed.
    Record r = call(Kind::Text, list->current_clip, argument);
    if (text != nullptr) {
        r.text_length = text->length;
        r.text_origin = text->origin;
        if (text->bytes != nullptr && text->length > 0) r.text_bytes = text->bytes;
    }
    return record_call(list, r, outline, *gs, nullptr, nullptr);
}

int kit_dlist_message(kit_dlist* list, uint32_t number, const void* data, int length, const kit_gstate* gs) {
    Record r = call(Kind::Message, list->current_clip, length);
    r.argument = int64_t(number);
    // The page's own group composites only a page that paints with transparency otherwise.
    const kit_group* group = number == KIT_MSG_GROUP && data != nullptr && length >= int(sizeof(kit_group))
                                 ? static_cast<const kit_group*>(data)
                                 : nullptr;
    const bool page_group = group != nullptr && group->page != 0;
    if (group != nullptr && group->op == KIT_GROUP_BEGIN && group->isolated != 0 &&
        (group->space == KIT_CS_GRAY || group->space == KIT_CS_RGB))
        list->gray_rgb_groups = true;
    const bool transparency = list->transparency;
    const int result = record_payload(list, r, *gs, &kEmptyBox, nullptr, [&](Payload& p) {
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
            p.value = data;
        }
    });
    if (page_group && gs->transparency.active == 0) list->transparency = transparency;
    return result;
}

int kit_dlist_count(const kit_dlist* list) { return list->count; }

size_t kit_dlist_bytes(const kit_dlist* list) {
    settle(list);
    return list->arena.Bytes() + list->bands.Bytes() + list->states.Bytes() + list->image_forms.Bytes() +
           list->clips.size() * sizeof(ClipNode) + list->side_bytes + kit_dlist_store_memory_bytes(list->store);
}

kit_box kit_dlist_box(const kit_dlist* list) { return list->box; }

double kit_dlist_object_lines(const kit_dlist* list) {
    settle(list);
    double lines = 0;
    size_t painting = 0;
    for (const kitdlist::BandIndex::Block& b : list->bands.Blocks()) {
        if (b.y0 > b.y1) continue;
        lines += double(b.y1) - double(b.y0);
        ++painting;
    }
    return painting > 0 ? lines / double(painting) : 0;
}
int kit_dlist_transparency(const kit_dlist* list) { return list->transparency ? 1 : 0; }
int kit_dlist_gray_rgb_groups(const kit_dlist* list) { return list->gray_rgb_groups ? 1 : 0; }
int kit_dlist_blends(const kit_dlist* list) { return list->blends ? 1 : 0; }
int kit_dlist_images(const kit_dlist* list) { return list->images.empty() ? 0 : 1; }

namespace {

// The paths a playback hands to its chain: the current path (what the path
// slot gets) and text outlines apart, so that an outline never changes the
// path a device was given as current.
struct PlayPaths {
    kitdlist::PathScratch current, outline, image;
};

// The clips pushed into the playback chain, outermost first.
class ClipReplay {
  public:
    ClipReplay(const kit_dlist& list, kit_chain* chain, PlayPaths& paths)
        : m_list(list), m_chain(chain), m_paths(paths) {}

    // Pops and pushes until the chain's clip is `target`.
    int MoveTo(int target) {
        std::vector<int>& wanted = m_wanted;
        wanted.clear();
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
            kit_path* path = m_paths.current.Unpack(node.path);
            if (path == nullptr) return KIT_E_VMerror;
            int rc = kit_call(&device_procs::path, m_chain, path, 0);
            if (rc == 0) rc = kit_call(&device_procs::clip, m_chain, node.rule);
            if (rc != 0) return rc;
            m_pushed.push_back(wanted[i]);
        }
        return 0;
    }

  private:
    const kit_dlist& m_list;
    kit_chain* m_chain;
    PlayPaths& m_paths;
    std::vector<int> m_pushed, m_wanted;
};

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

// One playback into a chain for one band.
class Playback {
  public:
    Playback(kit_dlist* list, kit_chain* chain, const kit_box& band, kit_dlist_reader* reader)
        : m_list(list),
          m_chain(chain),
          m_band(band),
          m_reader(reader),
          m_live(kit_current_gstate()),
          m_audience(chain),
          m_painter_clips(m_audience.PainterClips()),
          m_clips(*list, chain, m_paths) {
        for (int k = 0; k < kKinds; ++k) {
            const Kind kind = Kind(k);
            const Reach reach = m_audience.Of(kind);
            const bool clip_or_path =
                kind == Kind::Path || kind == Kind::ClipPush || kind == Kind::ClipPop || kind == Kind::Clip;
            // The painter gets each painting object's clips and path just before it.
            if (reach == Reach::Nobody || (m_painter_clips && clip_or_path)) m_untaken |= kind_bit(kind);
            if (reach == Reach::Painter && paints(kind)) m_culled |= kind_bit(kind);
        }
        if (m_audience.Of(Kind::Colour) == Reach::Nobody) m_untaken |= kCarriesColour;
        if (m_audience.Of(Kind::Path) == Reach::Nobody || m_painter_clips) m_untaken |= kCarriesPath;
    }

    // Whether a block of records holds nothing this band takes: the calls no
    // device takes, and painting objects off the band's lines that only the
    // painter would get.
    bool Passes(const kitdlist::BandIndex::Block& block) const {
        const uint32_t taken = block.kinds & ~m_untaken;
        if (taken == 0) return true;
        if ((taken & ~m_culled) != 0) return false;
        return block.y0 > block.y1 || block.y0 > m_band.y1 || m_band.y0 > block.y1;
    }

    int Play(const Record& r) {
        // The calls it carries, as they were recorded before it.
        const bool colour = (r.calls & kColourCall) != 0 && (m_untaken & kCarriesColour) == 0;
        const bool path = (r.calls & kPathCall) != 0 && (m_untaken & kCarriesPath) == 0;
        const Reach reach = m_audience.Of(r.kind);
        const bool own = (m_untaken & kind_bit(r.kind)) == 0 &&
                         !(reach == Reach::Painter && paints(r.kind) && !meets(culling_box(r), m_band));
        if (!colour && !path && !own) return 0;
        m_list->states.Put(r.state, m_live);
        if (colour) {
            if (const int rc = kit_call(&device_procs::color, m_chain, int(r.reason)); rc != 0) return rc;
        }
        if (path) {
            if (const int rc = Path(r.path, 0); rc != 0) return rc;
        }
        if (!own) return 0;
        if (!paints(r.kind) || !m_painter_clips) return Call(r);
        // For the painter alone: under its clip, through the path slot and its fill or stroke slot.
        if (const int rc = m_clips.MoveTo(r.clip); rc != 0) return rc;
        if (r.kind == Kind::Fill || r.kind == Kind::Stroke) {
            m_list->states.Put(r.state, m_live);
            if (const int rc = Path(r.path, 0); rc != 0) return rc;
        }
        return Call(r);
    }

    int Finish() { return m_painter_clips ? m_clips.MoveTo(-1) : 0; }

  private:
    int Path(const uint8_t* packed, int argument) {
        // A path call without a path goes down as it came.
        kit_path* path = nullptr;
        if (!kitdlist::PackedPathIsNone(packed) && (path = m_paths.current.Unpack(packed)) == nullptr)
            return KIT_E_VMerror;
        return kit_call(&device_procs::path, m_chain, path, argument);
    }

    // The record's own call, as the recording chain got it.
    int Call(const Record& r) {
        m_list->states.Put(r.state, m_live);
        switch (r.kind) {
        case Kind::Fill: return kit_call(&device_procs::fill, m_chain, int(r.value));
        case Kind::Stroke: return kit_call(&device_procs::stroke, m_chain, r.stroke);
        case Kind::Shading: return kitdlist::PlayShading(*m_list->shadings[r.index], m_chain);
        case Kind::Image:
            return kitdlist::PlayImage(*m_list->images[r.index], m_list->image_forms, m_list->store, m_reader,
                                       m_paths.image, m_chain, m_band);
        case Kind::Text: {
            kit_path* outline = nullptr;
            if (r.path != nullptr && (outline = m_paths.outline.Unpack(r.path)) == nullptr) return KIT_E_VMerror;
            kit_text_paint paint{{r.text_bytes, r.text_length, r.text_origin}, outline};
            return kit_call(&device_procs::text, m_chain, &paint.text, int(r.value));
        }
        case Kind::Path: return Path(r.path, r.value);
        case Kind::Shape: return kit_call(&device_procs::shape, m_chain, m_list->shapes[r.index]);
        case Kind::Clip: return kit_call(&device_procs::clip, m_chain, int(r.value));
        case Kind::ClipPush: {
            // A clip that had no current path clips everything away: its empty path goes first.
            if (kitdlist::PackedPathSegments(r.path) == 0) {
                if (const int rc = Path(r.path, 0); rc != 0) return rc;
            }
            return kit_call(&device_procs::clip, m_chain, int(r.value));
        }
        case Kind::ClipPop: return kit_call(&device_procs::clip, m_chain, int(KIT_CLIP_POP));
        case Kind::Colour: return kit_call(&device_procs::color, m_chain, int(r.value));
        case Kind::Pattern: {
            kit_pattern pattern = m_list->payloads[r.index]->pattern;
            m_live->colour.pattern = &pattern;
            const int rc = kit_call(&device_procs::setpattern, m_chain, &pattern);
            m_live->colour.pattern = nullptr;
            return rc;
        }
        case Kind::Font: return kit_call(&device_procs::setfont, m_chain, int(r.value));
        case Kind::Glyphs: {
            const Payload& p = *m_list->payloads[r.index];
            kit_glyphs glyphs{int(p.codes.size()), p.codes.empty() ? nullptr : p.codes.data(),
                              p.positions.empty() ? nullptr : p.positions.data(),
                              p.is_text ? reinterpret_cast<const char*>(p.bytes.data()) : nullptr, int(p.bytes.size())};
            return kit_call(&device_procs::glyphs, m_chain, &glyphs);
        }
        case Kind::Extra: return kit_call(extra_slot(r.value), m_chain, intptr_t(r.argument));
        case Kind::Message: return Message(r);
        }
        return 0;
    }

    int Message(const Record& r) {
        // Devices may write into a message; each band sends a fresh copy.
        const Payload& p = *m_list->payloads[r.index];
        const uint32_t number = uint32_t(r.argument);
        if (p.is_profile) {
            kit_icc_profile profile = p.profile;
            profile.data = p.bytes.data();
            profile.result = -1;
            return kit_call(&device_procs::user, m_chain, number, static_cast<void*>(&profile), int(r.value));
        }
        if (p.bytes.empty()) {
            return kit_call(&device_procs::user, m_chain, number, const_cast<void*>(p.value), int(r.value));
        }
        m_scratch.assign(p.bytes.begin(), p.bytes.end());
        return kit_call(&device_procs::user, m_chain, number, static_cast<void*>(m_scratch.data()), int(r.value));
    }

    kit_dlist* m_list;
    kit_chain* m_chain;
    kit_box m_band;
    kit_dlist_reader* m_reader;
    kit_gstate* m_live;
    Audience m_audience;
    bool m_painter_clips;
    uint32_t m_untaken = 0;  // the kinds' bits (kind_bit, kCarries...) of what no device takes
    uint32_t m_culled = 0;   // of painting objects the painter alone takes, where they meet the band
    PlayPaths m_paths;
    ClipReplay m_clips;
    std::vector<uint8_t> m_scratch;
};

}  // namespace

int kit_dlist_play(kit_dlist* list, kit_chain* chain, const kit_box* band, kit_dlist_reader* reader) {
    if (const int rc = write_open(list); rc != 0) return rc;
    kit_gstate* live = kit_current_gstate();
    const kit_gstate saved = *live;
    kit_path* band_path = kit_path_rect(band);
    if (band_path == nullptr) return KIT_E_VMerror;
    int rc = kit_call(&device_procs::path, chain, band_path, 0);
    if (rc == 0) rc = kit_call(&device_procs::clip, chain, int(KIT_CLIP_BAND));
    try {
        // Calls nobody takes are left out, and so are painting objects off the band
        // that only the painter would get: it would paint nothing of them here.
        Playback playback(list, chain, *band, reader);
        const std::vector<kitdlist::BandIndex::Block>& blocks = list->bands.Blocks();
        const std::vector<kitdlist::RecordArena::Chunk>& chunks = list->arena.Chunks();
        Record r;
        for (size_t i = 0; rc == 0 && i < blocks.size(); ++i) {
            const kitdlist::BandIndex::Block& block = blocks[i];
            if (playback.Passes(block)) continue;
            // A block ends where the next one starts, or with its chunk.
            const kitdlist::RecordArena::Chunk& chunk = chunks[block.chunk];
            const bool next_here = i + 1 < blocks.size() && blocks[i + 1].chunk == block.chunk;
            const uint8_t* end = chunk.data + (next_here ? blocks[i + 1].offset : chunk.used);
            Running running{block.state, block.clip};
            for (const uint8_t* at = chunk.data + block.offset; rc == 0 && at < end;) {
                at = decode(at, running, &r);
                rc = playback.Play(r);
            }
        }
        if (rc == 0) rc = playback.Finish();
    } catch (const std::bad_alloc&) {
        rc = KIT_E_VMerror;
    }
    *live = saved;
    kit_destroy(&band_path->header);
    return rc;
}
