#pragma once
#include <lcms2.h>

#include <string>

#include "tests/support/TempDir.h"

namespace tess_test {

// A CMYK output profile made by Little CMS in the test: a plain ink model (each
// ink takes away its light, black takes away all) over sRGB, with tables both ways.
// The caller closes it.
cmsHPROFILE MakeCmykProfile();
// Profiles saved to files for the engine, which opens its profiles by name.
void SaveProfile(cmsHPROFILE profile, const std::string& path);
void SaveSrgbProfile(const std::string& path);
void SaveCmykProfile(const std::string& path);
void SaveGrayProfile(const std::string& path);

// The profiles of the colour tests, saved in a folder of their own when made: sRGB
// and two copies of the CMYK profile (an input and an output kept apart); `inputs`
// names the RGB and CMYK inputs as a configuration's list does.
struct ProfileFiles {
    ProfileFiles();
    TempDir dir;
    const std::string rgb = dir.file("srgb.icc"), cmyk = dir.file("cmyk.icc"), cmyk2 = dir.file("cmyk2.icc");
    const std::string inputs = rgb + "," + cmyk;
};

}  // namespace tess_test
