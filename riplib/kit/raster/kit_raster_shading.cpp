// Axial and radial shadings painted from their colour samples.
#include <algorithm>
#include <cmath>
#include <vector>

#include "riplib/kit/raster/kit_raster.h"
#include "riplib/kit/raster/kit_raster_state.h"

using namespace kitraster;

namespace {

// Run before a sample is read, since the code after it relies on these checks: components_of
// divides by 255 or 65535 on the strength of the bit depth, and writes ncomponents floats into an
// array of KIT_MAX_COLORANTS.
bool readable(const kit_shading& s) {
    const int kind = int(s.space & KIT_CS_COMPONENT_MASK);
    if (s.nsamples < 1 || s.samples == nullptr || (s.bits != 8 && s.bits != 16)) return false;
    if (s.ncomponents < 1 || s.ncomponents > KIT_MAX_COLORANTS) return false;
    // A process kind needs its components; other spaces convert through their record.
    if ((s.space & (KIT_CS_SEPARATION | KIT_CS_DEVICEN | KIT_CS_INDEXED | KIT_CS_CIE)) == 0 && s.ncomponents < kind)
        return false;
    return true;
}

// Sample i's components, 0..1.
void components_of(const kit_shading& s, int i, float* out) {
    // Samples lie one after another with their components together, so sample 3 of a
    // four-component shading starts at entry 12. The index counts entries, not bytes, whichever
    // the bit depth.
    const size_t first = size_t(i) * size_t(s.ncomponents);
    for (int k = 0; k < s.ncomponents; ++k) {
        out[k] = s.bits == 16 ? float(static_cast<const uint16_t*>(s.samples)[first + size_t(k)] / 65535.0)
                              : float(static_cast<const uint8_t*>(s.samples)[first + size_t(k)] / 255.0);
    }
}

// The shading's parameter s at a device point, before extension: false where
// the shading paints nothing.
class Parameter {
  public:
    // Works out once what does not depend on the point, so that At can run for each pixel. The
    // shading is held by reference and must outlive this object.
    explicit Parameter(const kit_shading& s) : m_s(s) {
        const double* c = s.coords;
        if (s.type == KIT_SHADING_AXIAL) {
            m_dx = c[2] - c[0];
            m_dy = c[3] - c[1];
            m_length2 = m_dx * m_dx + m_dy * m_dy;
        } else {
            m_dx = c[3] - c[0];
            m_dy = c[4] - c[1];
            m_dr = c[5] - c[2];
            m_a = m_dx * m_dx + m_dy * m_dy - m_dr * m_dr;
        }
    }

    bool At(double x, double y, double* t) const {
        const double px = x - m_s.coords[0], py = y - m_s.coords[1];
        if (m_s.type == KIT_SHADING_AXIAL) {
            // An axis whose ends coincide has no direction to project on, so it paints nothing;
            // the test also keeps the division below from a zero length.
            if (!(m_length2 > 1e-12)) return false;
            // Projects the point on the axis as a fraction of its length: with an axis from (0, 0)
            // to (10, 0), x = 4 gives 0.4 whatever y is, and x = 12 gives 1.2, which Extend turns
            // into 1 or refuses.
            return Extend((px * m_dx + py * m_dy) / m_length2, t);
        }
        // The circles c(s) = c0 + s (c1 - c0) with radius r(s) = r0 + s (r1 - r0):
        // the point lies on circle s where a s^2 - 2 b s + c = 0. The largest s
        // the extension allows and whose radius is not negative wins.
        const double r0 = m_s.coords[2];
        const double b = px * m_dx + py * m_dy + r0 * m_dr;
        const double c = px * px + py * py - r0 * r0;
        double roots[2];
        int n = 0;
        // When the centres lie as far apart as the radii differ, the square term vanishes and the
        // equation is linear, with the single root c / 2b. Dividing by m_a would blow up here.
        if (std::fabs(m_a) < 1e-9) {
            if (std::fabs(b) < 1e-12) return false;
            roots[n++] = c / (2 * b);
        } else {
            const double disc = b * b - m_a * c;
            // No real root means that no circle of the family passes through the point.
            if (disc < 0) return false;
            const double q = std::sqrt(disc);
            roots[0] = (b + q) / m_a;
            roots[1] = (b - q) / m_a;
            // A negative m_a turns the order of the two roots round; the loop below needs the
            // larger one first.
            if (roots[1] > roots[0]) std::swap(roots[0], roots[1]);
            n = 2;
        }
        for (int i = 0; i < n; ++i) {
            // The radius is tested at the root itself, before Extend clamps it to 0 or 1. A larger
            // root that fails either test still leaves the smaller one its chance.
            if (r0 + roots[i] * m_dr >= 0 && Extend(roots[i], t)) return true;
        }
        return false;
    }

  private:
    bool Extend(double s, double* t) const {
        if (s < 0) {
            if (!m_s.extend[0]) return false;
            s = 0;
        } else if (s > 1) {
            if (!m_s.extend[1]) return false;
            s = 1;
        }
        *t = s;
        return true;
    }

    const kit_shading& m_s;
    double m_dx = 0, m_dy = 0, m_dr = 0, m_length2 = 0, m_a = 0;
};

}  // namespace

// Resolves every colour sample to inks first, then walks the clipped lines and blends two
// neighbouring samples at each pixel. Returns 0 also when the clip leaves nothing to paint; a bad
// argument or a failing outline returns its error before anything is painted, and an allocation
// failure inside becomes KIT_E_VMerror.
int kit_raster_shading(kit_raster* r, const kit_shading* shading, const kit_gstate* gs) {
    if (r == nullptr || r->band == nullptr || shading == nullptr || gs == nullptr || !readable(*shading))
        return KIT_E_rangecheck;
    kit_point outline[4];
    if (const int rc = kit_shading_outline(shading, outline); rc != 0) return rc;
    return guarded([&] {
        const kit_shading& s = *shading;
        const InkTable& table = r->Inks();
        const int n = table.Count();
        Compositor* composite = r->composite.get();
        if (composite != nullptr) composite->Prepare(*gs, false);
        const bool overprint = (gs->paint.flags & KIT_PAINT_OVERPRINT_FILL) != 0;
        const bool opm = (gs->paint.flags & KIT_PAINT_OPM) != 0;
        // Each sample's ink per colorant, as a flat colour of the space would put it.
        std::vector<int16_t> inks(size_t(s.nsamples) * size_t(n));
        float components[KIT_MAX_COLORANTS] = {};
        for (int i = 0; i < s.nsamples; ++i) {
            components_of(s, i, components);
            table.Resolve(SampleColour(s.space, s.cs, components, s.ncomponents), overprint, opm,
                          &inks[size_t(i) * size_t(n)]);
        }
        // The planes painted here: where each pixel's byte lies, and whether it holds light.
        struct Plane {
            int colorant;
            const Target* target;
            uint8_t* origin;
            size_t stride, step;
            bool light;
        };
        std::vector<Plane> planes;
        // With a compositor the list stays empty: pixels then go through it alone, and the loops
        // over planes in `paint` do nothing.
        for (int c = 0; c < n && composite == nullptr; ++c) {
            const Target& t = r->targets[size_t(c)];
            if (t.origin == nullptr) continue;
            // Marked before any pixel is known to be hit, because a plane not marked is screened
            // as blank and taken to be still clear for the next band.
            r->Paints(c);
            planes.push_back({c, &t, t.origin, t.stride, size_t(t.step), r->Additive(c)});
        }
        int16_t pixel[kMaxPlanes];
        // Pixels whose centres lie inside the clip, the shading's box and its outline's box.
        ClipArea area = r->Clip();
        double ox0 = outline[0].x, oy0 = outline[0].y, ox1 = ox0, oy1 = oy0;
        for (const kit_point& p : outline) {
            ox0 = std::min(ox0, p.x), oy0 = std::min(oy0, p.y), ox1 = std::max(ox1, p.x), oy1 = std::max(oy1, p.y);
        }
        // Both ends go through pixel_edge, so x1 and y1 are exclusive: a box from 2.3 to 5.6 gives
        // 2 and 6, the pixels 2 to 5 with centres 2.5 to 5.5. Boxes that share an edge never both
        // claim a pixel.
        area.x0 = std::max({area.x0, pixel_edge(s.bbox.x0), pixel_edge(ox0)});
        area.y0 = std::max({area.y0, pixel_edge(s.bbox.y0), pixel_edge(oy0)});
        area.x1 = std::min({area.x1, pixel_edge(s.bbox.x1), pixel_edge(ox1)});
        area.y1 = std::min({area.y1, pixel_edge(s.bbox.y1), pixel_edge(oy1)});
        const Parameter parameter(s);
        // Sample positions in 1/256ths: the ink between two samples is blended in integers.
        const double last = (s.nsamples - 1) * 256.0;
        // The left sample of a pair stops one short of the last, so that its right neighbour
        // exists.
        const int top_sample = std::max(s.nsamples - 2, 0);
        auto paint = [&](int y, int x0, int x1) {
            if (x0 >= x1) return;
            const size_t line = size_t(y - r->top);
            for (const Plane& plane : planes) OpenRun(*plane.target, r->top, y, x0, x1);
            for (int x = x0; x < x1; ++x) {
                double t;
                // Where the shading has no value the pixel keeps what it held, inks and alpha
                // alike.
                if (!parameter.At(x + 0.5, y + 0.5, &t)) continue;
                // In 64 bits: past 2^23 samples the position no longer fits an int.
                const int64_t at = int64_t(t * last + 0.5);
                // With 256 samples t = 1 gives position 65280; i is held at 254, so f becomes 256
                // and the blend yields exactly sample 255. With a single sample i and f are 0 and
                // both neighbours are that sample.
                const int64_t i = std::min<int64_t>(at >> 8, top_sample);
                const int f = s.nsamples > 1 ? int(at - (i << 8)) : 0;
                const int16_t* a = &inks[size_t(i) * size_t(n)];
                const int16_t* b = s.nsamples > 1 ? a + n : a;
                if (composite != nullptr) {
                    for (int c = 0; c < n; ++c) {
                        const int ia = a[c], ib = b[c];
                        // kLeave is a mark, not an amount of ink, and must not enter the blend;
                        // the nearer sample decides instead, and may pass the mark on to the
                        // compositor.
                        pixel[c] = int16_t(ia != kLeave && ib != kLeave ? (ia * (256 - f) + ib * f + 128) >> 8
                                                                        : (f < 128 ? ia : ib));
                    }
                    composite->Pixel(y, x, pixel, 255);
                    continue;
                }
                bool painted = false;
                for (const Plane& plane : planes) {
                    const int ia = a[plane.colorant], ib = b[plane.colorant];
                    int value;
                    if (ia != kLeave && ib != kLeave) {
                        // Rounded to nearest by the 128: inks 100 and 200 at f = 51 give (20500 +
                        // 10200 + 128) >> 8 = 120.
                        value = (ia * (256 - f) + ib * f + 128) >> 8;
                    } else {
                        // A colorant the nearer sample leaves alone stays as it is.
                        value = f < 128 ? ia : ib;
                        if (value == kLeave) continue;
                    }
                    plane.origin[line * plane.stride + size_t(x) * plane.step] =
                        uint8_t(plane.light ? 255 - value : value);
                    painted = true;
                }
                // Alpha is set only if at least one plane took a value, so a pixel whose colorants
                // were all left alone does not count as painted.
                if (painted && r->alpha.origin != nullptr)
                    r->alpha.origin[line * r->alpha.stride + size_t(x) * size_t(r->alpha.step)] = 255;
            }
            for (const Plane& plane : planes) CloseRun(*plane.target, r->top, y, x0, x1);
        };
        for (int y = area.y0; y < area.y1; ++y) {
            // Asked once a line; the lines painted before the stop stay in the planes.
            if (r->Stopped()) return int(KIT_E_interrupt);
            if (area.region == nullptr) {
                paint(y, area.x0, area.x1);
                continue;
            }
            int count;
            const Interval* runs = area.region->Line(y, &count);
            // Ends at the first run starting at or beyond the right edge, which relies on the runs
            // coming from left to right. A run wholly left of the area comes out with x0 >= x1,
            // and `paint` drops it.
            for (int i = 0; i < count && runs[i].x0 < area.x1; ++i)
                paint(y, std::max(area.x0, runs[i].x0), std::min(area.x1, runs[i].x1));
        }
        return 0;
    });
}
