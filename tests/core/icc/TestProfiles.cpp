/*
 * Turns a TestProfile into the bytes of an ICC profile with Little CMS, and can write them to a
 * path. The header fields and the description are set first, then one tag for each entry of the
 * specification, and the finished profile is saved to memory. cmsWriteTag stores its own
 * duplicate, so each description, curve and pipeline is freed right after it is written.
 */
#include "tests/core/icc/TestProfiles.h"

#include <lcms2.h>

#include <stdexcept>

#include "tests/support/FileBytes.h"

namespace {

int Channels(std::uint32_t space) {
    switch (space) {
    case cmsSigCmykData: return 4;
    case cmsSigGrayData: return 1;
    default: return 3;
    }
}

bool IsCurveTag(std::uint32_t tag) {
    return tag == kTagRedTRC || tag == kTagGreenTRC || tag == kTagBlueTRC || tag == kTagGrayTRC;
}

}  // namespace

std::vector<unsigned char> MakeProfileBytes(const TestProfile& spec) {
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, static_cast<cmsProfileClassSignature>(spec.deviceClass));
    cmsSetColorSpace(profile, static_cast<cmsColorSpaceSignature>(spec.colorSpace));
    cmsSetPCS(profile, cmsSigXYZData);
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", spec.description.c_str());
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
    for (std::uint32_t tag : spec.tags) {
        if (IsCurveTag(tag)) {
            cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
            cmsWriteTag(profile, static_cast<cmsTagSignature>(tag), curve);
            cmsFreeToneCurve(curve);
        } else {
            // The top byte of a tag is its first letter: 0x41324230 >> 24 is 0x41, 'A', so a CMYK
            // profile gets 4 inputs and 3 outputs. A 'B' swaps the two.
            const bool toDevice = (tag >> 24) == 'B';
            const int device = Channels(spec.colorSpace);
            cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, toDevice ? 3 : device, toDevice ? device : 3);
            cmsWriteTag(profile, static_cast<cmsTagSignature>(tag), pipeline);
            cmsPipelineFree(pipeline);
        }
    }
    cmsUInt32Number size = 0;
    // With a null buffer the call only reports the size needed; the second call fills the buffer.
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<unsigned char> bytes(size);
    const bool saved = cmsSaveProfileToMem(profile, bytes.data(), &size);
    // Closed before the result is tested, so the throw does not leak the profile.
    cmsCloseProfile(profile);
    if (!saved) throw std::runtime_error("Little CMS could not save the test profile");
    return bytes;
}

void WriteProfile(const std::string& path, const TestProfile& profile) {
    const std::vector<unsigned char> bytes = MakeProfileBytes(profile);
    // Built from a range, the string keeps the zero bytes of the profile.
    tess_test::WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}
