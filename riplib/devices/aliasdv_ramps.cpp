#include <algorithm>
#include <cstdio>
#include <vector>

#include "riplib/devices/aliasdv.h"
#include "riplib/kit/api/kit_region.h"

namespace {

struct Run {
    int x0, x1;
    bool operator==(const Run& o) const { return x0 == o.x0 && x1 == o.x1; }
};

// Rows ylo .. yhi - 1 that share one list of runs.
struct RowBand {
    int ylo, yhi;
    std::vector<Run> runs;
};

// The area's rows, adjacent rows with equal runs joined (the area is canonical:
// sorted, disjoint runs).
std::vector<RowBand> row_bands(const kit_shape& area) {
    std::vector<RowBand> bands;
    for (int i = 0; i < area.nspans;) {
        const int y = area.spans[i].y;
        std::vector<Run> runs;
        for (; i < area.nspans && area.spans[i].y == y; ++i) runs.push_back({area.spans[i].x0, area.spans[i].x1});
        if (!bands.empty() && bands.back().yhi == y && bands.back().runs == runs) {
            ++bands.back().yhi;
        } else {
            bands.push_back({y, y + 1, std::move(runs)});
        }
    }
    return bands;
}

// The parts of `a` that `b` does not cover (both sorted and disjoint).
std::vector<Run> uncovered(const std::vector<Run>& a, const std::vector<Run>* b) {
    if (b == nullptr) return a;
    std::vector<Run> out;
    for (const Run& r : a) {
        int from = r.x0;
        for (const Run& c : *b) {
            if (c.x1 <= from || c.x0 >= r.x1) continue;
            if (c.x0 > from) out.push_back({from, c.x0});
            from = std::max(from, c.x1);
        }
        if (from < r.x1) out.push_back({from, r.x1});
    }
    return out;
}

class Ramps {
  public:
    Ramps(const kit_band_raster& band, int threshold, int width, bool stop)
        : m_band(band),
          m_bytes(band.bits / 8),
          m_threshold(std::min(threshold, 256)),
          m_length(std::min(width, int(ALIASDV_MAX_RAMP))),
          m_stop(stop) {}

    // One ramp line from the edge pixel (x, y) outward by (dx, dy), as far as
    // the band's bound in that direction allows.
    void Line(int x, int y, int dx, int dy) const {
        const int room = dx < 0   ? x - m_band.x0
                         : dx > 0 ? m_band.x1 - 1 - x
                         : dy < 0 ? y - m_band.y0
                                  : m_band.y1 - 1 - y;
        const int n = std::min(m_length, room);
        if (n <= 0 || m_threshold <= 0) return;
        const uint8_t* edge = Pixel(x, y);
        int weight = m_threshold;
        bool met_ink = false;
        for (int i = 1; i <= n; ++i, weight /= 2) {
            uint8_t* p = Pixel(x + i * dx, y + i * dy);
            const bool ink = std::any_of(p, p + m_bytes, [](uint8_t b) { return b != 0; });
            for (int b = 0; b < m_bytes; ++b) p[b] = uint8_t((weight * edge[b] + (256 - weight) * p[b]) >> 8);
            if (m_stop && met_ink) break;
            met_ink = met_ink || ink;
        }
    }
    // Ramps left of column x0 and right of column x1 - 1 over rows ylo .. yhi - 1.
    void Sides(const Run& run, int ylo, int yhi) const {
        for (int y = ylo; y < yhi; ++y) {
            Line(run.x0, y, -1, 0);
            Line(run.x1 - 1, y, 1, 0);
        }
    }
    // Ramps from row y toward lower (dy -1) or higher (dy 1) rows over the runs.
    void Across(const std::vector<Run>& runs, int y, int dy) const {
        for (const Run& r : runs) {
            for (int x = r.x0; x < r.x1; ++x) Line(x, y, 0, dy);
        }
    }

  private:
    uint8_t* Pixel(int x, int y) const {
        return m_band.data + ptrdiff_t(y - m_band.y0) * m_band.stride + ptrdiff_t(x - m_band.x0) * m_bytes;
    }

    const kit_band_raster& m_band;
    int m_bytes, m_threshold, m_length;
    bool m_stop;
};

}  // namespace

void aliasdv_ramp_edges(const kit_band_raster& band, const kit_shape* area, int threshold, int width, bool stop) {
    if (band.data == nullptr || area == nullptr || threshold <= 0 || width <= 0) return;
    if (band.bits != 8 && band.bits != 32) {
        std::printf("assert at %s:%u failed\n", __FILE__, unsigned(__LINE__));
        return;
    }
    // Only the band's pixels are ramped: the area is cut to them first. A cut
    // leaves edges only on the band's bounds, where no ramp has room.
    const kit_box bounds = {double(band.x0), double(band.y0), double(band.x1), double(band.y1)};
    kit_shape* box = kit_region_box(&bounds);
    kit_shape* inside = kit_region_intersect(area, box);
    kit_destroy(box != nullptr ? &box->header : nullptr);
    if (inside == nullptr) return;
    const std::vector<RowBand> bands = row_bands(*inside);
    kit_destroy(&inside->header);
    const Ramps ramps(band, threshold, width, stop);
    for (size_t i = 0; i < bands.size(); ++i) {
        const RowBand& b = bands[i];
        for (const Run& r : b.runs) ramps.Sides(r, b.ylo, b.yhi);
        // A row band's top and bottom edges are where the rows next to it do not
        // continue it; rows that are not adjacent count as empty.
        const std::vector<Run>* above = i > 0 && bands[i - 1].yhi == b.ylo ? &bands[i - 1].runs : nullptr;
        const std::vector<Run>* below =
            i + 1 < bands.size() && bands[i + 1].ylo == b.yhi ? &bands[i + 1].runs : nullptr;
        ramps.Across(uncovered(b.runs, above), b.ylo, -1);
        ramps.Across(uncovered(b.runs, below), b.yhi - 1, 1);
    }
}
