#pragma once
#include <vector>

#include "riplib/kit/raster/kit_raster_scan.h"

// Clip regions as spans: for each line of a band, the sorted and disjoint runs
// of pixels inside the clip.

namespace kitraster {

struct Interval {
    int x0, x1;  // pixels x0 .. x1 - 1
};

class Region {
  public:
    Region(int top, int lines);  // empty

    // The runs of device line y (none outside the band).
    const Interval* Line(int y, int* count) const;
    // The pixels inside both.
    Region Intersect(const Region& other) const;

    // Building, line after line from the top: runs of a line in order.
    void Add(int y, int x0, int x1);
    void Finish();

  private:
    void AdvanceTo(int line);

    int m_top, m_lines;
    int m_filled = 0;          // lines whose start is set
    std::vector<int> m_start;  // per line, its first run; one more for the end
    std::vector<Interval> m_runs;
};

// Turns coverage into a region: a pixel is inside when its cover reaches the
// threshold.
class RegionBuilder final : public CoverageSink {
  public:
    RegionBuilder(Region* region, int threshold) : CoverageSink(threshold), m_region(region) {}
    void Pixels(int y, int x0, int x1) override { m_region->Add(y, x0, x1); }

  private:
    Region* m_region;
};

}  // namespace kitraster
