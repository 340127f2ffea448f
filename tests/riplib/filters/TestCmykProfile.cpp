/*
 * Makes ICC profiles with Little CMS and writes them to files. The CMYK profile comes from
 * sampling two callbacks into colour tables: one turns ink into RGB light and then Lab, the other
 * takes Lab back to ink. Both reach the same pair of sRGB transforms through their cargo pointer,
 * so the transforms must live until both tables are filled. Each save function passes its new
 * profile to SaveProfile, which takes it over and closes it.
 */
#include "tests/riplib/filters/TestCmykProfile.h"

#include <algorithm>
#include <stdexcept>

namespace tess_test {
namespace {

struct Transforms {
    cmsHTRANSFORM to_lab;
    cmsHTRANSFORM to_rgb;
};

int CmykToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    const auto* t = static_cast<const Transforms*>(cargo);
    // Half cyan with half black gives red (1 - 0.5) * (1 - 0.5) = 0.25, and green and blue 0.5.
    const double k = in[3] / 65535.0;
    double rgb[3];
    for (int i = 0; i < 3; ++i) rgb[i] = (1.0 - in[i] / 65535.0) * (1.0 - k);
    cmsCIELab lab;
    cmsDoTransform(t->to_lab, rgb, &lab, 1);
    cmsFloat2LabEncoded(out, &lab);
    return 1;
}

int LabToCmyk(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    const auto* t = static_cast<const Transforms*>(cargo);
    cmsCIELab lab;
    cmsLabEncoded2Float(&lab, in);
    double rgb[3];
    cmsDoTransform(t->to_rgb, &lab, rgb, 1);
    // Lab points outside sRGB can give values below 0 or above 1; clamping keeps the black below
    // within 0 to 1.
    for (double& v : rgb) v = std::clamp(v, 0.0, 1.0);
    // Black takes all the grey: RGB 0.25, 0.5, 0.5 gives k = 0.5, cyan (1 - 0.25 - 0.5) / 0.5 =
    // 0.5 and no magenta or yellow, which undoes the example above.
    const double k = 1.0 - std::max({rgb[0], rgb[1], rgb[2]});
    for (int i = 0; i < 3; ++i) {
        // At full black the divisor is 0, so the other inks are set to none.
        const double c = k >= 1.0 ? 0.0 : (1.0 - rgb[i] - k) / (1.0 - k);
        out[i] = cmsUInt16Number(std::clamp(c, 0.0, 1.0) * 65535.0 + 0.5);
    }
    out[3] = cmsUInt16Number(k * 65535.0 + 0.5);
    return 1;
}

// Nine grid points per input make 6561 nodes for CMYK and 729 for Lab. The pipeline owns the
// stages put into it; the caller frees the pipeline.
cmsPipeline* Table(int in, int out, cmsSAMPLER16 sampler, Transforms* t) {
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, cmsUInt32Number(in), cmsUInt32Number(out));
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 9, cmsUInt32Number(in), cmsUInt32Number(out), nullptr);
    cmsStageSampleCLut16bit(clut, sampler, t, 0);
    // The tag form wants curves on both sides of the table: identities here.
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, cmsUInt32Number(in), nullptr));
    cmsPipelineInsertStage(pipeline, cmsAT_END, clut);
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, cmsUInt32Number(out), nullptr));
    return pipeline;
}

}  // namespace

cmsHPROFILE MakeCmykProfile() {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    Transforms t{cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0),
                 cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, 0)};
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(p, 4.3);
    cmsSetDeviceClass(p, cmsSigOutputClass);
    cmsSetColorSpace(p, cmsSigCmykData);
    cmsSetPCS(p, cmsSigLabData);
    cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipeline* a2b = Table(4, 3, CmykToLab, &t);
    cmsPipeline* b2a = Table(3, 4, LabToCmyk, &t);
    // Writing a tag stores a copy, so the pipelines can be freed straight after.
    cmsWriteTag(p, cmsSigAToB0Tag, a2b);
    cmsWriteTag(p, cmsSigBToA0Tag, b2a);
    cmsPipelineFree(a2b);
    cmsPipelineFree(b2a);
    cmsDeleteTransform(t.to_lab);
    cmsDeleteTransform(t.to_rgb);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return p;
}

void SaveProfile(cmsHPROFILE profile, const std::string& path) {
    const bool saved = cmsSaveProfileToFile(profile, path.c_str()) != 0;
    // Closed before the throw, so a failed save does not leak the profile.
    cmsCloseProfile(profile);
    if (!saved) throw std::runtime_error("cannot save " + path);
}

void SaveSrgbProfile(const std::string& path) { SaveProfile(cmsCreate_sRGBProfile(), path); }
void SaveCmykProfile(const std::string& path) { SaveProfile(MakeCmykProfile(), path); }
void SaveGrayProfile(const std::string& path) {
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE p = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    cmsFreeToneCurve(gamma);
    SaveProfile(p, path);
}

// The folder and the names are members, ready before this body runs.
ProfileFiles::ProfileFiles() {
    SaveSrgbProfile(rgb);
    SaveCmykProfile(cmyk);
    SaveCmykProfile(cmyk2);
}

}  // namespace tess_test
