// Sampled images and stencil masks: each device pixel whose centre falls on the
// image takes the sample under that centre, through the same plate rules as a
// flat colour of the samples' space.
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_gallop.h"
#include "riplib/kit/raster/kit_raster_state.h"

using namespace kitraster;

namespace {

bool same_matrix(const kit_matrix& a, const kit_matrix& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}

// Rows that continue a strip: the same format and geometry, the next row index.
bool continues(const ImageSampler::Strip& s, const kit_image_row& row) {
    const kit_image_row& f = s.format;
    return f.space == row.space && f.cs == row.cs && f.delivery == row.delivery && f.ncomponents == row.ncomponents &&
           f.width == row.width && f.bits == row.bits && f.y + s.rows == row.y && same_matrix(f.matrix, row.matrix);
}

// A pixel centre that falls on the edge between two samples takes the sample
// after the edge (the half-open rule Ghostscript follows): the image's place
// comes through a chain of floating-point products, so a centre exactly on an
// edge lands a hair either side of it, and is moved this far (in samples)
// forward first. A bitmap glyph at half a pixel's offset then shows the
// samples Ghostscript shows, not their neighbours.
constexpr double kEdgeTie = 1e-6;

// The pixels x0 .. x1 (exclusive) of one device line whose centres satisfy
// lo <= a + slope * (x + 0.5) < hi, narrowed in place.
void narrow(double a, double slope, double lo, double hi, int* x0, int* x1) {
    if (slope == 0) {
        if (!(a >= lo && a < hi)) *x1 = *x0;
        return;
    }
    // Centres c = x + 0.5 with lo <= a + slope * c < hi.
    double c0 = (lo - a) / slope, c1 = (hi - a) / slope;
    if (slope < 0) std::swap(c0, c1);
    // slope > 0: c in [c0, c1); slope < 0: c in (c0, c1].
    const double first = slope > 0 ? std::ceil(c0 - 0.5) : std::floor(c0 - 0.5) + 1;
    const double last = slope > 0 ? std::ceil(c1 - 0.5) : std::floor(c1 - 0.5) + 1;
    *x0 = int(std::max(double(*x0), std::min(first, 1e9)));
    *x1 = int(std::min(double(*x1), std::max(last, -1e9)));
}

struct Inverse {
    double ux, uy, u0, vx, vy, v0;  // u = ux X + uy Y + u0, v likewise
    bool ok;
};

Inverse invert(const kit_matrix& m) {
    const double det = m.a * m.d - m.b * m.c;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return {0, 0, 0, 0, 0, 0, false};
    return {m.d / det,  -m.c / det, (m.c * m.ty - m.d * m.tx) / det,
            -m.b / det, m.a / det,  (m.b * m.tx - m.a * m.ty) / det,
            true};
}

// What decides the plate inks of a sample value: the samples' form, the
// image's Decode and colour key, and the painting flags.
struct ColourIdentity {
    uint32_t space = 0;
    const kit_colour_space* cs = nullptr;
    int ncomponents = 0, bits = 0;
    bool keyed = false;
    float decode[2 * KIT_MAX_COLORANTS] = {};
    int key[2 * KIT_MAX_COLORANTS] = {};
    uint32_t flags = 0;
    const InkTable* inks = nullptr;  // the table the colours resolve in
    unsigned serial = 0;             // the engine's inks_serial when resolved
    int entry_bits = 0;              // of the colours remembered
    bool operator==(const ColourIdentity&) const = default;
};

ColourIdentity identity_of(const kit_image& im, const kit_gstate& gs, const kit_image_row& format, const InkTable& inks,
                           unsigned serial, int entry_bits) {
    ColourIdentity id;
    id.inks = &inks;
    id.serial = serial;
    // No more colours than the samples can take: a 1-bit image's two need not
    // touch the megabyte a photo's colours are remembered in, on every worker.
    const int64_t values = int64_t(std::clamp(format.ncomponents, 1, int(KIT_MAX_COLORANTS))) * format.bits;
    id.entry_bits = int(std::min<int64_t>(entry_bits, std::max<int64_t>(values, 1)));
    id.space = format.space;
    id.cs = format.cs;
    id.ncomponents = std::clamp(format.ncomponents, 0, int(KIT_MAX_COLORANTS));
    id.bits = format.bits;
    id.flags = gs.paint.flags & (KIT_PAINT_OVERPRINT_FILL | KIT_PAINT_OPM);
    // The image's Decode holds for rows in its declared form; a filter that
    // delivers other samples gives them in their space's natural range.
    const bool declared = format.space == im.space && format.ncomponents == im.ncomponents && format.delivery == 0;
    const bool indexed = (format.space & KIT_CS_INDEXED) != 0;
    const float max = float((1u << format.bits) - 1);
    for (int i = 0; i < id.ncomponents; ++i) {
        if (declared && (im.decode[2 * i] != 0 || im.decode[2 * i + 1] != 0)) {
            id.decode[2 * i] = im.decode[2 * i];
            id.decode[2 * i + 1] = im.decode[2 * i + 1];
        } else {
            id.decode[2 * i + 1] = indexed ? max : 1;
        }
    }
    id.keyed = declared && im.mask_kind == KIT_IMAGE_COLOUR_KEY;
    if (id.keyed) std::copy(im.key, im.key + 2 * id.ncomponents, id.key);
    return id;
}

// A colour's inks copied a few at a time: a page has a handful of plates, and
// a call of memcpy for each sample would cost more than the copy.
inline void copy_inks(const int16_t* from, int n, int16_t* to) {
    int i = 0;
    for (; i + 4 <= n; i += 4) std::memcpy(to + i, from + i, 8);
    if (i + 2 <= n) {
        std::memcpy(to + i, from + i, 4);
        i += 2;
    }
    if (i < n) to[i] = from[i];
}

}  // namespace

namespace kitraster {

// Turns pixel samples into plate inks (0..255 or kLeave per colorant),
// remembering them: images repeat their colours, and a colour's plate rules
// cost far more than a look-up. The engine keeps it from band to band while
// the images it paints keep their form.
class ImageColours {
  public:
    explicit ImageColours(const ColourIdentity& id) { Rebind(id); }

    // Colours of another form: what was remembered is forgotten, the memory
    // for it kept (a megabyte that a page's first image would touch afresh).
    void Rebind(const ColourIdentity& id) {
        m_id = id;
        m_plates = id.inks->Count();
        m_max = double((1u << id.bits) - 1);
        m_cacheable = id.ncomponents * id.bits <= 64;
        const size_t entries = size_t(1) << id.entry_bits;
        m_keys.resize(m_cacheable ? entries : 0);
        m_valid.assign(m_cacheable ? entries : 0, 0);
        m_inks.resize((m_cacheable ? entries : 1) * size_t(m_plates));
        m_has_last = false;
        m_last = nullptr;
        // DeviceCMYK samples whose inks follow each component alone: a table
        // per component stands for every colour of the image, where a photo's
        // colours would rarely meet again in the cache.
        m_component_wise = id.space == KIT_CS_CMYK && (id.cs == nullptr || id.cs->to_process == nullptr) &&
                           id.ncomponents == 4 && id.bits <= kComponentBits && id.inks->CmykComponentWise();
        if (m_component_wise) {
            for (int k = 0; k < 4; ++k) m_plate_of[k] = -1;
            for (int p = 0; p < m_plates; ++p) {
                const int k = id.inks->Process(p);
                if (k >= 0 && k < 4) m_plate_of[k] = p;
            }
            std::fill(std::begin(m_component), std::end(m_component), kUnknown);
            const unsigned zeros[4] = {};
            Resolve(zeros, m_fixed);
        }
    }

    const ColourIdentity& Identity() const { return m_id; }

    // The inks of the samples of pixel `i` of `row`, or NULL when the colour key hides it.
    // The same into `out` (as many as the page has plates); false when the colour key hides it.
    bool InksInto(const uint8_t* row, size_t i, int16_t* out) {
        if (m_component_wise) return ComponentInks(row, i, out);
        const int16_t* inks = Inks(row, i);
        if (inks != nullptr) copy_inks(inks, m_plates, out);
        return inks != nullptr;
    }

    const int16_t* Inks(const uint8_t* row, size_t i) {
        if (m_component_wise) return ComponentInks(row, i, m_inks.data()) ? m_inks.data() : nullptr;
        const int n = m_id.ncomponents;
        unsigned values[KIT_MAX_COLORANTS];
        uint64_t key = 0;
        for (int c = 0; c < n; ++c) {
            values[c] = kit_image_sample(row, i * size_t(n) + size_t(c), m_id.bits);
            key = key << m_id.bits | values[c];
        }
        if (!m_cacheable) {
            if (m_id.keyed && Keyed(values)) return nullptr;
            Resolve(values, m_inks.data());
            return m_inks.data();
        }
        // Neighbouring samples are often alike.
        if (m_has_last && key == m_last_key) return m_last;
        m_has_last = true;
        m_last_key = key;
        if (m_id.keyed && Keyed(values)) return m_last = nullptr;
        const size_t slot = size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - m_id.entry_bits));
        int16_t* inks = m_inks.data() + slot * size_t(m_plates);
        if (!m_valid[slot] || m_keys[slot] != key) {
            Resolve(values, inks);
            m_keys[slot] = key;
            m_valid[slot] = 1;
        }
        return m_last = inks;
    }

    // Samples of at most so many bits have tables per component, of this many bytes.
    static constexpr int kComponentBits = 8;
    static constexpr size_t kComponentBytes = 4 * (size_t(1) << kComponentBits) * sizeof(int16_t);

  private:
    static constexpr int16_t kUnknown = INT16_MIN;

    // The inks of a DeviceCMYK sample from the ink each of its components
    // gives its own plate; every other plate takes what any such colour gives it.
    bool ComponentInks(const uint8_t* row, size_t i, int16_t* out) {
        unsigned values[4];
        if (m_id.bits == 8) {
            const uint8_t* pixel = row + 4 * i;
            for (int k = 0; k < 4; ++k) values[k] = pixel[k];
        } else {
            for (int k = 0; k < 4; ++k) values[k] = kit_image_sample(row, 4 * i + size_t(k), m_id.bits);
        }
        if (m_id.keyed && Keyed(values)) return false;
        copy_inks(m_fixed, m_plates, out);
        for (int k = 0; k < 4; ++k) {
            const int plate = m_plate_of[k];
            if (plate < 0) continue;
            const int16_t ink = m_component[(size_t(k) << kComponentBits) + values[k]];
            out[plate] = ink != kUnknown ? ink : ComponentInk(k, values[k]);
        }
        return true;
    }

    // What value v of component k gives its plate, found once (out of the
    // line of the look-ups, whose frame stays small).
    [[gnu::noinline]] int16_t ComponentInk(int k, unsigned v) {
        unsigned alone[4] = {};
        alone[k] = v;
        int16_t inks[kMaxPlanes];
        Resolve(alone, inks);
        return m_component[(size_t(k) << kComponentBits) + v] = inks[m_plate_of[k]];
    }

    bool Keyed(const unsigned* values) const {
        for (int c = 0; c < m_id.ncomponents; ++c) {
            if (int(values[c]) < m_id.key[2 * c] || int(values[c]) > m_id.key[2 * c + 1]) return false;
        }
        return true;
    }

    void Resolve(const unsigned* values, int16_t* out) const {
        const int n = m_id.ncomponents;
        float components[KIT_MAX_COLORANTS];
        for (int c = 0; c < n; ++c) {
            const double lo = m_id.decode[2 * c], hi = m_id.decode[2 * c + 1];
            components[c] = float(lo + values[c] * (hi - lo) / m_max);
        }
        const kit_colour colour = SampleColour(m_id.space, m_id.cs, components, n);
        int16_t ink[kMaxPlanes];
        m_id.inks->Resolve(colour, (m_id.flags & KIT_PAINT_OVERPRINT_FILL) != 0, (m_id.flags & KIT_PAINT_OPM) != 0,
                           ink);
        copy_inks(ink, m_plates, out);
    }

    ColourIdentity m_id;
    int m_plates = 0;
    double m_max = 0;
    bool m_cacheable = false;
    KitLargeVector<uint64_t> m_keys;
    KitLargeVector<uint8_t> m_valid;
    KitLargeVector<int16_t> m_inks;
    // The last sample looked up and its inks.
    bool m_has_last = false;
    uint64_t m_last_key = 0;
    const int16_t* m_last = nullptr;
    // Colours that follow their components: the plate of each component (or
    // -1), what each component value gives it, and the inks of the rest.
    bool m_component_wise = false;
    int m_plate_of[4] = {-1, -1, -1, -1};
    int16_t m_component[4 << kComponentBits] = {};
    int16_t m_fixed[kMaxPlanes] = {};
};

void ImageColoursDeleter::operator()(ImageColours* colours) const { delete colours; }

size_t ImageColourBytes(int bits, int plates) {
    return (size_t(1) << bits) * (sizeof(uint64_t) + 1 + sizeof(int16_t) * size_t(std::max(plates, 1))) +
           ImageColours::kComponentBytes;
}

int ImageColourBits(size_t bytes, int plates) {
    int bits = 8;
    while (bits < 16 && ImageColourBytes(bits + 1, plates) <= bytes) ++bits;
    return bits;
}

}  // namespace kitraster

namespace {

// The alpha of the mask under a device pixel centre; 255 without a mask.
class MaskSampler {
  public:
    explicit MaskSampler(const ImageSampler& image) : m_image(image) {
        if (image.masked) m_inverse = invert(image.mask.matrix);
    }
    bool Masked() const { return m_image.masked; }
    int Alpha(double x, double y) const {
        if (!m_inverse.ok) return 0;
        const kit_image& m = m_image.mask;
        const double u = m_inverse.ux * x + m_inverse.uy * y + m_inverse.u0 + kEdgeTie;
        const double v = m_inverse.vx * x + m_inverse.vy * y + m_inverse.v0 + kEdgeTie;
        const int col = std::clamp(int(std::floor(u)), 0, m.width - 1);
        const int row = std::clamp(int(std::floor(v)), 0, m.height - 1);
        return m_image.mask_samples[size_t(row) * size_t(m.width) + size_t(col)];
    }

  private:
    const ImageSampler& m_image;
    Inverse m_inverse{};
};

// A plane the image paints and how a value goes in.
struct Plate {
    int colorant;
    const Target* target;
    bool additive;  // holds light
};

// A byte blended towards v by alpha (0..255).
inline void blend(uint8_t* p, int v, int alpha) {
    if (alpha >= 255) {
        *p = uint8_t(v);
    } else {
        const int d = (v - *p) * alpha;
        *p = uint8_t(*p + (d >= 0 ? d + 127 : d - 127) / 255);
    }
}

// The pixel's inks into its planes, and its coverage into the alpha byte of
// four-sample RGB pixels when it paints anything.
inline void put(const std::vector<Plate>& plates, const Target& coverage, int top, int x, int y, const int16_t* inks,
                int alpha) {
    bool painted = false;
    for (const Plate& plate : plates) {
        const int ink = inks[plate.colorant];
        if (ink == kLeave) continue;
        const Target& t = *plate.target;
        blend(t.origin + size_t(y - top) * t.stride + size_t(x) * size_t(t.step), plate.additive ? 255 - ink : ink,
              alpha);
        painted = true;
    }
    if (painted && coverage.origin != nullptr)
        blend(coverage.origin + size_t(y - top) * coverage.stride + size_t(x) * size_t(coverage.step), 255, alpha);
}

// Calls `run(y, x0, x1)` for the runs of pixels of the band inside the clip
// whose centres map into rows y0 .. y0 + rows of `width` samples through `inv`.
template <class Run>
void for_each_run(const kit_raster& r, const kit_matrix& m, const Inverse& inv, int width, int y0, int rows,
                  Run&& run) {
    const kit_box strip = kit_image_rows_box(m, width, y0, y0 + rows);
    const ClipArea clip = r.Clip();
    const int first = std::max(clip.y0, int(std::clamp(std::floor(strip.y0), -1e9, 1e9)));
    const int last = std::min(clip.y1, int(std::clamp(std::ceil(strip.y1), -1e9, 1e9)) + 1);
    for (int y = first; y < last && !r.Stopped(); ++y) {
        const double cy = y + 0.5;
        int x0 = clip.x0, x1 = clip.x1;
        narrow(inv.uy * cy + inv.u0 + kEdgeTie, inv.ux, 0, width, &x0, &x1);
        narrow(inv.vy * cy + inv.v0 + kEdgeTie, inv.vx, y0, y0 + rows, &x0, &x1);
        if (x0 >= x1) continue;
        if (clip.region == nullptr) {
            run(y, x0, x1);
            continue;
        }
        int count;
        const Interval* runs = clip.region->Line(y, &count);
        for (int i = 0; i < count && runs[i].x0 < x1; ++i) {
            const int a = std::max(x0, runs[i].x0), b = std::min(x1, runs[i].x1);
            if (a < b) run(y, a, b);
        }
    }
}

// The end of the span of pixels from x on (x < x1) that share one sample: the
// first pixel past x whose sample differs, or x1. `same` holds from x on up to
// that end and no further (a pixel's sample moves one way along a line), so
// the end guessed from the steps of u and v (the sample's place, at pixel x)
// is only checked and moved.
template <class Same>
int span_end(int x, int x1, double u, double ux, double v, double vx, Same&& same) {
    // The steps after which t + k * slope leaves the sample it is in.
    const auto steps = [](double t, double slope) {
        if (slope == 0) return 1e9;
        const double edge = slope > 0 ? std::floor(t) + 1 : std::floor(t);
        return std::clamp(std::ceil((edge - t) / slope), 1.0, 1e9);
    };
    int end = int(std::min(double(x1), x + std::min(steps(u, ux), steps(v, vx))));
    end = std::max(end, x + 1);
    while (end > x + 1 && !same(end - 1)) --end;
    while (end < x1 && same(end)) ++end;
    return end;
}

// Pixels x0 .. x1 of line y take one sample's inks, without a mask. A plate
// screened as it is painted is screened here, as a fill's run of one colour
// is, when `line_later` is false; else the value goes into its line, screened
// with the rest of the run (CloseRun).
void paint_span(const kit_raster& r, const std::vector<Plate>& plates, int y, int x0, int x1, const int16_t* inks,
                bool line_later) {
    bool painted = false;
    for (const Plate& plate : plates) {
        const int ink = inks[plate.colorant];
        if (ink == kLeave) continue;
        const uint8_t value = uint8_t(plate.additive ? 255 - ink : ink);
        const Target& t = *plate.target;
        if (t.bits != nullptr && line_later) std::memset(t.origin + x0, value, size_t(x1 - x0));
        else FillRun(t, r.top, y, x0, x1, value);
        painted = true;
    }
    if (painted && r.alpha.origin != nullptr) FillRun(r.alpha, r.top, y, x0, x1, 255);
}

// n bytes of one value: the spans of an image are mostly a few pixels long,
// shorter than a call of memset pays for.
inline void fill_bytes(uint8_t* p, uint8_t value, size_t n) {
    const uint64_t word = 0x0101010101010101ull * value;
    if (n >= 8 && n <= 16) {
        std::memcpy(p, &word, 8);
        std::memcpy(p + n - 8, &word, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(p, &word, 4);
        std::memcpy(p + n - 4, &word, 4);
    } else if (n < 4) {
        for (size_t i = 0; i < n; ++i) p[i] = value;
    } else {
        std::memset(p, value, n);
    }
}

// The spans of one line of an upright, unturned image: the inks of each one's
// sample (as the spans' ends go with their columns). The lines below that
// take the same sample row over the same pixels paint the same values, so a
// plate that every span paints keeps them (in its run line, or in the line
// above) and is only screened or copied again.
struct UprightLine {
    int y = INT_MIN, row = -1, x0 = 0, x1 = -1;
    int plates = 0;  // inks per span
    // Neighbouring spans of the same inks are one span here: an image at about
    // one sample a pixel would otherwise paint each pixel on its own.
    std::vector<std::pair<int, int>> ends;  // where each span ends, and its first column
    std::vector<int16_t> inks;              // per span, per colorant of the page; kLeave where the colour key hides it
    std::vector<uint8_t> whole;             // per plate: every span paints it
    int Ink(size_t span, int colorant) const { return inks[span * size_t(plates) + size_t(colorant)]; }
};

// The first column past `col` of a row of 1-bit samples whose bit is not the
// one at `col`, or `width`: rows of long runs are passed eight bytes a step.
inline int next_other_bit(const uint8_t* row, int col, int width) {
    const size_t bytes = (size_t(width) + 7) / 8;
    size_t at = size_t(col) / 8;
    const uint8_t same = (row[at] >> (7 - col % 8)) & 1 ? 0xFF : 0x00;
    // The bits of col's byte after it.
    const unsigned first = unsigned(row[at] ^ same) & (0xFFu >> (col % 8 + 1));
    if (first != 0) return std::min(width, int(at * 8) + std::countl_zero(uint8_t(first)));
    const uint64_t word = 0x0101010101010101ull * same;
    for (++at; at + 8 <= bytes; at += 8) {
        uint64_t eight;
        std::memcpy(&eight, row + at, 8);
        if (eight != word) break;
    }
    for (; at < bytes; ++at) {
        if (row[at] != same) return std::min(width, int(at * 8) + std::countl_zero(uint8_t(row[at] ^ same)));
    }
    return width;
}

// The end of the spans from `from` on whose columns lie before `column` (the
// spans' columns rise).
inline size_t spans_before(const std::vector<std::pair<int, int>>& ends, size_t from, int column) {
    return kit_gallop(ends, from, [column](const std::pair<int, int>& end) { return end.second < column; });
}

// Whether two spans' inks are the same (a page has a few plates: a call of
// memcmp costs more than the loop).
inline bool same_inks(const int16_t* a, const int16_t* b, int n) {
    for (int i = 0; i < n; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// Pixels x0 .. x1 of line y of one plate, spans as `line` holds them. `again`:
// the line above was painted from the same spans.
void paint_upright(const kit_raster& r, const Plate& plate, size_t index, int y, int x0, int x1,
                   const std::vector<std::pair<int, int>>& ends, UprightLine& line, bool again, bool line_later) {
    const Target& t = *plate.target;
    if (again && line.whole[index] != 0) {
        if (t.bits != nullptr && line_later) {
            CloseRun(t, r.top, y, x0, x1);
            return;
        }
        if (t.bits == nullptr && t.step == 1) {
            uint8_t* to = t.origin + size_t(y - r.top) * t.stride + size_t(x0);
            std::memcpy(to, to - t.stride, size_t(x1 - x0));
            return;
        }
    }
    // The run line holds the plate's bits where a span leaves it.
    const bool in_line = t.bits != nullptr && line_later;
    bool whole = true;
    int x = x0;
    for (size_t i = 0; i < ends.size(); ++i) {
        const int end = ends[i].first;
        const int ink = line.Ink(i, plate.colorant);
        if (ink != kLeave) {
            const uint8_t value = uint8_t(plate.additive ? 255 - ink : ink);
            if (in_line) fill_bytes(t.origin + x, value, size_t(end - x));
            else FillRun(t, r.top, y, x, end, value);
        } else {
            whole = false;
            if (in_line) BitsToInk(t.bits + size_t(y - r.top) * t.bits_stride, x, end, t.origin);
        }
        x = end;
    }
    line.whole[index] = whole;
    if (line_later) CloseRun(t, r.top, y, x0, x1);
}

void paint_strip(kit_raster& r, const ImageSampler& image, const ImageSampler::Strip& s) {
    const kit_image_row& f = s.format;
    const Inverse inv = invert(f.matrix);
    if (!inv.ok || f.width <= 0 || s.rows <= 0) return;
    std::vector<Plate> plates;
    Compositor* composite = r.composite.get();
    if (composite != nullptr) {
        composite->Prepare(image.gs, false);
    } else {
        for (int c = 0; c < r.inks.Count(); ++c) {
            if (r.targets[size_t(c)].origin == nullptr) continue;
            r.Paints(c);
            plates.push_back({c, &r.targets[size_t(c)], r.Additive(c)});
        }
        if (plates.empty()) return;
    }
    const MaskSampler mask(image);
    const bool stencil = image.image.kind == KIT_IMAGE_STENCIL;
    const int paints = image.image.polarity != 0 ? 1 : 0;
    int16_t stencil_inks[kMaxPlanes];
    ImageColours* colours = nullptr;
    if (stencil) {
        const kit_gstate& gs = image.gs;
        r.Inks().Resolve(gs.colour, (gs.paint.flags & KIT_PAINT_OVERPRINT_FILL) != 0,
                         (gs.paint.flags & KIT_PAINT_OPM) != 0, stencil_inks);
    } else {
        const ColourIdentity id =
            identity_of(image.image, image.gs, f, r.Inks(), r.inks_serial, colour_cache_bits(r.setup, r.inks.Count()));
        if (!r.image_colours) r.image_colours.reset(new ImageColours(id));
        else if (!(r.image_colours->Identity() == id)) r.image_colours->Rebind(id);
        colours = r.image_colours.get();
    }
    // Masked pixels blend one by one, and so do pixels through the compositor;
    // the rest paint spans of pixels that share one sample, as fills paint.
    const bool by_pixel = composite != nullptr || mask.Masked();
    // An upright image keeps its sample row along a device line, and the lines
    // that follow mostly take the same row again: its samples' inks are looked
    // up once and kept while the row lasts.
    const bool upright = inv.vx == 0 && !stencil;
    const int nplates = r.Inks().Count();
    struct RowInks {
        int row = -1;
        uint32_t generation = 0;
        std::vector<int16_t> inks;
        std::vector<uint32_t> stamps;  // a column's inks are kept when it holds the generation
        std::vector<uint8_t> hidden;   // the colour key hides the column's sample
    } row_inks;
    // The spans of the last run of an image upright and unturned: where each ends, and its column.
    struct Spans {
        int x0 = 0, x1 = -1;
        std::vector<std::pair<int, int>> ends;
    } spans;
    UprightLine last;
    if (upright) {
        row_inks.inks.resize(size_t(f.width) * size_t(nplates));
        row_inks.stamps.assign(size_t(f.width), 0);
        row_inks.hidden.resize(size_t(f.width));
    }
    const bool long_spans = std::max(std::fabs(inv.ux), std::fabs(inv.vx)) <= 1.0 / 256;
    for_each_run(r, f.matrix, inv, f.width, f.y, s.rows, [&](int y, int x0, int x1) {
        const double cx = x0 + 0.5, cy = y + 0.5;
        const double u0 = inv.ux * cx + inv.uy * cy + inv.u0 + kEdgeTie;
        const double v0 = inv.vx * cx + inv.vy * cy + inv.v0 - f.y + kEdgeTie;
        // The sample under pixel x: each centre from the run's first, so that
        // errors do not add up along a long run; centres on the image:
        // truncation is the floor but for the edge's rounding.
        const auto col_at = [&](int x) { return std::clamp(int(u0 + double(x - x0) * inv.ux), 0, f.width - 1); };
        const auto row_at = [&](int x) { return std::clamp(int(v0 + double(x - x0) * inv.vx), 0, s.rows - 1); };
        const auto inks_of = [&](int col, int row) -> const int16_t* {
            const uint8_t* samples = s.samples.data() + size_t(row) * s.row_bytes;
            if (stencil) return int(kit_image_sample(samples, size_t(col), 1)) == paints ? stencil_inks : nullptr;
            if (!upright) return colours->Inks(samples, size_t(col));
            if (row != row_inks.row) {
                row_inks.row = row;
                ++row_inks.generation;
            }
            int16_t* kept = row_inks.inks.data() + size_t(col) * size_t(nplates);
            uint32_t& stamp = row_inks.stamps[size_t(col)];
            if (stamp != row_inks.generation) {
                stamp = row_inks.generation;
                const int16_t* inks = colours->Inks(samples, size_t(col));
                row_inks.hidden[size_t(col)] = inks == nullptr;
                if (inks != nullptr) copy_inks(inks, nplates, kept);
            }
            return row_inks.hidden[size_t(col)] ? nullptr : kept;
        };
        if (!by_pixel && upright && inv.uy == 0) {
            // The columns' spans are the same on every line of the same pixels.
            if (spans.x0 != x0 || spans.x1 != x1) {
                spans.x0 = x0;
                spans.x1 = x1;
                spans.ends.clear();
                for (int x = x0; x < x1;) {
                    const int col = col_at(x);
                    const int end = span_end(x, x1, u0 + double(x - x0) * inv.ux, inv.ux, 0, 0,
                                             [&](int at) { return col_at(at) == col; });
                    spans.ends.push_back({end, col});
                    x = end;
                }
            }
            const int row = row_at(x0);
            const bool again = last.y + 1 == y && last.row == row && last.x0 == x0 && last.x1 == x1;
            if (!again) {
                last.row = row;
                last.x0 = x0;
                last.x1 = x1;
                last.plates = nplates;
                last.inks.resize(spans.ends.size() * size_t(nplates));
                last.whole.resize(plates.size());
                last.ends.clear();
                const uint8_t* samples = s.samples.data() + size_t(row) * s.row_bytes;
                // A sample of one component that is the last span's gives its inks.
                const bool one_component = f.ncomponents == 1;
                // 1-bit samples whose columns rise along the line: from a sample in
                // a byte of one value on, the spans up to the row's next change of
                // bit share it, found a word at a time (a row of long runs takes a
                // few steps; a varied row seldom has such a byte).
                const bool by_runs = one_component && f.bits == 1 && inv.ux > 0;
                unsigned last_sample = 0;
                for (size_t i = 0; i < spans.ends.size(); ++i) {
                    const auto& span = spans.ends[i];
                    bool same = false;
                    if (one_component) {
                        const unsigned sample = kit_image_sample(samples, size_t(span.second), f.bits);
                        same = !last.ends.empty() && sample == last_sample;
                        last_sample = sample;
                    }
                    if (same) {
                        last.ends.back().first = span.first;
                    } else {
                        int16_t* inks = last.inks.data() + last.ends.size() * size_t(nplates);
                        if (!colours->InksInto(samples, size_t(span.second), inks))
                            std::fill(inks, inks + nplates, int16_t(kLeave));
                        if (!last.ends.empty() && same_inks(inks, inks - nplates, nplates))
                            last.ends.back().first = span.first;
                        else last.ends.push_back(span);
                    }
                    if (by_runs && uint8_t(samples[size_t(span.second) / 8] + 1) <= 1) {
                        const size_t past =
                            spans_before(spans.ends, i + 1, next_other_bit(samples, span.second, f.width));
                        last.ends.back().first = spans.ends[past - 1].first;
                        i = past - 1;
                    }
                }
            }
            const size_t n = last.ends.size();
            last.y = y;
            // As below, spans of many words are screened as they are painted.
            for (size_t p = 0; p < plates.size(); ++p)
                paint_upright(r, plates[p], p, y, x0, x1, last.ends, last, again, !long_spans);
            if (r.alpha.origin != nullptr) {
                int x = x0;
                for (size_t i = 0; i < n; ++i) {
                    const bool painted = std::any_of(plates.begin(), plates.end(),
                                                     [&](const Plate& p) { return last.Ink(i, p.colorant) != kLeave; });
                    if (painted) FillRun(r.alpha, r.top, y, x, last.ends[i].first, 255);
                    x = last.ends[i].first;
                }
            }
            return;
        }
        if (!by_pixel) {
            // Spans of many words are screened as they are painted; shorter ones
            // go into the plates' lines, screened once for the run.
            for (const Plate& plate : plates) {
                if (!long_spans) OpenRun(*plate.target, r.top, y, x0, x1);
            }
            for (int x = x0; x < x1;) {
                const int col = col_at(x), row = row_at(x);
                const double k = double(x - x0);
                const int end = span_end(x, x1, u0 + k * inv.ux, inv.ux, v0 + k * inv.vx, inv.vx,
                                         [&](int at) { return col_at(at) == col && row_at(at) == row; });
                if (const int16_t* inks = inks_of(col, row); inks != nullptr)
                    paint_span(r, plates, y, x, end, inks, !long_spans);
                x = end;
            }
            for (const Plate& plate : plates) {
                if (!long_spans) CloseRun(*plate.target, r.top, y, x0, x1);
            }
            return;
        }
        for (const Plate& plate : plates) OpenRun(*plate.target, r.top, y, x0, x1);
        int last_col = -1, last_row = -1;
        const int16_t* inks = nullptr;
        for (int x = x0; x < x1; ++x) {
            const int col = col_at(x), row = row_at(x);
            if (col != last_col || row != last_row) {
                last_col = col;
                last_row = row;
                inks = inks_of(col, row);
            }
            if (inks == nullptr) continue;
            const int alpha = mask.Masked() ? mask.Alpha(x + 0.5, cy) : 255;
            if (alpha <= 0) continue;
            if (composite != nullptr) composite->Pixel(y, x, inks, alpha);
            else put(plates, r.alpha, r.top, x, y, inks, alpha);
        }
        for (const Plate& plate : plates) CloseRun(*plate.target, r.top, y, x0, x1);
    });
}

}  // namespace

int kit_raster_image_begin(kit_raster* r, const kit_image* image, const kit_gstate* gs) {
    if (r == nullptr || r->band == nullptr || image == nullptr || gs == nullptr) return KIT_E_rangecheck;
    return guarded([&] {
        auto sampler = std::make_unique<ImageSampler>();
        sampler->image = *image;
        sampler->gs = *gs;
        const kit_image* mask = image->mask;
        if (mask != nullptr &&
            (image->mask_kind == KIT_IMAGE_EXPLICIT_MASK || image->mask_kind == KIT_IMAGE_SOFT_MASK)) {
            if (mask->width <= 0 || mask->height <= 0 || mask->mask_samples == nullptr) return int(KIT_E_rangecheck);
            sampler->mask = *mask;
            sampler->mask_samples.assign(mask->mask_samples,
                                         mask->mask_samples + size_t(mask->width) * size_t(mask->height));
            sampler->mask.mask_samples = nullptr;
            sampler->masked = true;
        }
        r->DropImage();
        r->image = std::move(sampler);
        return 0;
    });
}

int kit_raster_image_row(kit_raster* r, const kit_image_row* row) {
    if (r == nullptr || row == nullptr) return KIT_E_rangecheck;
    if (!r->image) return 0;
    const int components = r->image->image.kind == KIT_IMAGE_STENCIL ? 1 : row->ncomponents;
    const int bits = r->image->image.kind == KIT_IMAGE_STENCIL ? 1 : row->bits;
    // Rows past the last index an int holds have no place in the image.
    if (row->width < 0 || row->nrows < 0 || int64_t(row->y) + row->nrows > INT_MAX || components <= 0 ||
        components > KIT_MAX_COLORANTS || (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)) {
        return KIT_E_rangecheck;
    }
    const size_t row_bytes = kit_image_row_bytes(row->width, components, bits);
    const size_t bytes = kit_image_rows_size(row->width, components, bits, row->nrows);
    if (bytes == 0) return 0;
    if (row->data == nullptr || uint64_t(std::max<int64_t>(row->length, 0)) < bytes) return KIT_E_rangecheck;
    // Rows that cannot reach this band's lines are not kept.
    const kit_box strip = kit_image_rows_box(row->matrix, row->width, row->y, row->y + row->nrows);
    if (strip.y1 < r->top - 1 || strip.y0 > r->top + r->lines + 1) return 0;
    return guarded([&] {
        auto& strips = r->image->strips;
        kit_image_row format = *row;
        format.ncomponents = components;
        format.bits = bits;
        if (strips.empty() || !continues(strips.back(), format)) {
            ImageSampler::Strip strip;
            strip.format = format;
            strip.format.data = nullptr;
            strip.row_bytes = row_bytes;
            strip.samples = r->spare_image_rows.Take();
            strips.push_back(std::move(strip));
        }
        ImageSampler::Strip& s = strips.back();
        s.samples.insert(s.samples.end(), row->data, row->data + bytes);
        s.rows += row->nrows;
        return 0;
    });
}

int kit_raster_image_end(kit_raster* r) {
    if (r == nullptr) return KIT_E_rangecheck;
    if (!r->image || r->band == nullptr) return 0;
    std::unique_ptr<ImageSampler> image = std::move(r->image);
    for (const ImageSampler::Strip& s : image->strips) paint_strip(*r, *image, s);
    for (ImageSampler::Strip& s : image->strips) r->spare_image_rows.Give(std::move(s.samples));
    return r->Stopped() ? KIT_E_interrupt : 0;
}
