/*
 * Builds the fixtures that the raster tests share: pages, bands, colours, paths, images and
 * shadings as plain engine records. Render creates an engine instance, gives each band its own
 * memory, runs the caller's draw callback between the band's begin and end, and copies the
 * finished rows into whole-page planes. At and Coverage then read those planes, so they need a
 * Render call first. The record builders start from zeroed structs and mostly borrow the pointers
 * they are given, so samples, planes and segments must outlive the engine calls that use them.
 */
#include "tests/riplib/kit/raster/RasterPage.h"

#include <algorithm>
#include <cstring>

#include "riplib/kit/api/kit_objects.h"

namespace raster_test {

// The stride is fixed here from `bits` and `columns`, while Render and At read it later, so
// neither value may be changed on a built page.
RasterPage::RasterPage(std::vector<std::string> colorants, int columns_, int lines_, int bits, int model)
    : columns(columns_), lines(lines_) {
    for (const std::string& name : colorants) m_names.push_back(kit_name(name.c_str()));
    setup.colour_model = model;
    setup.ncolorants = int(m_names.size());
    // Taken only after the loop, because push_back may move the array this points into.
    setup.colorants = m_names.data();
    setup.bits = bits;
    setup.columns = columns;
    setup.xres = setup.yres = 300;
    // 1-bit rows are rounded up to whole 64-bit words: 203 columns give (203 + 63) / 64 = 4 words,
    // or 32 bytes. 8-bit rows take one byte per pixel without padding.
    m_stride = bits == 1 ? size_t((columns + 63) / 64) * 8 : size_t(columns);
}

bool RasterPage::Render(int band_lines, const std::function<void(kit_raster*)>& draw) {
    int error = 0;
    kit_raster* raster = kit_raster_new(&setup, &error);
    if (raster == nullptr) return false;
    const size_t n = m_names.size();
    // Zeroed on every call, so a band that fails leaves its lines at 0 instead of an earlier
    // render's values.
    m_planes.assign(n, std::vector<uint8_t>(m_stride * size_t(lines)));
    bool ok = true;
    for (int top = 0; top < lines && ok; top += band_lines) {
        // The last band may be short: with 97 lines in bands of 13 it starts at 91 and ends at 96,
        // 6 lines high. `band_lines` must be at least 1, or `top` would not advance.
        const int last = std::min(lines, top + band_lines) - 1;
        const size_t height = size_t(last - top + 1);
        // Fresh band memory holding garbage, as a reused band block would.
        std::vector<std::vector<uint8_t>> memory(n, std::vector<uint8_t>(m_stride * height, 0xA5));
        std::vector<kit_plane> planes(n);
        for (size_t i = 0; i < n; ++i) planes[i] = {memory[i].data(), int(m_stride), memory[i].size(), int(i) + 1};
        kit_band band = BandOf(planes.data(), int(n), top, last, lines, columns);
        ok = kit_raster_begin_band(raster, &band) == 0;
        if (ok) draw(raster);
        // draw returns nothing, so a paint that fails inside it does not stop the band; only the
        // results of begin and end decide what Render returns.
        ok = ok && kit_raster_end_band(raster) == 0;
        for (size_t i = 0; i < n && ok; ++i) {
            std::memcpy(m_planes[i].data() + size_t(top) * m_stride, memory[i].data(), memory[i].size());
        }
    }
    kit_raster_free(raster);
    return ok;
}

int RasterPage::At(int colorant, int x, int y) const {
    const uint8_t* line = m_planes[size_t(colorant)].data() + size_t(y) * m_stride;
    // The leftmost pixel of a byte is its lowest bit: x = 10 reads bit 2 of byte 1.
    return setup.bits == 1 ? (line[x / 8] >> (x % 8)) & 1 : line[x];
}

double RasterPage::Coverage(int colorant) const {
    double sum = 0;
    for (int y = 0; y < lines; ++y) {
        for (int x = 0; x < columns; ++x) sum += At(colorant, x, y);
    }
    // Dividing 8-bit sums by 255 puts both depths on the same scale; 100 set pixels on a 70 x 30
    // 1-bit page give 100 / 2100, about 0.048.
    return sum / (double(columns) * lines * (setup.bits == 1 ? 1 : 255));
}

kit_band BandOf(kit_plane* planes, int nplanes, int top, int last, int lines, int columns, int separation) {
    kit_band band{};
    band.first_line = top;
    band.last_line = last;
    band.page_first = 0;
    band.page_last = lines - 1;
    band.columns = columns;
    band.nplanes = nplanes;
    band.planes = planes;
    band.separation = separation;
    return band;
}

kit_image SampledImage(int w, int h, uint32_t space, int ncomponents, int bits, const kit_matrix& matrix,
                       kit_colour_space* cs) {
    kit_image image{};
    image.kind = KIT_IMAGE_SAMPLED;
    image.width = w;
    image.height = h;
    image.bits = bits;
    image.ncomponents = ncomponents;
    image.space = space;
    image.cs = cs;
    image.matrix = matrix;
    // The lower bound of each pair stays 0 from the initialisation. The upper one is 1, or the
    // highest index for Indexed: 255 at 8 bits.
    for (int i = 0; i < ncomponents; ++i) image.decode[2 * i + 1] = space & KIT_CS_INDEXED ? float((1 << bits) - 1) : 1;
    return image;
}

kit_shading ShadingOf(int type, kit_colour_space* cs, const std::vector<uint16_t>& samples,
                      const std::vector<double>& coords, bool extend, const kit_box& box) {
    kit_shading s{};
    s.type = type;
    s.space = cs != nullptr ? cs->word : KIT_CS_GRAY;
    s.cs = cs;
    s.ncomponents = 1;
    s.bits = 16;
    s.nsamples = int(samples.size());
    // Borrowed, not copied: the vector must stay alive and unresized while the shading is in use.
    s.samples = samples.data();
    // Takes at most six values; an axial shading's four leave the last two at 0.
    std::copy(coords.begin(), coords.begin() + std::min<size_t>(coords.size(), 6), s.coords);
    s.extend[0] = s.extend[1] = extend ? 1 : 0;
    s.bbox = box;
    return s;
}

kit_gstate State(const kit_colour& colour, uint32_t paint_flags) {
    kit_gstate gs{};
    gs.colour = colour;
    gs.paint.flags = paint_flags;
    gs.ctm = {1, 0, 0, 1, 0, 0};
    return gs;
}

namespace {
// Values outside 0..1 are clamped first, so the conversion cannot overflow; adding 0.5 rounds to
// nearest, and 0.5 becomes 32768.
uint16_t component(double v) { return uint16_t(std::clamp(v, 0.0, 1.0) * 65535 + 0.5); }
}  // namespace

kit_colour Cmyk(double c, double m, double y, double k) {
    kit_colour colour{};
    colour.space = KIT_CS_CMYK;
    const double v[4] = {c, m, y, k};
    // Process inks are stored inverted: no ink is 65535, full ink is 0, and 0.5 becomes 65535 -
    // 32768 = 32767.
    for (int i = 0; i < 4; ++i) colour.cmyk[i] = uint16_t(65535 - component(v[i]));
    return colour;
}

kit_colour Rgb(double r, double g, double b) {
    kit_colour colour{};
    colour.space = KIT_CS_RGB;
    colour.rgb[0] = component(r);
    colour.rgb[1] = component(g);
    colour.rgb[2] = component(b);
    return colour;
}

kit_colour Gray(double gray) {
    kit_colour colour{};
    colour.space = KIT_CS_GRAY;
    colour.gray = component(gray);
    return colour;
}

kit_colour Separation(const char* name, double tint, double c, double m, double y, double k) {
    kit_colour colour = Cmyk(c, m, y, k);
    colour.space = KIT_CS_SEPARATION | KIT_CS_CMYK;
    colour.name = kit_name(name);
    colour.ntints = 1;
    // Unlike the CMYK alternate, the tint is stored upright, so full tint is 65535.
    colour.tints[0] = component(tint);
    return colour;
}

Path& Path::Move(double x, double y) {
    segments.push_back({KIT_SEG_MOVE, {{x, y}}});
    return *this;
}
Path& Path::Line(double x, double y) {
    segments.push_back({KIT_SEG_LINE, {{x, y}}});
    return *this;
}
Path& Path::Curve(double x1, double y1, double x2, double y2, double x3, double y3) {
    segments.push_back({KIT_SEG_CURVE, {{x1, y1}, {x2, y2}, {x3, y3}}});
    return *this;
}
Path& Path::Close() {
    segments.push_back({KIT_SEG_CLOSE, {}});
    return *this;
}
// Refreshes the count and pointer on each call, since adding a segment can move the vector's
// storage. Call it after the last segment; the result is good until the Path changes or goes away.
const kit_path* Path::get() {
    path.nsegments = int(segments.size());
    path.segments = segments.data();
    return &path;
}

Path Rect(double x0, double y0, double x1, double y1) {
    Path p;
    p.Move(x0, y0).Line(x1, y0).Line(x1, y1).Line(x0, y1).Close();
    return p;
}

Path Circle(double cx, double cy, double r) {
    // The usual control-point distance for drawing a quarter circle as one cubic curve, about 4/3
    // (√2 - 1) of the radius.
    const double k = 0.5523 * r;
    Path p;
    p.Move(cx + r, cy)
        .Curve(cx + r, cy + k, cx + k, cy + r, cx, cy + r)
        .Curve(cx - k, cy + r, cx - r, cy + k, cx - r, cy)
        .Curve(cx - r, cy - k, cx - k, cy - r, cx, cy - r)
        .Curve(cx + k, cy - r, cx + r, cy - k, cx + r, cy)
        .Close();
    return p;
}

int DrawImage(kit_raster* raster, const kit_image& image, const std::vector<uint8_t>& samples, const kit_gstate& gs) {
    int rc = kit_raster_image_begin(raster, &image, &gs);
    for (int y = 0; rc == 0 && y < image.height; ++y) {
        kit_image_row row = kit_image_rows_of(image, y, 1, samples.data());
        // The record is made from the start of all samples for every y, so the pointer is moved on
        // by y row lengths here.
        row.data += size_t(y) * size_t(row.length);
        rc = kit_raster_image_row(raster, &row);
    }
    // Called even when the set-up or a row failed; its own result counts only if everything before
    // it returned 0.
    const int end = kit_raster_image_end(raster);
    return rc != 0 ? rc : end;
}

}  // namespace raster_test
