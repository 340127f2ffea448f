/*
 * Draws a repeatable table of screening noise. Building the table reseeds one global 48-bit state,
 * and each Poisson deviate then takes as many uniform numbers from it as it needs. The order and
 * number of draws therefore decide every later entry, and changing either changes the table.
 */
#include "riplib/devices/qbxband_noise.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint64_t kMask48 = (uint64_t(1) << 48) - 1;
uint64_t g_state = 0x1234ABCD330EULL;  // the family's state before any seeding

// g is exp(-mean) below 12 and a logarithmic term from 12 up. The mean alone picks the branch, so
// a remembered g is not read with the wrong meaning.
struct PoissonMemory {
    double mean = -1.0;
    double g = 0, sq = 0, alxm = 0;
};
PoissonMemory g_poisson;

}  // namespace

void qbxband_seed_uniform(long seed) { g_state = ((uint64_t(uint32_t(seed)) << 16) | 0x330E) & kMask48; }

double qbxband_uniform() {
    // The product may wrap at 64 bits without harm, because only its low 48 bits are kept.
    g_state = (0x5DEECE66DULL * g_state + 11) & kMask48;
    return double(g_state) / double(uint64_t(1) << 48);
}

double log_gamma(double x) {
    static const double kCoefficients[6] = {76.18009172947146,  -86.50532032941677,    24.01409824083091,
                                            -1.231739572450155, 0.1208650973866179e-2, -0.5395239384953e-5};
    double y = x;
    double tmp = x + 5.5;
    tmp -= (x + 0.5) * std::log(tmp);
    double series = 1.000000000190015;
    for (double c : kCoefficients) series += c / ++y;
    return -tmp + std::log(2.5066282746310005 * series / x);
}

float poisson_deviate(double xm) {
    PoissonMemory& p = g_poisson;
    if (xm < 12.0) {
        if (xm != p.mean) {
            p.mean = xm;
            p.g = std::exp(-xm);
        }
        // Starts at -1 so that a first draw already at or below exp(-xm) counts as 0.
        double em = -1;
        double t = 1.0;
        do {
            ++em;
            t *= qbxband_uniform();
        } while (t > p.g);
        return float(em);
    }
    if (xm != p.mean) {
        p.mean = xm;
        p.sq = std::sqrt(2.0 * xm);
        p.alxm = std::log(xm);
        p.g = xm * p.alxm - log_gamma(xm + 1.0);
    }
    double em, t, y;
    // Rejection method: a candidate from a Lorentzian curve is kept with probability t, and
    // negative candidates are redrawn first.
    do {
        do {
            y = std::tan(M_PI * qbxband_uniform());
            em = p.sq * y + xm;
        } while (em < 0.0);
        em = std::floor(em);
        t = 0.9 * (1.0 + y * y) * std::exp(em * p.alxm - log_gamma(em + 1.0) - p.g);
    } while (qbxband_uniform() > t);
    return float(em);
}

void qbxband_build_noise(int32_t* table, int count, int bluenoise, double largenoise) {
    qbxband_seed_uniform(1000);
    const double p = bluenoise / 100.0;
    int64_t sum = 0;
    for (int i = 0; i < count; ++i) {
        int32_t entry = 0;
        if (bluenoise != 0) {
            const double n = poisson_deviate(largenoise);
            // With bluenoise 50, largenoise 5000 and a draw of 5037 this is 2519 - 2500 = 19; a
            // positive running sum then makes it 18.
            entry = int32_t(std::trunc(p * n + 0.5)) - int32_t(std::trunc(p * largenoise));
        }
        // Keep the table balanced around 0.
        if (sum > 0) --entry;
        else if (sum < 0) ++entry;
        entry = std::clamp(entry, int32_t(-255), int32_t(255));
        table[i] = entry;
        sum += entry;
    }
}
