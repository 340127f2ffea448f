#pragma once

// The ICC set-up the band and page devices share when their option string names
// input profiles: the output profile must be a gray, RGB or CMYK profile of the
// device's colour model, the inputs must hold an RGB and a CMYK profile (an
// output-intent profile replaces the input of its kind), and the colour engine
// opens with them through the band device's hooks. Each refusal is told to the
// host in the band device's words. False fails the device's open.
//
// `colour_model`: 4 CMYK, 1 RGB, 2 gray (the devices' ";color=" codes);
// `iccoi` may be NULL or empty. *rgb_input points into `inputs`.
bool device_icc_open(const char* icc_out, char* const* inputs, int ninputs, const char* iccoi, int colour_model,
                     const char** rgb_input);
