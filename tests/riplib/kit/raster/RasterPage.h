#pragma once
#include <functional>
#include <string>
#include <vector>

#include "riplib/kit/api/kit_page.h"
#include "riplib/kit/api/kit_records.h"
#include "riplib/kit/raster/kit_raster.h"

namespace raster_test {

// A page rendered band by band through the engine into whole-page planes, one
// per colorant, as the band loop would: planes in separation order with order
// numbers 1..n.
class RasterPage {
  public:
    RasterPage(std::vector<std::string> colorants, int columns, int lines, int bits, int model = KIT_MODEL_CMYK);

    kit_raster_setup setup{};
    int columns, lines;

    // Renders the page in bands of `band_lines`, calling draw for every band;
    // false when the engine refused something.
    bool Render(int band_lines, const std::function<void(kit_raster*)>& draw);

    // The value at (x, y) of a colorant's plane: 0..255, or 0/1 on 1-bit pages.
    int At(int colorant, int x, int y) const;
    // Share of the plane's pixels with ink (1-bit) or its mean ink (8-bit), 0..1.
    double Coverage(int colorant) const;
    const std::vector<uint8_t>& Plane(int colorant) const { return m_planes[size_t(colorant)]; }

  private:
    std::vector<const kit_nameobj*> m_names;
    size_t m_stride;
    std::vector<std::vector<uint8_t>> m_planes;
};

// A band of lines top..last of a page of `lines` lines.
kit_band BandOf(kit_plane* planes, int nplanes, int top, int last, int lines, int columns, int separation = -1);

// Graphics states and colours.
kit_gstate State(const kit_colour& colour, uint32_t paint_flags = 0);
kit_colour Cmyk(double c, double m, double y, double k);
kit_colour Rgb(double r, double g, double b);
kit_colour Gray(double gray);
// A Separation colour whose alternate CMYK value (the tint transform's result) is given.
kit_colour Separation(const char* name, double tint, double c = 0, double m = 0, double y = 0, double k = 0);

// A sampled image of w x h samples of the space through `matrix`, Decode [0 1]
// per component (index values for Indexed).
kit_image SampledImage(int w, int h, uint32_t space, int ncomponents, int bits, const kit_matrix& matrix,
                       kit_colour_space* cs = nullptr);

// A shading of one 16-bit component per sample (the space's record, or
// DeviceGray), its six geometry values, extended at both ends or not, in its box.
kit_shading ShadingOf(int type, kit_colour_space* cs, const std::vector<uint16_t>& samples,
                      const std::vector<double>& coords, bool extend, const kit_box& box);

// An image through the engine: its set-up, its packed samples one row per call
// (rows of the image's width, components and bits, with its matrix), its end.
// The first non-zero result.
int DrawImage(kit_raster* raster, const kit_image& image, const std::vector<uint8_t>& samples, const kit_gstate& gs);

// Paths in device space, kept with their segments.
struct Path {
    std::vector<kit_segment> segments;
    kit_path path{};
    Path& Move(double x, double y);
    Path& Line(double x, double y);
    Path& Curve(double x1, double y1, double x2, double y2, double x3, double y3);
    Path& Close();
    const kit_path* get();
};
Path Rect(double x0, double y0, double x1, double y1);
Path Circle(double cx, double cy, double r);

}  // namespace raster_test
