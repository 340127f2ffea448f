#pragma once
// The Little CMS 1 calls the program makes, with their version-1 names and meanings, on Little
// CMS 2. Declared in a namespace of their own: several of the names are also Little CMS 2's, and
// code that uses both must be able to tell them apart.
#include <cstddef>
#include <cstdint>

namespace lcms1 {

using cmsHPROFILE = void*;
using LCMSBOOL = int;
using icColorSpaceSignature = std::uint32_t;
using icProfileClassSignature = std::uint32_t;
using icTagSignature = std::uint32_t;

// Error actions of cmsErrorAction. Under abort version 1 ended the process on any error; here an
// error is reported as under show and the call fails: a bad profile must never end the program.
constexpr int LCMS_ERROR_ABORT = 0;
constexpr int LCMS_ERROR_SHOW = 1;
constexpr int LCMS_ERROR_IGNORE = 2;

// Sets what happens when Little CMS reports an error: show (a message box with its text) or
// ignore. Gives the action in force before. The action is process-wide.
int cmsErrorAction(int action);

cmsHPROFILE cmsOpenProfileFromFile(const char* path, const char* mode);
cmsHPROFILE cmsOpenProfileFromMem(const void* data, std::size_t size);
LCMSBOOL cmsCloseProfile(cmsHPROFILE profile);

icColorSpaceSignature cmsGetColorSpace(cmsHPROFILE profile);
icProfileClassSignature cmsGetDeviceClass(cmsHPROFILE profile);
LCMSBOOL cmsIsTag(cmsHPROFILE profile, icTagSignature tag);
// The profile's description text; valid until the next call on the same thread.
const char* cmsTakeProductDesc(cmsHPROFILE profile);
// The serialised profile into data (at most *size bytes), or with null data only its size.
LCMSBOOL _cmsSaveProfileToMem(cmsHPROFILE profile, void* data, std::size_t* size);

}  // namespace lcms1
