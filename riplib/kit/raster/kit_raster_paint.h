#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "riplib/kit/raster/kit_raster_region.h"
#include "riplib/kit/raster/kit_raster_scan.h"
#include "riplib/kit/screen/kit_screen.h"

// The paint code: puts a value into the bytes of the planes a colour paints,
// inside the clip. Painting is bilevel, as on a press: a pixel takes the whole
// value or keeps what it had, by how much of it the outline covers.

namespace kitraster {

// Where one colorant of the band lives: the byte of pixel (0, band top), the
// bytes from line to line and from pixel to pixel (1, or the samples of a
// chunky pixel).
struct Target {
    uint8_t* origin = nullptr;  // NULL: the colorant has no plane in this band
    size_t stride = 0;
    int step = 1;
    // A 1-bit plate screened as it is painted: its bits at pixel (0, band top),
    // the bytes from line to line and what each band line is screened against. `origin`
    // is then one line of 8-bit values of the engine's own (stride 0) that
    // images and shadings put a run's pixels into (OpenRun, CloseRun).
    uint8_t* bits = nullptr;
    size_t bits_stride = 0;
    const kit_screen_line* screen_lines = nullptr;
};

// Images and shadings put a value into each pixel of a run. On a plate screened
// as it is painted (Target::bits) OpenRun puts the run's bits into the target's
// line as no or full ink, which screen back to the same bits where the run
// puts nothing, and CloseRun screens the run into the plate; on other planes
// they do nothing.
void OpenRun(const Target& target, int top, int y, int x0, int x1);
// Pixels x0..x1 of a line of bits as no (0) or full (255) ink, at ink[x].
void BitsToInk(const uint8_t* bits, int x0, int x1, uint8_t* ink);
void CloseRun(const Target& target, int top, int y, int x0, int x1);
// Pixels x0..x1 of line y take one value: screened into the bits of a plate
// screened as it is painted, else written into the target's bytes.
void FillRun(const Target& target, int top, int y, int x0, int x1, uint8_t value);

// The clip of a paint: a box (x0 <= x < x1, y0 <= y < y1) and, when set, a region.
struct ClipArea {
    int x0, y0, x1, y1;
    const Region* region;
};

// Fills, strokes and clips paint every pixel they touch, which is Ghostscript's
// default fill adjustment (half a pixel each way); glyphs paint the pixels
// whose centres lie inside them (and keep their thin strokes by dropout
// control), as a font rasterizer does, so text keeps the weight of its outlines.
constexpr int kAnyPart = 1;
constexpr int kCentre = 128;

class Compositor;

// Where a painter's pixels go: a value straight into each plane the colour paints.
class PlateWriter {
  public:
    struct Stroke {  // one plane and the byte it gets
        const Target* target;
        uint8_t value;
    };
    PlateWriter(std::vector<Stroke> strokes, int top) : m_strokes(std::move(strokes)), m_top(top) {}
    void Fill(int y, int x0, int x1);

  private:
    std::vector<Stroke> m_strokes;
    int m_top;
};

// On a page with transparency: through the compositor, in the inks given per
// colorant (borrowed).
class CompositeWriter {
  public:
    CompositeWriter(Compositor* compositor, const int16_t* inks) : m_compositor(compositor), m_inks(inks) {}
    void Fill(int y, int x0, int x1);

  private:
    Compositor* m_compositor;
    const int16_t* m_inks;
};

template <class Writer>
class BasicPainter final : public CoverageSink {
  public:
    // A pixel is painted when its cover reaches `threshold` (1..255):
    // kAnyPart, or kCentre for outlines painted by their pixel centres.
    BasicPainter(Writer writer, const ClipArea& clip, int threshold)
        : CoverageSink(threshold), m_writer(std::move(writer)), m_clip(clip) {}

    void Pixels(int y, int x0, int x1) override;
    void Solid(int y, int x0, int x1) { Pixels(y, x0, x1); }
    // Paints the run it holds back; after the last span of an outline or shape.
    void Finish() override;

  private:
    void Put(int y, int x0, int x1);

    Writer m_writer;
    ClipArea m_clip;
    // The pixels painted last, held back while the runs that follow go on
    // from them: the runs of an outline's pieces become one, which touches
    // each word of the plates once.
    int m_y = 0, m_x0 = 0, m_x1 = 0;
};

using Painter = BasicPainter<PlateWriter>;
using CompositePainter = BasicPainter<CompositeWriter>;
extern template class BasicPainter<PlateWriter>;
extern template class BasicPainter<CompositeWriter>;

}  // namespace kitraster
