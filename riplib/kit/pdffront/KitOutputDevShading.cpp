// Shadings and patterns: axial and radial shadings down the chain as sampled
// records (slots 21 and 22), setpattern (slot 20) for the patterns that fills
// and strokes use. Poppler's interpreter draws tiling patterns tile by tile
// and breaks the other shading kinds into fills, which arrive as content.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <poppler/GfxState.h>
#include <poppler/splash/Splash.h>
#include <poppler/splash/SplashPath.h>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/api/kit_path_box.h"
#include "riplib/kit/fonts/KitGlyphOutline.h"
#include "riplib/kit/pdffront/KitOutputDev.h"
#include "riplib/kit/pdffront/KitPdfConvert.h"

using kitpdf::apply;

namespace {

// Samples along a shading: about one per device pixel of its length, which
// the engine blends between, so that a long ramp has no visible steps.
constexpr int kMaxSamples = 1024;

// Whether the matrix keeps circles circles (a scale with turns and mirrors).
bool conformal(const kit_matrix& m) {
    const double scale = std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
    if (!(scale > 0)) return false;
    const double tolerance = 1e-6 * scale;
    return (std::fabs(m.a - m.d) < tolerance && std::fabs(m.b + m.c) < tolerance) ||
           (std::fabs(m.a + m.d) < tolerance && std::fabs(m.b - m.c) < tolerance);
}

// Whether the space's components go down as they are: 0..1 each (Lab's do
// not) and no more than a colour record holds.
bool samples_in_own_space(GfxColorSpace* cs) {
    if (cs->getNComps() > KIT_MAX_COLORANTS) return false;
    double low[gfxColorMaxComps], range[gfxColorMaxComps];
    cs->getDefaultRanges(low, range, 255);
    for (int i = 0; i < cs->getNComps(); ++i) {
        if (low[i] < -1e-9 || low[i] + range[i] > 1 + 1e-9) return false;
    }
    return true;
}

kit_box device_box(const kit_matrix& m, double x0, double y0, double x1, double y1) {
    const kit_point corners[4] = {apply(m, x0, y0), apply(m, x1, y0), apply(m, x1, y1), apply(m, x0, y1)};
    kit_box box = {corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const kit_point& p : corners) {
        box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
    }
    return box;
}

}  // namespace

bool KitOutputDev::axialShadedFill(GfxState* state, GfxAxialShading* shading, double, double) {
    return SendShading(state, shading, KIT_SHADING_AXIAL);
}

bool KitOutputDev::radialShadedFill(GfxState* state, GfxRadialShading* shading, double, double) {
    return SendShading(state, shading, KIT_SHADING_RADIAL);
}

bool KitOutputDev::SendShading(GfxState* state, GfxUnivariateShading* shading, int type) {
    kit_chain* chain = kit_current_chain();
    if (m_error != 0 || chain == nullptr) return true;
    const kit_matrix ctm = DeviceCtm(state);
    const double det = ctm.a * ctm.d - ctm.b * ctm.c;
    if (!(std::fabs(det) > 0)) return true;  // a flat CTM paints nothing
    kit_shading record{};
    record.type = type;
    double length;  // device pixels the samples span
    if (type == KIT_SHADING_AXIAL) {
        double x0, y0, x1, y1;
        static_cast<GfxAxialShading*>(shading)->getCoords(&x0, &y0, &x1, &y1);
        const double dx = x1 - x0, dy = y1 - y0, d2 = dx * dx + dy * dy;
        if (!(d2 > 0)) return true;
        // The parameter is linear in device space as well, though under a skew
        // its lines of equal value no longer cross the mapped axis square: the
        // device axis runs along its gradient instead.
        const double gx = (ctm.d * dx - ctm.b * dy) / (det * d2), gy = (-ctm.c * dx + ctm.a * dy) / (det * d2);
        const double g2 = gx * gx + gy * gy;
        const kit_point p0 = apply(ctm, x0, y0);
        const double coords[6] = {p0.x, p0.y, p0.x + gx / g2, p0.y + gy / g2, 0, 0};
        std::copy(coords, coords + 6, record.coords);
        length = 1 / std::sqrt(g2);
    } else {
        // Circles stay circles only under a conformal matrix; Poppler fills the rest.
        if (!conformal(ctm)) return false;
        double x0, y0, r0, x1, y1, r1;
        static_cast<GfxRadialShading*>(shading)->getCoords(&x0, &y0, &r0, &x1, &y1, &r1);
        const double scale = std::sqrt(std::fabs(det));
        const kit_point c0 = apply(ctm, x0, y0), c1 = apply(ctm, x1, y1);
        const double coords[6] = {c0.x, c0.y, r0 * scale, c1.x, c1.y, r1 * scale};
        std::copy(coords, coords + 6, record.coords);
        length = std::hypot(c1.x - c0.x, c1.y - c0.y) + std::fabs(r1 - r0) * scale;
    }
    // Geometry past the range of a double (numbers of hundreds of digits in a
    // broken file) has no place on the page: it paints nothing.
    if (!std::all_of(record.coords, record.coords + 6, [](double c) { return std::isfinite(c); })) return true;
    record.extend[0] = shading->getExtend0();
    record.extend[1] = shading->getExtend1();
    double xMin, yMin, xMax, yMax;
    state->getClipBBox(&xMin, &yMin, &xMax, &yMax);
    record.bbox = device_box(m_user_to_device, xMin, yMin, xMax, yMax);

    // Samples in the shading's own space (Separation tints, DeviceN, process,
    // CIE-based), or as the CMYK it gives where its components are not 0..1.
    GfxColorSpace* cs = shading->getColorSpace();
    const bool own = samples_in_own_space(cs);
    record.space = own ? kitpdf::space_word(cs) : uint32_t(KIT_CS_CMYK);
    record.cs = own ? SpaceRecord(cs) : nullptr;
    record.ncomponents = own ? cs->getNComps() : 4;
    record.bits = 16;
    record.nsamples = std::clamp(int(std::ceil(std::min(length, double(kMaxSamples)))) + 1, 2, kMaxSamples);
    std::vector<uint16_t> samples(size_t(record.nsamples) * size_t(record.ncomponents));
    const double t0 = shading->getDomain0(), t1 = shading->getDomain1();
    for (int i = 0; i < record.nsamples; ++i) {
        GfxColor colour{};
        shading->getColor(t0 + (t1 - t0) * i / (record.nsamples - 1), &colour);
        uint16_t* sample = &samples[size_t(i) * size_t(record.ncomponents)];
        if (own) {
            for (int k = 0; k < record.ncomponents; ++k) sample[k] = kitpdf::to16(colour.c[k]);
        } else {
            GfxCMYK cmyk;
            cs->getCMYK(&colour, &cmyk);
            const GfxColorComp ink[4] = {cmyk.c, cmyk.m, cmyk.y, cmyk.k};
            for (int k = 0; k < 4; ++k) sample[k] = kitpdf::to16(ink[k]);
        }
    }
    record.samples = samples.data();

    kit_gstate* gs = kit_current_gstate();
    gs->ctm = ctm;
    SetPaint(state);
    kit_shading_proc device_procs::*slot = type == KIT_SHADING_AXIAL ? &device_procs::linear : &device_procs::radial;
    m_error = kit_complete_call(kit_call(slot, chain, &record));
    // The devices may have changed the kit's current colour for the shading:
    // the next paint sends its own again.
    m_sent_any = false;
    return true;
}

void KitOutputDev::AnnouncePatterns(GfxState* state) {
    for (int stroke = 0; stroke < 2 && m_error == 0 && kit_current_chain() != nullptr; ++stroke) {
        GfxColorSpace* cs = stroke ? state->getStrokeColorSpace() : state->getFillColorSpace();
        GfxPattern* pattern = stroke ? state->getStrokePattern() : state->getFillPattern();
        if (cs == nullptr || cs->getMode() != csPattern || pattern == nullptr) continue;
        Announced& last = m_announced[stroke];
        if (last.pattern == pattern && last.ref == pattern->getPatternRefNum()) continue;
        last = {pattern, pattern->getPatternRefNum()};
        kit_pattern record{pattern->getType(), 1};
        if (pattern->getType() == 1) record.paint_type = static_cast<GfxTilingPattern*>(pattern)->getPaintType();
        // An uncoloured pattern paints in the colour given with it, in the underlying space.
        kit_colour colour{};
        GfxColorSpace* under = static_cast<GfxPatternColorSpace*>(cs)->getUnder();
        if (record.paint_type == 2 && under != nullptr)
            colour = ColourOf(under, stroke ? state->getStrokeColor() : state->getFillColor());
        colour.space |= KIT_CS_PATTERN;
        colour.pattern = &record;
        kit_gstate* gs = kit_current_gstate();
        const kit_colour live = gs->colour;
        gs->colour = colour;
        m_error = kit_call(&device_procs::setpattern, kit_current_chain(), &record);
        gs->colour = live;
    }
}

// A stroke in a pattern paints the pattern inside the stroke's outline: the
// outline (from the font engine's stroker, with the state's width, joins, caps
// and dashes) becomes a non-zero clip, which the tiles or the shading then fill.
void KitOutputDev::clipToStrokePath(GfxState* state) {
    if (m_error != 0 || kit_current_chain() == nullptr || getSplash() == nullptr) return;
    SplashPath path;
    const GfxPath* user = state->getPath();
    for (int i = 0; i < user->getNumSubpaths(); ++i) {
        const GfxSubpath* sub = user->getSubpath(i);
        for (int j = 0; j < sub->getNumPoints();) {
            if (j == 0) {
                path.moveTo(sub->getX(0), sub->getY(0));
                ++j;
            } else if (sub->getCurve(j) && j + 2 < sub->getNumPoints()) {
                path.curveTo(sub->getX(j), sub->getY(j), sub->getX(j + 1), sub->getY(j + 1), sub->getX(j + 2),
                             sub->getY(j + 2));
                j += 3;
            } else {
                path.lineTo(sub->getX(j), sub->getY(j));
                ++j;
            }
        }
        if (sub->isClosed()) path.close();
    }
    const std::unique_ptr<SplashPath> outline(getSplash()->makeStrokePath(&path, state->getLineWidth()));
    if (outline == nullptr) return;
    const kit_matrix ctm = DeviceCtm(state);
    std::vector<kit_segment> segments;
    kit_splash_path_segments(*outline, &segments);
    kit_path* clip = kit_path_new(int(segments.size()));
    if (clip == nullptr) {
        m_error = KIT_E_VMerror;
        return;
    }
    for (size_t i = 0; i < segments.size(); ++i) {
        kit_segment& s = clip->segments[i];
        s = segments[i];
        for (kit_point& point : s.p) point = apply(ctm, point.x, point.y);
    }
    clip->bbox = kit_path_box(clip);
    m_error = kit_call(&device_procs::path, kit_current_chain(), clip, 0);
    if (m_error == 0) m_error = kit_call(&device_procs::clip, kit_current_chain(), int(KIT_CLIP_NONZERO));
    if (m_error == 0) ++m_clips.back();
    kit_destroy(&clip->header);
}

// Every colour change ends what setpattern announced: the next use of a pattern
// is announced again.
void KitOutputDev::updateFillColorSpace(GfxState* state) {
    m_announced[0] = {};
    SplashOutputDev::updateFillColorSpace(state);
}

void KitOutputDev::updateStrokeColorSpace(GfxState* state) {
    m_announced[1] = {};
    SplashOutputDev::updateStrokeColorSpace(state);
}

void KitOutputDev::updateFillColor(GfxState* state) {
    m_announced[0] = {};
    SplashOutputDev::updateFillColor(state);
}

void KitOutputDev::updateStrokeColor(GfxState* state) {
    m_announced[1] = {};
    SplashOutputDev::updateStrokeColor(state);
}
