// The band device's writers on the real kit, through the library's exports: the
// kit renders real PostScript pages and the writers hand the plates to a host.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "tests/riplib/devices/RealKitHost.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

using realkit_test::recorder;

// A 16 x 16 point page at 72 dpi: cyan everywhere, magenta on its upper half.
const char kCyanMagentaPage[] =
    "1 0 0 0 setcmykcolor 0 0 16 16 rectfill\n"
    "1 1 0 0 setcmykcolor 0 8 16 8 rectfill\nshowpage\n";

bool Inked(const std::string& line) {
    return std::any_of(line.begin(), line.end(), [](char c) { return c != 0; });
}
int InkedLines(const std::vector<std::string>& lines) { return int(std::count_if(lines.begin(), lines.end(), Inked)); }

struct SeparatedCase {
    const char* name;
    int separations, subimages;
    std::vector<std::string> files;  // the files of one page, by plate name in the file name
    bool planes_by_plate;            // one file holding the plates as planes 0..3
    int end_plates;                  // end-plate calls of each file
};

void PrintTo(const SeparatedCase& c, std::ostream* os) { *os << c.name; }

class QbxbandRealKitSeparated : public ::testing::TestWithParam<SeparatedCase> {};

// Every plate reaches its file, and every file is closed at the end of its page
// (two pages: the first page's files are closed before the second page opens one).
TEST_P(QbxbandRealKitSeparated, EveryPlateReachesItsFileClosedAtPageEnd) {
    const SeparatedCase& c = GetParam();
    tess_test::TempDir temp;
    realkit_test::Library lib;
    ASSERT_TRUE(lib.ok());
    kelv_config config = realkit_test::BandConfig(temp.path().c_str());
    config.separations = c.separations;
    config.subimages = c.subimages;
    config.ofn = "plate-%3p-%c";
    recorder().line_bytes = 2;
    ASSERT_EQ(lib.Start(config, false), 0) << recorder().out << recorder().err;
    const std::string job = realkit_test::PageJob({}, 16, 16, std::string(kCyanMagentaPage) + kCyanMagentaPage);
    EXPECT_EQ(lib.Job(job), 0) << recorder().out << recorder().err;

    const auto& files = recorder().files;
    ASSERT_EQ(files.size(), 2 * c.files.size()) << recorder().out << recorder().err;
    for (size_t i = 0; i < files.size(); ++i) {
        const realkit_test::QbxFile& f = files[i];
        SCOPED_TRACE(f.name);
        EXPECT_NE(f.name.find(c.files[i % c.files.size()]), std::string::npos);
        EXPECT_TRUE(f.closed);
        EXPECT_EQ(f.end_plates, c.end_plates);
    }
    // Nothing stays open across a page: the events alternate open, close.
    for (size_t i = 0; i < recorder().events.size(); ++i) {
        EXPECT_EQ(recorder().events[i].substr(0, 5), i % 2 == 0 ? "open:" : "close") << i;
    }

    // The plates of the first page, each with its ink.
    std::vector<std::vector<std::string>> plates;
    if (c.planes_by_plate) {
        for (int plane = 0; plane < 4; ++plane)
            plates.push_back(files[0].lines.count(plane) ? files[0].lines.at(plane) : std::vector<std::string>{});
        EXPECT_EQ(files[0].names, (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black"}));
    } else if (c.files.size() == 1) {
        const std::vector<std::string>& all = files[0].lines.at(0);
        ASSERT_EQ(all.size(), 64u);
        for (int plate = 0; plate < 4; ++plate)
            plates.emplace_back(all.begin() + 16 * plate, all.begin() + 16 * plate + 16);
    } else {
        for (size_t plate = 0; plate < 4; ++plate) {
            plates.push_back(files[plate].lines.count(0) ? files[plate].lines.at(0) : std::vector<std::string>{});
            EXPECT_EQ(files[plate].names, std::vector<std::string>{c.files[plate]});
        }
    }
    ASSERT_EQ(plates.size(), 4u);
    for (const auto& plate : plates) EXPECT_EQ(plate.size(), 16u);
    EXPECT_EQ(InkedLines(plates[0]), 16);
    EXPECT_EQ(InkedLines(plates[1]), 8);
    EXPECT_EQ(InkedLines(plates[2]), 0);
    EXPECT_EQ(InkedLines(plates[3]), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, QbxbandRealKitSeparated,
    ::testing::Values(SeparatedCase{"FilePerPlate", 1, 0, {"Cyan", "Magenta", "Yellow", "Black"}, false, 0},
                      SeparatedCase{"OneFileOfPlanes", 2, 0, {"plate-"}, true, 0},
                      SeparatedCase{"SuccessiveImages", 2, 1, {"plate-"}, false, 4}),
    [](const ::testing::TestParamInfo<SeparatedCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The host reads "spot_simulations" (fractions from 0 to 1) beside its handling list past the four
// process entries: the list holds the spot plates only, one entry each, in plate
// order, so that no spot takes another's simulation.
TEST(QbxbandRealKit, SpotSimulationsHoldTheSpotPlatesOnly) {
    tess_test::TempDir temp;
    realkit_test::Library lib;
    ASSERT_TRUE(lib.ok());
    kelv_config config = realkit_test::BandConfig(temp.path().c_str());
    config.separations = 2;
    QBXopt_db* inks = qbxopt_initialize(nullptr, 0);
    qbxopt_put(inks, "Ink!Cyan", "1 0 0 0");
    qbxopt_put(inks, "Ink!Gold", "0.2 0.4 0 0");
    config.optdb = inks;
    ASSERT_EQ(lib.Start(config, true), 0) << recorder().out << recorder().err;
    EXPECT_EQ(lib.Job(realkit_test::PageJob({"Gold", "Silver"}, 16, 16, "showpage\n")), 0) << recorder().err;
    ASSERT_EQ(recorder().streams.size(), 1u);
    const auto& a = recorder().streams[0].attributes;
    EXPECT_EQ(a.at("color_names"), "Cyan|Magenta|Yellow|Black|Gold|Silver");
    EXPECT_EQ(a.at("spot_simulations"),
              "0.200000 0.400000 0.000000 0.000000|0 0 0 0");  // fractions, as the host reads them
    lib.Finish();
    qbxopt_free(inks);
}

// "OSTRELPSBANDPGS" sizes the band memory in 4096-byte pages: a device that
// asks for more than it holds does not open, and the job fails.
TEST(QbxbandRealKit, BandPagesBoundTheBandMemory) {
    struct Case {
        std::optional<std::string> pages;
        int bandsize;
        bool opens;
    };
    const Case cases[] = {{"5000", 30000000, false}, {"5000", 20000000, true}, {std::nullopt, 30000000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages.value_or("unset") + " " + std::to_string(c.bandsize));
        tess_test::ScopedEnv env("OSTRELPSBANDPGS", c.pages);
        tess_test::TempDir temp;
        realkit_test::Library lib;
        ASSERT_TRUE(lib.ok());
        kelv_config config = realkit_test::BandConfig(temp.path().c_str());
        config.separations = 2;
        config.bandsize = c.bandsize;
        const int started = lib.Start(config, false);
        const int rc = started == 0 ? lib.Job(realkit_test::PageJob({}, 16, 16, "showpage\n")) : started;
        EXPECT_EQ(rc == 0, c.opens) << recorder().out << recorder().err;
        EXPECT_EQ(recorder().files.size(), c.opens ? 1u : 0u);
    }
}

// A contone RGB page of the real kit has three bytes a pixel: the file gets them
// as they are and qvras hears a sample stride of 24 bits.
TEST(QbxbandRealKit, ContoneRgbPixelsReachTheHostAsTheyLie) {
    const std::string job =
        "<< /ProcessColorModel /DeviceRGB /PageSize [8 2] >> setpagedevice\n"
        "<< /OutputDevice (qbxband;bits=8;color=RGB;dpi=72) >> setpagedevice\n"
        "1 0 0 setrgbcolor 0 0 4 2 rectfill 0 0 1 setrgbcolor 4 0 4 2 rectfill showpage\n";
    for (bool qv : {false, true}) {
        SCOPED_TRACE(qv ? "qvras" : "qbxras");
        tess_test::TempDir temp;
        realkit_test::Library lib;
        ASSERT_TRUE(lib.ok());
        recorder().line_bytes = 24;
        ASSERT_EQ(lib.Start(realkit_test::BandConfig(temp.path().c_str()), qv), 0) << recorder().err;
        EXPECT_EQ(lib.Job(job), 0) << recorder().out << recorder().err;
        if (qv) {
            ASSERT_EQ(recorder().streams.size(), 1u);
            EXPECT_EQ(recorder().streams[0].attributes.at("input_sample_stride"), "24");
            continue;
        }
        ASSERT_EQ(recorder().files.size(), 1u);
        std::string line;
        for (int x = 0; x < 8; ++x) line += x < 4 ? std::string("\xFF\0\0", 3) : std::string("\0\0\xFF", 3);
        EXPECT_EQ(recorder().files[0].lines.at(0), (std::vector<std::string>{line, line}));
    }
}

}  // namespace
