/*
 * Works out the four-cornered outline within which an axial or radial shading can paint, and
 * converts its colour samples to 8 bits. For the outline, the shading is checked first and then
 * handled by type: an axial one gets a rectangle turned along its axis, a radial one an upright
 * box. Input that fails a check gets KIT_E_rangecheck before anything is written to the caller's
 * array.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_records.h"

namespace {

bool readable(const kit_shading* s) {
    if (s == nullptr || (s->type != KIT_SHADING_AXIAL && s->type != KIT_SHADING_RADIAL)) return false;
    for (double v : s->coords) {
        if (!std::isfinite(v)) return false;
    }
    const kit_box& b = s->bbox;
    // A box of no width or height passes; an inverted one does not.
    return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1) && b.x0 <= b.x1 &&
           b.y0 <= b.y1;
}

void rectangle(double x0, double y0, double x1, double y1, kit_point corners[4]) {
    corners[0] = {x0, y0};
    corners[1] = {x1, y0};
    corners[2] = {x1, y1};
    corners[3] = {x0, y1};
}

// The box's corners seen along the axis: distance along it (s) and across (w).
void axial_outline(const kit_shading& s, kit_point corners[4]) {
    const kit_box& b = s.bbox;
    const double dx = s.coords[2] - s.coords[0], dy = s.coords[3] - s.coords[1];
    const double length = std::hypot(dx, dy);
    if (!(length > 1e-9)) {
        // No axis: nothing tells one point from another; the box holds it all.
        rectangle(b.x0, b.y0, b.x1, b.y1, corners);
        return;
    }
    // The axis as a unit vector, so the products below are distances in the units of the box.
    const double ux = dx / length, uy = dy / length;
    const kit_point box[4] = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}};
    double smin = INFINITY, smax = -INFINITY, wmin = INFINITY, wmax = -INFINITY;
    for (const kit_point& p : box) {
        const double px = p.x - s.coords[0], py = p.y - s.coords[1];
        const double along = px * ux + py * uy, across = -px * uy + py * ux;
        smin = std::min(smin, along);
        smax = std::max(smax, along);
        wmin = std::min(wmin, across);
        wmax = std::max(wmax, across);
    }
    // An end that is not extended cuts the outline there. For an axis from (0,0) to (10,0) and a
    // box from (-5,0) to (20,4), along runs from -5 to 20 and is cut to 0 to 10 when neither end
    // extends.
    if (!s.extend[0]) smin = std::max(smin, 0.0);
    if (!s.extend[1]) smax = std::min(smax, length);
    // With an axis of length 10 and a box lying from 12 to 20 along it, the cut leaves 12 and 10;
    // both become 10, an outline of no width.
    if (smin > smax) smin = smax = std::clamp(smin, 0.0, length);  // paints nothing in the box
    // Undoes the projection above, turning distances along and across the axis back into a point.
    auto at = [&](double along, double across) {
        return kit_point{s.coords[0] + along * ux - across * uy, s.coords[1] + along * uy + across * ux};
    };
    corners[0] = at(smin, wmin);
    corners[1] = at(smax, wmin);
    corners[2] = at(smax, wmax);
    corners[3] = at(smin, wmax);
}

void radial_outline(const kit_shading& s, kit_point corners[4]) {
    kit_box b = s.bbox;
    // An extended radial shading may reach anywhere (a cone); unextended it
    // stays inside the box of its two circles.
    if (!s.extend[0] && !s.extend[1]) {
        // Each circle is a centre and a radius, in coords 0 to 2 and 3 to 5. Absolute values keep
        // the box from inverting on a negative radius.
        const double r0 = std::fabs(s.coords[2]), r1 = std::fabs(s.coords[5]);
        const kit_box circles = {
            std::min(s.coords[0] - r0, s.coords[3] - r1), std::min(s.coords[1] - r0, s.coords[4] - r1),
            std::max(s.coords[0] + r0, s.coords[3] + r1), std::max(s.coords[1] + r0, s.coords[4] + r1)};
        b = {std::max(b.x0, circles.x0), std::max(b.y0, circles.y0), std::min(b.x1, circles.x1),
             std::min(b.y1, circles.y1)};
        // Circles that miss the box leave an inverted intersection, which is collapsed to no width
        // or height.
        if (b.x0 > b.x1) b.x1 = b.x0;
        if (b.y0 > b.y1) b.y1 = b.y0;
    }
    rectangle(b.x0, b.y0, b.x1, b.y1, corners);
}

}  // namespace

int kit_shading_outline(const kit_shading* shading, kit_point corners[4]) {
    if (!readable(shading) || corners == nullptr) return KIT_E_rangecheck;
    if (shading->type == KIT_SHADING_AXIAL) {
        axial_outline(*shading, corners);
    } else {
        radial_outline(*shading, corners);
    }
    return 0;
}

int kit_shading_samples8(const kit_shading* shading, uint8_t* out, size_t size) {
    if (shading == nullptr || out == nullptr || shading->samples == nullptr || shading->nsamples < 1 ||
        shading->ncomponents < 1 || shading->ncomponents > KIT_MAX_COLORANTS) {
        return KIT_E_rangecheck;
    }
    // Widened before multiplying, so the product is not computed in int. The output takes one byte
    // for each component of each sample.
    const size_t count = size_t(shading->nsamples) * size_t(shading->ncomponents);
    if (size < count) return KIT_E_rangecheck;
    if (shading->bits == 8) {
        std::memcpy(out, shading->samples, count);
        return 0;
    }
    if (shading->bits != 16) return KIT_E_rangecheck;
    const auto* wide = static_cast<const uint16_t*>(shading->samples);
    // Scales 0..65535 to 0..255, rounding to nearest: 32767 gives 127, 32768 gives 128 and 65535
    // gives 255. The largest sum, 16744192, fits in 32 bits.
    for (size_t i = 0; i < count; ++i) out[i] = uint8_t((uint32_t(wide[i]) * 255 + 32767) / 65535);
    return 0;
}
