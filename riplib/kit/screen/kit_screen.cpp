#include "riplib/kit/screen/kit_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"

// Threshold arrays from rational-tangent cells. The cell's side vectors are the
// requested ones rounded to whole pixels, so that every cell of the page is the
// same set of pixels: one cell, cut as a brick of width x height pixels (Holladay),
// holds the whole screen. Its pixels are ranked by the spot function; the rank
// decides the ink level at which a pixel takes ink.

namespace {

constexpr double kDefaultFrequency = 50;  // lines per inch, the program's default screens
constexpr const char* kDefaultSpot = "Ellipse";
constexpr long kMaxCellPixels = 1L << 20;  // a 1 lpi screen at 1000 dpi still fits

long floor_mod(long value, long modulus) {
    long r = value % modulus;
    return r < 0 ? r + modulus : r;
}

// x, y with x * p + y * q = gcd(p, q) >= 0.
long extended_gcd(long p, long q, long* x, long* y) {
    long old_r = p, r = q, old_s = 1, s = 0, old_t = 0, t = 1;
    while (r != 0) {
        const long k = old_r / r;
        long tmp = old_r - k * r;
        old_r = r;
        r = tmp;
        tmp = old_s - k * s;
        old_s = s;
        s = tmp;
        tmp = old_t - k * t;
        old_t = t;
        t = tmp;
    }
    if (old_r < 0) {
        old_r = -old_r;
        old_s = -old_s;
        old_t = -old_t;
    }
    *x = old_s;
    *y = old_t;
    return old_r;
}

// The spot function a screen uses: a named dot shape, else the job's samples.
struct SpotFunction {
    const char* name = kDefaultSpot;
    const double* samples = nullptr;
    int size = 0;

    double operator()(double x, double y) const {
        double value = 0;
        if (samples == nullptr && kit_screen_spot_value(name, x, y, &value)) return value;
        // Bilinear between the sample points at the cell centres of the grid.
        auto grid = [this](double c, int* i0, double* f) {
            double g = std::clamp((c + 1) / 2 * size - 0.5, 0.0, double(size - 1));
            *i0 = std::min(int(g), size - 2 < 0 ? 0 : size - 2);
            *f = g - *i0;
        };
        if (size == 1) return samples[0];
        int ix, iy;
        double fx, fy;
        grid(x, &ix, &fx);
        grid(y, &iy, &fy);
        auto at = [this](int row, int column) { return samples[row * size + column]; };
        const double top = at(iy, ix) * (1 - fx) + at(iy, ix + 1) * fx;
        const double bottom = at(iy + 1, ix) * (1 - fx) + at(iy + 1, ix + 1) * fx;
        return top * (1 - fy) + bottom * fy;
    }
};

SpotFunction spot_of(const kit_screen_spec& spec) {
    SpotFunction spot;
    double probe;
    if (spec.spot != nullptr && kit_screen_spot_value(spec.spot, 0, 0, &probe)) {
        spot.name = spec.spot;
    } else if (spec.samples != nullptr && spec.sample_size > 0) {
        spot.samples = spec.samples;
        spot.size = spec.sample_size;
    }
    return spot;
}

}  // namespace

kit_screen* kit_screen_new(const kit_screen_spec* spec, double xres, double yres, int* error) {
    *error = 0;
    if (!(xres > 0) || !(yres > 0) || !std::isfinite(xres) || !std::isfinite(yres) || !std::isfinite(spec->frequency) ||
        !std::isfinite(spec->angle)) {
        *error = KIT_E_rangecheck;
        return nullptr;
    }
    const double frequency = spec->frequency > 0 ? spec->frequency : kDefaultFrequency;
    const double theta = spec->angle * M_PI / 180;
    // The cell's sides in device pixels (y down): u along the screen angle, v a
    // quarter turn counter-clockwise from it on the page.
    const double ux = std::cos(theta) * xres / frequency, uy = -std::sin(theta) * yres / frequency;
    const double vx = -std::sin(theta) * xres / frequency, vy = -std::cos(theta) * yres / frequency;
    if (std::fabs(ux) + std::fabs(uy) > 1e5) {
        *error = KIT_E_rangecheck;
        return nullptr;
    }
    long a = std::lround(ux), b = std::lround(uy), c = std::lround(vx), d = std::lround(vy);
    if (a == 0 && b == 0) a = 1;
    if (a * d - b * c == 0) {
        // A screen finer than the device: fall back to the smallest cell at the angle.
        c = b;
        d = -a;
    }
    const long det = a * d - b * c;
    const long area = std::labs(det);
    if (area > kMaxCellPixels) {
        *error = KIT_E_rangecheck;
        return nullptr;
    }
    long i, j;
    const long height = extended_gcd(b, d, &i, &j);  // the lattice rows repeat every `height` lines
    const long width = area / height;
    const long shift = floor_mod(i * a + j * c, width);

    auto* screen = static_cast<kit_screen*>(kit_zalloc(sizeof(kit_screen)));
    if (screen != nullptr) screen->thresholds = static_cast<uint8_t*>(kit_alloc(size_t(area)));
    if (screen == nullptr || screen->thresholds == nullptr) {
        kit_screen_free(screen);
        *error = KIT_E_VMerror;
        return nullptr;
    }
    screen->width = int(width);
    screen->height = int(height);
    screen->shift = int(shift);
    screen->cell[0] = int(a);
    screen->cell[1] = int(b);
    const double ax = double(a) / xres, ay = -double(b) / yres;  // the side in inches, y up
    screen->frequency = 1 / std::hypot(ax, ay);
    screen->angle = std::fmod(std::atan2(ay, ax) * 180 / M_PI + 360, 360);

    try {
        const SpotFunction spot = spot_of(*spec);
        struct Pixel {
            double value, centre;
            long index;
        };
        std::vector<Pixel> pixels(static_cast<size_t>(area));
        for (long py = 0; py < height; ++py) {
            for (long px = 0; px < width; ++px) {
                // The pixel centre in cell coordinates, folded into the cell.
                const double cx = px + 0.5, cy = py + 0.5;
                double s = (d * cx - c * cy) / double(det), t = (-b * cx + a * cy) / double(det);
                s -= std::floor(s);
                t -= std::floor(t);
                const double x = 2 * s - 1, y = 2 * t - 1;
                const long index = py * width + px;
                pixels[size_t(index)] = {spot(x, y), 1 - (x * x + y * y), index};
            }
        }
        // Highest values take ink first; equal values from the centre out.
        std::sort(pixels.begin(), pixels.end(), [](const Pixel& p, const Pixel& q) {
            if (p.value != q.value) return p.value > q.value;
            if (p.centre != q.centre) return p.centre > q.centre;
            return p.index < q.index;
        });
        for (long rank = 0; rank < area; ++rank) {
            screen->thresholds[pixels[size_t(rank)].index] = uint8_t(std::floor((rank + 0.5) * 255 / area));
        }
    } catch (const std::bad_alloc&) {
        kit_screen_free(screen);
        *error = KIT_E_VMerror;
        return nullptr;
    }
    return screen;
}

void kit_screen_free(kit_screen* screen) {
    if (screen == nullptr) return;
    kit_free(screen->thresholds);
    kit_free(screen->rows);
    kit_free(screen->bits);
    kit_free(screen);
}
