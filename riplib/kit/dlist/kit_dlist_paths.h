#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "riplib/kit/api/kit_records.h"

// Paths as the display list keeps them: packed into its record bytes rather
// than as counted objects of their own, so that a page of many small fills
// holds a few dozen bytes for each. An axis-aligned rectangle (the most common
// path by far) keeps only its two corners; any other path its segments with the
// points each kind has. Coordinates stay doubles: what is played back is the
// path that was recorded, bit for bit.

namespace kitdlist {

// Appends the packing of `path` (NULL: no path) to `out`, and gives the box of
// its points (kit_path_box of the path) in *box when asked. With `shared`, a
// path of very many segments is not copied: the packing names the path itself,
// a reference to it is added to *shared (for the caller to drop once the
// packing is gone), and playback hands that path on.
void PackPath(const kit_path* path, std::vector<uint8_t>& out, kit_box* box = nullptr,
              std::vector<kit_path*>* shared = nullptr);
// Whether the packing is of no path, or of a rectangle (whose box is its own).
bool PackedPathIsNone(const uint8_t* packed);
bool PackedPathIsRect(const uint8_t* packed);
// The bytes a packing takes, read from its first bytes.
size_t PackedPathSize(const uint8_t* packed);
// The box of the packed path's points (kit_path_box of the path).
kit_box PackedPathBox(const uint8_t* packed);
// The number of segments of the packed path.
int PackedPathSegments(const uint8_t* packed);
// Unpacks a path into `path`, whose segment array holds at least PackedPathSegments.
void UnpackPath(const uint8_t* packed, kit_path* path);

// The counted path objects a playback hands to its chain, made from packings.
// A path nobody else keeps a reference to is used again for the next packing,
// so a band allocates a path only when a device holds on to the last one.
class PathScratch {
  public:
    PathScratch() = default;
    PathScratch(const PathScratch&) = delete;
    PathScratch& operator=(const PathScratch&) = delete;
    ~PathScratch();
    // The path of the packing, borrowed until the next call; NULL out of memory.
    kit_path* Unpack(const uint8_t* packed);

  private:
    kit_path* m_path = nullptr;
    int m_capacity = 0;  // segments m_path's array holds
};

}  // namespace kitdlist
