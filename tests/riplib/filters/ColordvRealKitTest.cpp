// Colour management on the real kit, through the exports of libkelv3nt.so, with
// profiles made by Little CMS in the test.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/riplib/devices/RealKitHost.h"
#include "tests/riplib/filters/TestCmykProfile.h"

namespace {

using realkit_test::recorder;

TEST(ColordvRealKit, ProfilesNamedInTheConfigurationManageTheJob) {
    const tess_test::ProfileFiles profiles;
    const std::string &cmyk = profiles.cmyk, &inputs = profiles.inputs;
    struct Case {
        const char* what;
        std::string iccvecin;
        bool rips;
        int device;
    };
    // The whole-page device sets the engine up as the banded one does.
    const Case cases[] = {
        {"sRGB and CMYK inputs", inputs, true, KELV_DEVICE_BAND},
        {"no RGB input", cmyk, false, KELV_DEVICE_BAND},
        {"page device, sRGB and CMYK inputs", inputs, true, KELV_DEVICE_FRAME},
        {"page device, no RGB input", cmyk, false, KELV_DEVICE_FRAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        realkit_test::Library lib;
        ASSERT_TRUE(lib.ok());
        kelv_config config = realkit_test::BandConfig(profiles.dir.path().c_str());
        config.device = c.device;
        if (c.device == KELV_DEVICE_FRAME) config.format = 1;  // TIFF: the page goes out line by line
        config.iccout = cmyk.c_str();
        config.iccvecin = c.iccvecin.c_str();
        // The device opens at start-up: a set-up without an RGB input refuses it.
        const int started = lib.Start(config, false);
        const int rc = started == 0 ? lib.Job(realkit_test::PageJob({}, 16, 16,
                                                                    "0.2 0.6 0.9 setrgbcolor 0 0 16 16 rectfill "
                                                                    "0.5 setgray 4 4 8 8 rectfill showpage\n"))
                                    : started;
        EXPECT_EQ(rc == 0, c.rips) << recorder().out << recorder().err;
        EXPECT_EQ(recorder().files.size(), c.rips ? 1u : 0u);
        if (!c.rips) {
            EXPECT_NE(recorder().out.find("Error: Missing RGB input profile"), std::string::npos);
        }
        lib.Finish();
    }
}

// The same page with and without the profiles: the managed plates differ.
TEST(ColordvRealKit, ManagedPlatesDifferFromTheUnmanagedOnes) {
    const tess_test::ProfileFiles profiles;
    const std::string &cmyk = profiles.cmyk, &inputs = profiles.inputs;
    std::map<int, std::vector<std::string>> plates[2];
    for (int managed = 0; managed < 2; ++managed) {
        realkit_test::Library lib;
        ASSERT_TRUE(lib.ok());
        recorder().line_bytes = 8;
        kelv_config config = realkit_test::BandConfig(profiles.dir.path().c_str());
        if (managed != 0) {
            config.iccout = cmyk.c_str();
            config.iccvecin = inputs.c_str();
        }
        ASSERT_EQ(lib.Start(config, false), 0) << recorder().out;
        ASSERT_EQ(lib.Job(realkit_test::PageJob({}, 64, 64, "0.5 0.5 0.5 setrgbcolor 0 0 64 64 rectfill showpage\n")),
                  0)
            << recorder().err;
        ASSERT_EQ(recorder().files.size(), 1u);
        plates[managed] = recorder().files[0].lines;
        lib.Finish();
    }
    EXPECT_NE(plates[0], plates[1]);
}

// An RGB output profile unlike sRGB: wider primaries and a gamma of 1.8.
void SaveWideRgbProfile(const std::string& path) {
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    tess_test::SaveProfile(cmsCreateRGBProfile(&white, &primaries, curves), path);
    cmsFreeToneCurve(gamma);
}

// An 8-bit RGB colour from sRGB into the output profile, as Little CMS gives it.
std::vector<int> LittleCms(const std::string& output, const std::vector<double>& rgb) {
    cmsHPROFILE in = cmsCreate_sRGBProfile(), out = cmsOpenProfileFromFile(output.c_str(), "r");
    cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_16, out, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsUInt16Number from[3], to[3];
    for (int i = 0; i < 3; ++i) from[i] = cmsUInt16Number(rgb[size_t(i)] * 65535 + 0.5);
    cmsDoTransform(t, from, to, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    return {(to[0] + 128) / 257, (to[1] + 128) / 257, (to[2] + 128) / 257};
}

// Into an RGB output profile a fill, an image and a shading come out as Little
// CMS converts their colours (within 1 of 255), on the banded and on the
// whole-page device: the raster's colour model reaches the colour management.
TEST(ColordvRealKit, RgbOutputAgreesWithLittleCms) {
    const tess_test::ProfileFiles profiles;
    const std::string wide = profiles.dir.file("wide.icc");
    SaveWideRgbProfile(wide);
    struct Region {
        const char* what;
        int x;  // a pixel inside it
        std::vector<double> rgb;
    };
    const Region regions[] = {
        {"fill", 4, {128 / 255.0, 128 / 255.0, 128 / 255.0}},
        {"image", 12, {200 / 255.0, 64 / 255.0, 32 / 255.0}},
        {"shading", 20, {0.2, 0.6, 0.4}},
    };
    const std::string body =
        "0.50196 0.50196 0.50196 setrgbcolor 0 0 8 8 rectfill\n"
        "gsave 8 0 translate 8 8 scale 1 1 8 [1 0 0 1 0 0] <C84020> false 3 colorimage grestore\n"
        "gsave 16 0 8 8 rectclip << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [16 0 24 0] /Function "
        "<< /FunctionType 2 /Domain [0 1] /C0 [0.2 0.6 0.4] /C1 [0.2 0.6 0.4] /N 1 >> >> shfill grestore\n"
        "showpage\n";
    for (const int device : {KELV_DEVICE_BAND, KELV_DEVICE_FRAME}) {
        SCOPED_TRACE(device == KELV_DEVICE_BAND ? "banded" : "whole page");
        realkit_test::Library lib;
        ASSERT_TRUE(lib.ok());
        recorder().line_bytes = 24 * 3;
        kelv_config config = realkit_test::BandConfig(profiles.dir.path().c_str());
        config.device = device;
        config.bits = 8;
        config.color = KELV_COLOR_RGB;
        config.format = 1;
        config.iccout = wide.c_str();
        config.iccvecin = profiles.inputs.c_str();
        config.iccrasin = profiles.inputs.c_str();
        ASSERT_EQ(lib.Start(config, false), 0) << recorder().out << recorder().err;
        ASSERT_EQ(lib.Job(realkit_test::PageJob({}, 24, 8, body)), 0) << recorder().out << recorder().err;
        ASSERT_EQ(recorder().files.size(), 1u);
        const realkit_test::QbxFile& file = recorder().files[0];
        EXPECT_EQ(file.geometry.substr(0, 10), "24:8:8:3:1") << file.geometry;
        ASSERT_FALSE(file.lines.empty());
        const std::vector<std::string>& lines = file.lines.begin()->second;
        ASSERT_EQ(lines.size(), 8u);
        for (const Region& r : regions) {
            SCOPED_TRACE(r.what);
            const std::vector<int> expected = LittleCms(wide, r.rgb);
            for (int c = 0; c < 3; ++c) {
                const int got = uint8_t(lines[4][size_t(r.x * 3 + c)]);
                EXPECT_NEAR(got, expected[size_t(c)], 1) << "component " << c;
            }
        }
        lib.Finish();
    }
}

}  // namespace
