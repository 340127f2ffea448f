#include "riplib/kit/dlist/kit_dlist_paths.h"

#include <algorithm>
#include <cstring>

#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_objects.h"
#include "riplib/kit/api/kit_path_box.h"
#include "riplib/kit/api/kit_path_place.h"
#include "riplib/kit/dlist/kit_dlist.h"

namespace kitdlist {

namespace {

// The first byte of a packing.
enum Form : uint8_t {
    kGeneral = 0,  // u32 bytes, i32 segments, u8 charpath, the bbox (4 doubles), then per segment its kind and points
    // Closed rectangles of corners (a, b) and (c, d), x0 y0 x1 y1 as 4 doubles,
    // whose bbox is their points' box: going along x first (a b, c b, c d, a d)
    // or along y first (a b, a d, c d, c b).
    kRectAlongX = 1,
    kRectAlongY = 2,
    kNone = 3,  // no path at all
    // A path of many segments kept as the object itself: the head of kGeneral,
    // then the path's address (the list holds a reference to it).
    kShared = 4,
    // A path placed from another (a glyph's outline): the head of kGeneral
    // without its box (the box of the placed points), then the outline's
    // address (the list holds a reference to it), the matrix and the origin it
    // was placed with. Playback places it again.
    kPlaced = 5,
    // Added to a rectangle's form: a line back to its first corner comes before
    // the close (as a front end that closes subpaths explicitly makes them).
    kReturns = 0x10,
};

constexpr size_t kRectBytes = 1 + 4 * sizeof(double);
constexpr size_t kGeneralHead = 1 + sizeof(uint32_t) + sizeof(int32_t) + 1 + 4 * sizeof(double);
constexpr size_t kSharedBytes = kGeneralHead + sizeof(kit_path*);
constexpr size_t kPlacedHead = kGeneralHead - sizeof(kit_box);
constexpr size_t kPlacedBytes = kPlacedHead + sizeof(kit_path*) + sizeof(kit_matrix) + sizeof(kit_point);
// From this many segments a path is shared rather than copied: each band
// that plays it back would otherwise unpack a copy of its own (56 bytes a
// segment), one for every band being rendered at once.
constexpr int kShareFrom = 1 << 16;

template <typename T>
T get(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

int points_of(int kind) { return kind == KIT_SEG_CURVE ? 3 : kind == KIT_SEG_CLOSE ? 0 : 1; }

bool same_box(const kit_box& a, const kit_box& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool eq(double u, double v) { return std::memcmp(&u, &v, sizeof u) == 0; }

// The rectangle form of a path, or kGeneral.
int rect_form(const kit_path& path) {
    const int n = path.nsegments;
    if ((n != 5 && n != 6) || path.charpath != 0) return kGeneral;
    const kit_segment* s = path.segments;
    if (s[0].kind != KIT_SEG_MOVE || s[n - 1].kind != KIT_SEG_CLOSE) return kGeneral;
    for (int i = 1; i < n - 1; ++i) {
        if (s[i].kind != KIT_SEG_LINE) return kGeneral;
    }
    const kit_point &p0 = s[0].p[0], &p1 = s[1].p[0], &p2 = s[2].p[0], &p3 = s[3].p[0];
    if (n == 6 && !(eq(s[4].p[0].x, p0.x) && eq(s[4].p[0].y, p0.y))) return kGeneral;
    int form = kGeneral;
    if (eq(p1.y, p0.y) && eq(p2.x, p1.x) && eq(p3.x, p0.x) && eq(p3.y, p2.y)) form = kRectAlongX;
    else if (eq(p1.x, p0.x) && eq(p2.y, p1.y) && eq(p3.y, p0.y) && eq(p3.x, p2.x)) form = kRectAlongY;
    // The box is kept only where it is the points' own.
    if (form == kGeneral || !same_box(path.bbox, kit_path_box(&path))) return kGeneral;
    return n == 6 ? form | kReturns : form;
}

int rect_segments(const uint8_t* packed) { return (packed[0] & kReturns) != 0 ? 6 : 5; }

bool has_head(const uint8_t* packed) { return packed[0] == kGeneral || packed[0] == kShared || packed[0] == kPlaced; }

kit_path* shared_of(const uint8_t* packed) { return get<kit_path*>(packed + kGeneralHead); }

// A placed packing's path placed into `to`; the box of its points.
kit_box place_packed(const uint8_t* packed, kit_segment* to) {
    const uint8_t* at = packed + kPlacedHead;
    const kit_path* from = get<kit_path*>(at);
    at += sizeof from;
    KitPointBox box;
    kit_place_segments(from->segments, size_t(get<int32_t>(packed + 5)), get<kit_matrix>(at),
                       get<kit_point>(at + sizeof(kit_matrix)), to, &box);
    return box.Box();
}

// The head of a general or shared packing at `head`.
void write_head(uint8_t* head, int form, size_t bytes, const kit_path& path) {
    *head++ = uint8_t(form);
    const uint32_t size = uint32_t(bytes);
    const int32_t nsegments = path.nsegments;
    std::memcpy(head, &size, sizeof size), head += sizeof size;
    std::memcpy(head, &nsegments, sizeof nsegments), head += sizeof nsegments;
    *head++ = path.charpath != 0 ? 1 : 0;
    std::memcpy(head, &path.bbox, sizeof path.bbox);
}

// Room for `n` placed segments: a glyph's outline (dozens of segments) on the
// stack, a larger one on the heap. Not thread_local storage: a thread-local
// object with a destructor keeps the library loaded as long as the thread
// that touched it lives, and the next job's load would find this job's state.
class PlacedRoom {
  public:
    explicit PlacedRoom(size_t n) {
        if (n > kOnStack) heap_.resize(n);
    }
    kit_segment* data() { return heap_.empty() ? stack_ : heap_.data(); }

  private:
    static constexpr size_t kOnStack = 128;
    kit_segment stack_[kOnStack];
    std::vector<kit_segment> heap_;
};

// Whether `path` is its placing's points, bit for bit where a packing keeps
// them, with the box of those points: a device on the way may have changed a
// placed path without saying so.
bool is_placed(const kit_path& path) {
    const kit_path* from = path.placed_from;
    if (from == nullptr || from->nsegments != path.nsegments || path.nsegments <= 0) return false;
    PlacedRoom room(size_t(path.nsegments));
    kit_segment* const placed = room.data();
    KitPointBox points;
    kit_place_segments(from->segments, size_t(from->nsegments), path.placed_by, path.placed_at, placed, &points);
    for (int i = 0; i < path.nsegments; ++i) {
        const kit_segment &a = placed[i], &b = path.segments[i];
        if (a.kind != b.kind) return false;
        const int n = points_of(a.kind);
        for (int k = 0; k < n; ++k) {
            if (!eq(a.p[k].x, b.p[k].x) || !eq(a.p[k].y, b.p[k].y)) return false;
        }
    }
    return same_box(path.bbox, points.Box());
}

}  // namespace

bool PackedPathIsNone(const uint8_t* packed) { return packed[0] == kNone; }
bool PackedPathIsRect(const uint8_t* packed) {
    const int form = packed[0] & ~kReturns;
    return form == kRectAlongX || form == kRectAlongY;
}

void PackPath(const kit_path* p, std::vector<uint8_t>& out, kit_box* box, std::vector<kit_path*>* shared) {
    if (p == nullptr) {
        out.push_back(kNone);
        if (box != nullptr) *box = {1, 1, 0, 0};
        return;
    }
    const kit_path& path = *p;
    const int form = rect_form(path);
    if (form != kGeneral) {
        const kit_point &p0 = path.segments[0].p[0], &p2 = path.segments[2].p[0];
        const double corners[4] = {p0.x, p0.y, p2.x, p2.y};
        const size_t start = out.size();
        out.resize(start + kRectBytes);
        out[start] = uint8_t(form);
        std::memcpy(out.data() + start + 1, corners, sizeof corners);
        // A rectangle's box is its points' (rect_form saw to it).
        if (box != nullptr) *box = path.bbox;
        return;
    }
    const int count = path.nsegments;
    const size_t start = out.size();
    if (shared != nullptr && count >= kShareFrom) {
        shared->reserve(shared->size() + 1);
        out.resize(start + kSharedBytes);
        write_head(out.data() + start, kShared, kSharedBytes, path);
        kit_path* const self = const_cast<kit_path*>(p);
        std::memcpy(out.data() + start + kGeneralHead, &self, sizeof self);
        kit_ref(&self->header);
        shared->push_back(self);
        if (box != nullptr) *box = kit_path_box(&path);
        return;
    }
    if (shared != nullptr && is_placed(path)) {
        // Room for the reference first (a page names outlines by the thousand).
        if (shared->size() == shared->capacity()) shared->reserve(std::max<size_t>(64, 2 * shared->size()));
        out.resize(start + kPlacedBytes);
        uint8_t* at = out.data() + start;
        write_head(at, kPlaced, kPlacedBytes, path);
        at += kPlacedHead;
        kit_path* const from = path.placed_from;
        std::memcpy(at, &from, sizeof from);
        std::memcpy(at + sizeof from, &path.placed_by, sizeof path.placed_by);
        std::memcpy(at + sizeof from + sizeof path.placed_by, &path.placed_at, sizeof path.placed_at);
        kit_ref(&from->header);
        shared->push_back(from);
        if (box != nullptr) *box = path.bbox;
        return;
    }
    // Written in place into room for the most a path of its segments can
    // take, then cut to what it took: a glyph's outline has dozens of segments.
    out.resize(start + kGeneralHead + size_t(count) * (1 + 3 * sizeof(kit_point)));
    uint8_t* at = out.data() + start + kGeneralHead;
    // Each kind copies its points by a copy of fixed size (the bytes written
    // may alias the path, so the loop reads its segments through locals).
    KitPointBox points;
    const kit_segment* const segments = path.segments;
    for (int i = 0; i < count; ++i) {
        const kit_segment& s = segments[i];
        const int kind = s.kind;
        *at++ = uint8_t(kind);
        if (kind == KIT_SEG_CURVE) {
            const kit_point a = s.p[0], b = s.p[1], c = s.p[2];
            std::memcpy(at, &a, sizeof a);
            std::memcpy(at + sizeof a, &b, sizeof b);
            std::memcpy(at + 2 * sizeof a, &c, sizeof c);
            at += 3 * sizeof a;
            points.Add(a);
            points.Add(b);
            points.Add(c);
        } else if (kind != KIT_SEG_CLOSE) {
            const kit_point a = s.p[0];
            std::memcpy(at, &a, sizeof a);
            at += sizeof a;
            points.Add(a);
        }
    }
    const size_t bytes = size_t(at - (out.data() + start));
    write_head(out.data() + start, form, bytes, path);
    out.resize(start + bytes);
    if (box != nullptr) *box = points.Box();
}

size_t PackedPathSize(const uint8_t* packed) {
    return has_head(packed) ? get<uint32_t>(packed + 1) : packed[0] == kNone ? 1 : kRectBytes;
}

int PackedPathSegments(const uint8_t* packed) {
    return has_head(packed) ? get<int32_t>(packed + 5) : packed[0] == kNone ? 0 : rect_segments(packed);
}

kit_box PackedPathBox(const uint8_t* packed) {
    if (packed[0] == kNone) return {1, 1, 0, 0};
    if (PackedPathIsRect(packed)) {
        const double x0 = get<double>(packed + 1), y0 = get<double>(packed + 9);
        const double x1 = get<double>(packed + 17), y1 = get<double>(packed + 25);
        return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    }
    if (packed[0] == kShared) return kit_path_box(shared_of(packed));
    if (packed[0] == kPlaced) {
        PlacedRoom room(size_t(get<int32_t>(packed + 5)));
        return place_packed(packed, room.data());
    }
    // The points' box, as kit_path_box finds it.
    KitPointBox box;
    const int n = get<int32_t>(packed + 5);
    const uint8_t* at = packed + kGeneralHead;
    for (int i = 0; i < n; ++i) {
        const int kind = *at++;
        for (int p = 0; p < points_of(kind); ++p, at += sizeof(kit_point)) box.Add(get<kit_point>(at));
    }
    return box.Box();
}

void UnpackPath(const uint8_t* packed, kit_path* path) {
    if (packed[0] == kNone) {
        path->nsegments = 0;
        path->charpath = 0;
        path->bbox = {1, 1, 0, 0};
        return;
    }
    if (PackedPathIsRect(packed)) {
        const double a = get<double>(packed + 1), b = get<double>(packed + 9);
        const double c = get<double>(packed + 17), d = get<double>(packed + 25);
        const bool along_x = (packed[0] & ~kReturns) == kRectAlongX;
        const kit_point corners[5] = {{a, b},
                                      along_x ? kit_point{c, b} : kit_point{a, d},
                                      {c, d},
                                      along_x ? kit_point{a, d} : kit_point{c, b},
                                      {a, b}};
        const int n = rect_segments(packed);
        for (int i = 0; i < n - 1; ++i)
            path->segments[i] = {i == 0 ? KIT_SEG_MOVE : KIT_SEG_LINE, {corners[i], {}, {}}};
        path->segments[n - 1] = {KIT_SEG_CLOSE, {}};
        path->nsegments = n;
        path->charpath = 0;
        path->bbox = PackedPathBox(packed);
        return;
    }
    const int n = get<int32_t>(packed + 5);
    path->charpath = packed[9];
    path->nsegments = n;
    // A placed path is packed only where its box is its points'.
    if (packed[0] == kPlaced) {
        path->bbox = place_packed(packed, path->segments);
        return;
    }
    path->bbox = get<kit_box>(packed + 10);
    path->nsegments = n;
    if (packed[0] == kShared) {
        std::memcpy(path->segments, shared_of(packed)->segments, size_t(n) * sizeof(kit_segment));
        return;
    }
    const uint8_t* at = packed + kGeneralHead;
    kit_segment* const segments = path->segments;
    for (int i = 0; i < n; ++i) {
        kit_segment& s = segments[i];
        const int kind = *at++;
        s.kind = kind;
        if (kind == KIT_SEG_CURVE) {
            s.p[0] = get<kit_point>(at);
            s.p[1] = get<kit_point>(at + sizeof(kit_point));
            s.p[2] = get<kit_point>(at + 2 * sizeof(kit_point));
            at += 3 * sizeof(kit_point);
        } else {
            s.p[0] = kind == KIT_SEG_CLOSE ? kit_point{} : get<kit_point>(at);
            s.p[1] = s.p[2] = {};
            if (kind != KIT_SEG_CLOSE) at += sizeof(kit_point);
        }
    }
    path->nsegments = n;
}

PathScratch::~PathScratch() {
    if (m_path != nullptr) kit_destroy(&m_path->header);
}

kit_path* PathScratch::Unpack(const uint8_t* packed) {
    // Every band plays the very path back; nobody changes a path others hold.
    if (packed[0] == kShared) return shared_of(packed);
    const int n = PackedPathSegments(packed);
    // A path a device still holds is left to it.
    if (m_path != nullptr && __atomic_load_n(&m_path->header.refcount, __ATOMIC_ACQUIRE) > 1) {
        kit_destroy(&m_path->header);
        m_path = nullptr;
    }
    if (m_path == nullptr || n > m_capacity) {
        if (m_path != nullptr) kit_destroy(&m_path->header);
        // Room for the common small paths, so that the next ones fit.
        const int capacity = std::max(n, 8);
        m_path = kit_path_new(capacity);
        m_capacity = m_path != nullptr ? capacity : 0;
        if (m_path == nullptr) return nullptr;
    }
    UnpackPath(packed, m_path);
    return m_path;
}

}  // namespace kitdlist
