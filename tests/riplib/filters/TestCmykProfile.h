#pragma once
#include <lcms2.h>

#include <string>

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

}  // namespace tess_test
