#pragma once
#include <vector>

#include "riplib/kit/api/kit_records.h"

// The path objects a page's fills, strokes, clips and glyphs go down the chain
// in. A page makes one for every object it paints (thousands of glyphs), so a
// path that no device holds any more is used again for the next one, and a page
// allocates a path only when the devices hold on to those it has.
class KitPathPool {
  public:
    KitPathPool() = default;
    KitPathPool(const KitPathPool&) = delete;
    KitPathPool& operator=(const KitPathPool&) = delete;
    ~KitPathPool();

    // A path of `segments` segments (their contents left to the caller, its
    // box and glyph flag cleared), with one reference for the caller, who drops
    // it with kit_destroy as for any path. NULL out of memory.
    kit_path* Take(int segments);

  private:
    struct Kept {
        kit_path* path;  // the pool's reference
        int capacity;    // segments its array holds
    };
    std::vector<Kept> m_kept;
};
