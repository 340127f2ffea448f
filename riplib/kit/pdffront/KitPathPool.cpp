#include "riplib/kit/pdffront/KitPathPool.h"

#include <algorithm>
#include <new>

namespace {

// The recording chain holds a path or two at a time (its current path, the
// list's open record), so a few kept paths always leave one free.
constexpr size_t kKept = 4;
// Room for a glyph's outline or a curve of a drawing without growing.
constexpr int kSmallest = 64;
// A path larger than this is rare, and its array is not kept past its use.
constexpr int kLargest = 1 << 16;

bool held_elsewhere(const kit_path* path) { return __atomic_load_n(&path->header.refcount, __ATOMIC_ACQUIRE) > 1; }

}  // namespace

KitPathPool::~KitPathPool() {
    for (const Kept& k : m_kept) kit_destroy(&k.path->header);
}

kit_path* KitPathPool::Take(int segments) {
    segments = std::max(segments, 0);
    if (segments > kLargest) return kit_path_new(segments);
    Kept* chosen = nullptr;
    for (Kept& k : m_kept) {
        if (held_elsewhere(k.path)) continue;
        if (k.capacity >= segments) {
            chosen = &k;
            break;
        }
        // A free path too small is made again, unless another free one fits.
        if (chosen == nullptr) chosen = &k;
    }
    if (chosen == nullptr || chosen->capacity < segments) {
        const int capacity = std::max(segments, kSmallest);
        kit_path* made = kit_path_new(capacity);
        if (made == nullptr) return nullptr;
        if (chosen != nullptr) {
            kit_destroy(&chosen->path->header);
            *chosen = {made, capacity};
        } else if (m_kept.size() < kKept) {
            try {
                m_kept.push_back({made, capacity});
            } catch (const std::bad_alloc&) {
                made->nsegments = segments;
                return made;
            }
            chosen = &m_kept.back();
        } else {
            // Every kept path is held: this one is the caller's alone.
            made->nsegments = segments;
            return made;
        }
    }
    kit_path* path = chosen->path;
    path->nsegments = segments;
    path->charpath = 0;
    path->bbox = {};
    kit_path_unplace(path);
    kit_ref(&path->header);
    return path;
}
