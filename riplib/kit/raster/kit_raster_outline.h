#pragma once
#include <cstddef>
#include <vector>

#include "agg_trans_affine.h"
#include "riplib/kit/api/kit_large_allocator.h"
#include "riplib/kit/api/kit_records.h"
#include "riplib/kit/raster/kit_raster_kept_lists.h"
#include "riplib/kit/raster/kit_raster_scan.h"

// Outlines for the scanner: filled paths and stroked paths.

namespace kitraster {

// The segment lists of outlines trimmed to their bands (FillOutline's parts).
using OutlineLists = KeptLists<kit_segment>;

// The path (device space, moved by `transform`) to be filled, as Scanner::Paint
// asks for it: put into the scanner's band, or into each part of the band an
// outline of too many cells is cut into. A part is trimmed from the larger part
// it was cut from rather than from the whole path, so a path of many points
// costs the points of the band at each cut, not the whole path each time.
// The path must outlive the object, and `lists` (which keeps the parts' lists
// for the next outline; NULL: their memory goes with the object) too.
class FillOutline {
  public:
    FillOutline(const kit_path& path, const agg::trans_affine& transform, OutlineLists* lists = nullptr);
    ~FillOutline();
    FillOutline(const FillOutline&) = delete;
    FillOutline& operator=(const FillOutline&) = delete;
    // Adds the outline to the scanner's lines. False when the path holds a
    // coordinate that is not finite; nothing is added then.
    bool operator()(Scanner& scanner);

  private:
    class Segments;
    struct Part;
    OutlineLists::List NewList();
    void GiveBack(Part& part);
    void DropPart();
    // The rows of a part of a single line (band_rows): it is never cut again.
    static constexpr double kSingleLineRows = 5;
    // A path of more segments is kept trimmed to its band at once, so that the
    // band's parts, should it be cut, need not walk the whole path again.
    static constexpr int kKeptFrom = 4096;
    const kit_path& m_path;
    agg::trans_affine m_transform;
    OutlineLists* m_lists;
    int m_calls = 0;
    std::vector<Part> m_parts;  // the parts kept, each inside the one before
};

// Adds the outline of the stroked path (device space). Width and dashes are in
// user space, which `ctm` maps to device space. `*thin` tells whether the
// stroke asked for less than a device pixel in every direction (hairlines among
// them): such a stroke is meant for the any-part rule, on contone pages too
// (see kit_raster_stroke), and inks the pixels its line passes through; any
// other stroke is at least one device pixel wide. False when the path or the
// parameters are not finite.
bool AddStroke(Scanner& scanner, const kit_path& path, const kit_stroke_params& stroke, const kit_matrix& ctm,
               bool* thin);

}  // namespace kitraster
