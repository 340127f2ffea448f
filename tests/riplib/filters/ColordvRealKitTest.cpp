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

}  // namespace
