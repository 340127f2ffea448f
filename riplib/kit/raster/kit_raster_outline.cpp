#include "riplib/kit/raster/kit_raster_outline.h"

#include <algorithm>
#include <cmath>

#include "agg_conv_curve.h"
#include "agg_conv_dash.h"
#include "agg_conv_stroke.h"
#include "agg_conv_transform.h"
#include "agg_path_storage.h"

namespace kitraster {

namespace {

// Curves are flattened to within about a quarter of a device pixel.
constexpr double kCurveScale = 2.0;
// A dash pattern whose period is below this many device pixels cannot show as
// dashes; it is stroked solid rather than cut into millions of pieces.
constexpr double kFinestDashPeriod = 0.1;
// The width, in device pixels, a stroke thinner than one pixel is drawn with:
// under the any-part rule such a stroke inks the pixels its line passes
// through, and it needs an area, however small, to touch them at all.
constexpr double kHairline = 0.05;

bool finite(const kit_point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool build_path(const kit_path& path, const agg::trans_affine& transform, agg::path_storage* out) {
    if (path.nsegments < 0 || (path.nsegments > 0 && path.segments == nullptr)) return false;
    for (int i = 0; i < path.nsegments; ++i) {
        const kit_segment& s = path.segments[i];
        const int points = s.kind == KIT_SEG_CURVE ? 3 : s.kind == KIT_SEG_CLOSE ? 0 : 1;
        kit_point p[3];
        for (int k = 0; k < points; ++k) {
            if (!finite(s.p[k])) return false;
            p[k] = s.p[k];
            transform.transform(&p[k].x, &p[k].y);
        }
        switch (s.kind) {
            case KIT_SEG_MOVE: out->move_to(p[0].x, p[0].y); break;
            case KIT_SEG_LINE: out->line_to(p[0].x, p[0].y); break;
            case KIT_SEG_CURVE: out->curve4(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y); break;
            case KIT_SEG_CLOSE: out->close_polygon(); break;
            default: return false;
        }
    }
    return true;
}

// The stroke in user space, its outline brought to device space.
template <class Source>
void add_stroke(Scanner& scanner, Source& source, const kit_stroke_params& params, double width, double scale,
                agg::trans_affine ctm) {
    agg::conv_stroke<Source> stroke(source);
    stroke.width(width);
    static constexpr agg::line_cap_e kCaps[] = {agg::butt_cap, agg::round_cap, agg::square_cap};
    // A miter beyond the limit becomes a bevel, as PostScript has it.
    static constexpr agg::line_join_e kJoins[] = {agg::miter_join_revert, agg::round_join, agg::bevel_join};
    stroke.line_cap(kCaps[std::clamp(params.cap, 0, 2)]);
    stroke.line_join(kJoins[std::clamp(params.join, 0, 2)]);
    stroke.miter_limit(std::isfinite(params.miter_limit) && params.miter_limit >= 1 ? params.miter_limit : 10.0);
    stroke.approximation_scale(scale);
    agg::conv_transform<agg::conv_stroke<Source>> device(stroke, ctm);
    scanner.Add(device);
}

// The smaller and the larger factor by which the matrix stretches a length.
void stretch(const kit_matrix& m, double* smallest, double* largest) {
    const double p = m.a * m.a + m.b * m.b, q = m.c * m.c + m.d * m.d, r = m.a * m.c + m.b * m.d;
    const double mean = (p + q) / 2, spread = std::sqrt((p - q) * (p - q) / 4 + r * r);
    *smallest = std::sqrt(std::max(0.0, mean - spread));
    *largest = std::sqrt(mean + spread);
}

}  // namespace

bool AddFill(Scanner& scanner, const kit_path& path, const agg::trans_affine& transform) {
    agg::path_storage storage;
    if (!build_path(path, transform, &storage)) return false;
    agg::conv_curve<agg::path_storage> curves(storage);
    curves.approximation_scale(kCurveScale);
    scanner.Add(curves);
    return true;
}

bool AddStroke(Scanner& scanner, const kit_path& path, const kit_stroke_params& stroke, const kit_matrix& ctm,
               bool* thin) {
    *thin = false;
    const double values[] = {ctm.a, ctm.b, ctm.c, ctm.d, ctm.tx, ctm.ty, stroke.width, stroke.dash_offset};
    for (double v : values) {
        if (!std::isfinite(v)) return false;
    }
    double smallest, largest;
    stretch(ctm, &smallest, &largest);
    agg::trans_affine to_device(ctm.a, ctm.b, ctm.c, ctm.d, ctm.tx, ctm.ty);
    double width = std::fabs(stroke.width);
    if (smallest < 1e-9 || largest / smallest > 1e9) {
        // A degenerate CTM: stroke in device space, as wide as the CTM's widest stretch.
        width *= largest;
        smallest = largest = 1;
        to_device.reset();
    }
    *thin = width * largest < 1;
    width = std::max(width, (*thin ? kHairline : 1) / smallest);  // else at least one device pixel
    agg::trans_affine to_user = to_device;
    to_user.invert();

    agg::path_storage storage;
    if (!build_path(path, to_user, &storage)) return false;
    agg::conv_curve<agg::path_storage> curves(storage);
    const double scale = kCurveScale * largest;
    curves.approximation_scale(scale);

    // PostScript repeats an odd dash array twice to make its on/off pairs.
    const int ndash = std::clamp(stroke.ndash, 0, 16);
    double period = 0;
    bool dashed = ndash > 0;
    for (int i = 0; i < ndash; ++i) {
        if (!std::isfinite(stroke.dash[i]) || stroke.dash[i] < 0) dashed = false;
        period += stroke.dash[i];
    }
    if (ndash % 2 == 1) period *= 2;
    if (!dashed || period * smallest < kFinestDashPeriod) {
        add_stroke(scanner, curves, stroke, width, scale, to_device);
        return true;
    }
    agg::conv_dash<agg::conv_curve<agg::path_storage>> dash(curves);
    const int entries = ndash % 2 == 1 ? 2 * ndash : ndash;
    // A dash of length zero is a dot under round and square caps (dotted lines);
    // it becomes a dash too short to see, taken from the gap after it.
    const double dot = stroke.cap != 0 ? 0.01 / largest : 0;
    for (int i = 0; i < entries; i += 2) {
        const double on = stroke.dash[i % ndash], off = stroke.dash[(i + 1) % ndash];
        if (on == 0 && off > dot) {
            dash.add_dash(dot, off - dot);
        } else {
            dash.add_dash(on, off);
        }
    }
    dash.dash_start(stroke.dash_offset);
    add_stroke(scanner, dash, stroke, width, scale, to_device);
    return true;
}

}  // namespace kitraster
