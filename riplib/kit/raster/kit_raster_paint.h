#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "riplib/kit/raster/kit_raster_region.h"
#include "riplib/kit/raster/kit_raster_scan.h"

// The paint code: puts a value into the bytes of the planes a colour paints,
// blended by coverage, inside the clip.

namespace kitraster {

// Where one colorant of the band lives: the byte of pixel (0, band top), the
// bytes from line to line and from pixel to pixel (1, or the samples of a
// chunky pixel).
struct Target {
    uint8_t* origin = nullptr;  // NULL: the colorant has no plane in this band
    size_t stride = 0;
    int step = 1;
};

// The clip of a paint: a box (x0 <= x < x1, y0 <= y < y1) and, when set, a region.
struct ClipArea {
    int x0, y0, x1, y1;
    const Region* region;
};

class Painter final : public CoverageSink {
  public:
    struct Stroke {  // one plane and the byte it gets
        const Target* target;
        uint8_t value;
    };

    // `binary`: a pixel touched at all is painted (the any-part rule of 1-bit pages).
    Painter(std::vector<Stroke> strokes, int top, const ClipArea& clip, bool binary)
        : m_strokes(std::move(strokes)), m_top(top), m_clip(clip), m_binary(binary) {}

    void Span(int y, int x, int len, const uint8_t* covers) override;
    void Solid(int y, int x0, int x1) { Span(y, x0, x1 - x0, nullptr); }

  private:
    void Blend(int y, int x0, int x1, const uint8_t* covers);

    std::vector<Stroke> m_strokes;
    int m_top;
    ClipArea m_clip;
    bool m_binary;
};

}  // namespace kitraster
