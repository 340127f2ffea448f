#pragma once
#include <cstdint>

// The noise table of colors-fill screening and the random numbers it is drawn
// from. The uniform generator is the 48-bit linear congruential generator of the
// drand48 family, kept by the library so that every platform draws the same table.

void qbxband_seed_uniform(long seed);
double qbxband_uniform();  // [0, 1)

// log Γ(x) by the Lanczos approximation.
double log_gamma(double x);
// A Poisson-distributed integer (as a float) with the given mean, drawn from the
// uniform generator. The last mean and its derived values are remembered.
float poisson_deviate(double mean);

// Fills `count` entries: 0 everywhere with a blue-noise percentage of 0; else
// Poisson noise around `largenoise`, kept balanced by a running sum and clamped
// to -255..255. Seeds the uniform generator with 1000 first.
void qbxband_build_noise(int32_t* table, int count, int bluenoise, double largenoise);
