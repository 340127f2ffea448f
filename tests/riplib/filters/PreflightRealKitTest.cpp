// The preflight device on the real kit, through the library's exports: what a
// page paints reaches it and its reports reach the host as status codes.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/riplib/devices/RealKitHost.h"
#include "tests/support/TempDir.h"

namespace {

using realkit_test::recorder;

bool Reported(int code) {
    const std::vector<int>& s = recorder().statuses;
    return std::find(s.begin(), s.end(), code) != s.end();
}

// Runs a job on the band device; its result.
// The job's input, if it is a PDF file, is the folder's "input.pdf".
int RunJob(const tess_test::TempDir& temp, realkit_test::Library& lib, const std::string& job) {
    kelv_config config = realkit_test::BandConfig(temp.path().c_str());
    config.separations = 2;
    const std::string input = temp.file("input.pdf");
    config.psfile = input.c_str();
    if (lib.Start(config, false) != 0) return -1;
    return lib.Job(job);
}

struct TransparencyCase {
    const char* name;
    const char* state;         // the page's graphics-state parameters
    const char* smask_object;  // object 5, when the state names it
    bool transparent;
};

void PrintTo(const TransparencyCase& c, std::ostream* os) { *os << c.name; }

class PreflightRealKitTransparency : public ::testing::TestWithParam<TransparencyCase> {};

// A PDF page that paints under a constant alpha below 1, a soft mask or a blend
// mode other than Normal reports transparency (211); an opaque Normal one does not.
TEST_P(PreflightRealKitTransparency, ReportedForTransparentPages) {
    const TransparencyCase& c = GetParam();
    tess_test::TempDir temp;
    realkit_test::Library lib;
    ASSERT_TRUE(lib.ok());
    std::vector<std::string> objects;
    if (c.smask_object != nullptr) objects.emplace_back(c.smask_object);
    const std::string pdf = realkit_test::OnePagePdf(
        "/G1 gs 0 0 1 0 k 10 10 50 50 re f", std::string("<< /ExtGState << /G1 ") + c.state + " >> >>", objects);
    EXPECT_EQ(RunJob(temp, lib, realkit_test::PdfJob(temp.file("input.pdf"), pdf)), 0)
        << recorder().out << recorder().err;
    EXPECT_EQ(recorder().files.size(), 1u) << recorder().out << recorder().err;
    EXPECT_EQ(Reported(211), c.transparent);
}

const char kLuminosityGroup[] =
    "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency /CS /DeviceGray >> "
    "/Length 22 >>\nstream\n0.5 g 0 0 100 100 re f\nendstream";

INSTANTIATE_TEST_SUITE_P(
    States, PreflightRealKitTransparency,
    ::testing::Values(TransparencyCase{"FillAlpha", "<< /ca 0.5 >>", nullptr, true},
                      TransparencyCase{"StrokeAlpha", "<< /CA 0.25 >>", nullptr, true},
                      TransparencyCase{"Multiply", "<< /BM /Multiply >>", nullptr, true},
                      TransparencyCase{"SoftMask", "<< /SMask << /Type /Mask /S /Luminosity /G 5 0 R >> >>",
                                       kLuminosityGroup, true},
                      TransparencyCase{"OpaqueNormal", "<< /ca 1 /CA 1 /BM /Normal /SMask /None >>", nullptr, false}),
    [](const ::testing::TestParamInfo<TransparencyCase>& info) { return std::string(info.param.name); });

// An RGB colour is reported (203) unless the job set UseCIEColor, which then
// reaches the preflight with the page.
TEST(PreflightRealKit, UseCieColourSetByTheJobSilencesRgbColours) {
    for (const bool cie : {false, true}) {
        SCOPED_TRACE(cie);
        tess_test::TempDir temp;
        realkit_test::Library lib;
        ASSERT_TRUE(lib.ok());
        const std::string body = std::string(cie ? "<< /UseCIEColor true >> setpagedevice\n" : "") +
                                 "1 0 0 setrgbcolor 0 0 10 10 rectfill showpage\n";
        EXPECT_EQ(RunJob(temp, lib, realkit_test::PageJob({}, 16, 16, body)), 0) << recorder().out << recorder().err;
        EXPECT_EQ(recorder().files.size(), 1u);
        EXPECT_EQ(Reported(203), !cie);
    }
}

}  // namespace
