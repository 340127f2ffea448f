// The filter table: kernels in double precision, support in output samples.
#include "rescaler/scale.h"

#include <math.h>  // j1 (POSIX)

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// The slack of 1e-7 lets a sample exactly on a window's edge count on both sides. At scale 2/3,
// sample 1 lies at 0.5 for output 0 and at -0.5 for output 1, and gets weight in both.
double Box(double x) { return (x + 1e-7 > -0.5 && x - 1e-7 <= 0.5) ? 1.0 : 0.0; }

double Triangle(double x) {
    const double a = std::fabs(x);
    return a < 1.0 ? 1.0 - a : 0.0;
}

// Six times the Catmull-Rom cubic; its outer piece has no upper bound.
double Bicubic(double x) {
    const double a = std::fabs(x);
    if (a < 1.0) return 9 * a * a * a - 15 * a * a + 6;
    // Both pieces are 0 at a = 1 and this one is 0 again at 2, but beyond that it turns negative,
    // -6 at a = 3. It relies on ComputeWindowWeights, which stretches fitted kernels so that
    // samples stay within about 1 of the centre.
    return 15 * a * a - 3 * a * a * a - 24 * a + 12;
}

// Reaches 0 at |x| = 1, as 0.42 - 0.5 + 0.08, but rises again beyond it; the support of 1 in the
// table does the cutting.
double Blackman(double x) { return 0.42 + 0.5 * std::cos(kPi * x) + 0.08 * std::cos(2 * kPi * x); }

double Sinc(double x) {
    // The limit at the centre. 0 / 0 would give NaN, which KernelAt turns into 0, dropping the
    // sample that should weigh most.
    if (x == 0.0) return 1.0;
    const double px = kPi * x;
    return std::sin(px) / px;
}

double Bessel(double x) {
    // J1(z) is close to z / 2 for small z, so the quotient tends to pi / 4.
    if (x == 0.0) return kPi / 4;
    return ::j1(kPi * x) / (2 * x);
}

// Serves both to stretch the Blackman factor and as the support in the table, so the taper reaches
// 0 just at the window's edge; the two uses must stay equal.
constexpr double kBlackmanBesselSupport = 3.2383;

double BlackmanBessel(double x) { return Blackman(x / kBlackmanBesselSupport) * Bessel(x); }

double BlackmanSinc(double x) { return Blackman(x / 4) * Sinc(x); }

double CatmullRom(double x) {
    const double a = std::fabs(x);
    if (a < 1.0) return 0.5 * (3 * a * a * a - 5 * a * a + 2);
    if (a < 2.0) return 0.5 * (-a * a * a + 5 * a * a - 8 * a + 4);
    return 0.0;
}

double CubicBSpline(double x) {
    const double a = std::fabs(x);
    if (a < 1.0) return (3 * a * a * a - 6 * a * a + 4) / 6;
    if (a < 2.0) return (2 - a) * (2 - a) * (2 - a) / 6;
    return 0.0;
}

double Gaussian(double x) { return std::exp(-2 * x * x) * std::sqrt(2 / kPi); }

double Hamming(double x) { return 0.54 + 0.46 * std::cos(kPi * x); }

double Hanning(double x) { return 0.5 + 0.5 * std::cos(kPi * x); }

double Hermite(double x) {
    const double a = std::fabs(x);
    return a < 1.0 ? 2 * a * a * a - 3 * a * a + 1 : 0.0;
}

double Lanczos3(double x) { return std::fabs(x) < 3.0 ? Sinc(x) * Sinc(x / 3) : 0.0; }

// Mitchell-Netravali with B = C = 1/3.
double Mitchell(double x) {
    const double a = std::fabs(x);
    if (a < 1.0) return 7.0 / 6 * a * a * a - 2 * a * a + 8.0 / 9;
    if (a < 2.0) return -7.0 / 18 * a * a * a + 2 * a * a - 10.0 / 3 * a + 16.0 / 9;
    return 0.0;
}

double Quadratic(double x) {
    const double a = std::fabs(x);
    if (a < 0.5) return 0.75 - a * a;
    if (a < 1.5) return 0.5 * (a - 1.5) * (a - 1.5);
    return 0.0;
}

struct FilterEntry {
    const char* name;
    double (*kernel)(double);
    float support;
    bool fitted;
};

// The box variants share one kernel and differ in support: with 0, "point" gets just the sample
// under the centre. "ptbox" has the same entry as "box", and only the ptbox flag of
// ComputeWindowWeights sets them apart.
constexpr FilterEntry kFilters[] = {
    {"box", Box, 0.5f, false},
    {"ptbox", Box, 0.5f, false},
    {"triangle", Triangle, 1.0f, false},
    {"LWbox", Box, 0.25f, false},
    {"point", Box, 0.0f, false},
    {"bicubic", Bicubic, 2.0f, true},
    {"blackman", Blackman, 1.0f, false},
    {"blackmanbessel", BlackmanBessel, static_cast<float>(kBlackmanBesselSupport), false},
    {"blackmansinc", BlackmanSinc, 4.0f, false},
    {"catrom", CatmullRom, 2.0f, true},
    {"cubic", CubicBSpline, 2.0f, true},
    {"gaussian", Gaussian, 1.25f, false},
    {"hamming", Hamming, 1.0f, false},
    {"hanning", Hanning, 1.0f, false},
    {"hermite", Hermite, 1.0f, true},
    {"lanczos", Lanczos3, 3.0f, false},
    {"mitchell", Mitchell, 2.0f, true},
    {"quadratic", Quadratic, 1.5f, true},
};

}  // namespace

// Names match exactly, case included. The record and its name are separate malloc blocks owned by
// the caller, to be released with scale_filter_free.
extern "C" scale_filter* scale_get_filter(const char* name) {
    if (name == nullptr) return nullptr;
    for (const FilterEntry& entry : kFilters) {
        if (std::strcmp(entry.name, name) != 0) continue;
        auto* filter = static_cast<scale_filter*>(std::malloc(sizeof(scale_filter)));
        if (filter == nullptr) return nullptr;
        filter->name = static_cast<char*>(std::malloc(std::strlen(entry.name) + 1));
        if (filter->name == nullptr) {
            std::free(filter);
            return nullptr;
        }
        std::strcpy(filter->name, entry.name);
        filter->kernel = entry.kernel;
        filter->support = entry.support;
        filter->fitted = entry.fitted ? 1 : 0;
        filter->multiplier = 1.0f;
        return filter;
    }
    return nullptr;
}

extern "C" void scale_filter_free(scale_filter* filter) {
    if (filter == nullptr) return;
    std::free(filter->name);
    std::free(filter);
}
