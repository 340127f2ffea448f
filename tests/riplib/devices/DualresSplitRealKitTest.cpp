// The dual-resolution split through the exports of libkelv3nt.so: what the
// plate and mark filters leave in the linework raster of a real page.
#include <gtest/gtest.h>

#include "tests/riplib/devices/RealKitHost.h"
#include "tests/support/TempDir.h"

namespace {

using realkit_test::recorder;

// An RGB image over the middle of the page (the colour in force a gray one) and
// black overprinting part of it (OPM 1: only its black is painted): the image
// leaves the transparent index (2) whatever the colour in force; where the
// black lies over it the marker with black, index 3 (transparent with black);
// the paper white (1). A contone raster follows.
TEST(DualresSplitRealKit, AnImageIsTransparentInTheLineworkRasterAndBlackOverItTransparentWithBlack) {
    tess_test::TempDir temp;
    realkit_test::Library lib;
    ASSERT_TRUE(lib.ok());
    kelv_config config = realkit_test::DualresConfig(temp.path().c_str(), 72.0f, 18.0f);
    const std::string input = temp.file("input.pdf");
    config.psfile = input.c_str();
    recorder().line_bytes = 100;
    ASSERT_EQ(lib.Start(config, false), 0) << recorder().out << recorder().err;
    const std::string pdf = realkit_test::OnePagePdf(
        "q 60 0 0 60 20 20 cm BI /W 2 /H 2 /CS /RGB /BPC 8 /F /AHx ID FF0000FF0000FF0000FF0000> EI Q\n"
        "/G1 gs 0 0 0 1 k 40 40 20 20 re f",
        "<< /ExtGState << /G1 << /OP true /op true /OPM 1 >> >> >>");
    // The job honours overprint of CMYK colours, as the program asks when the print options say so.
    const std::string job = "<< /CMYKOverprint true >> setuserparams\n" + realkit_test::PdfJob(input, pdf);
    EXPECT_EQ(lib.Job(job), 0) << recorder().out << recorder().err;
    ASSERT_EQ(recorder().files.size(), 2u) << "a linework and a contone raster: " << recorder().out << recorder().err;
    const realkit_test::QbxFile& lw = recorder().files[0];
    EXPECT_EQ(lw.name, "page1.LW");
    ASSERT_EQ(lw.lines.at(0).size(), 100u);
    const std::string& line = lw.lines.at(0)[50];
    EXPECT_EQ(int(line[25]), 2) << "the image";
    EXPECT_EQ(int(line[50]), 3) << "black over the image";
    EXPECT_EQ(int(line[90]), 1) << "paper";
    EXPECT_EQ(recorder().files[1].name, "page1.CT");
}

}  // namespace
