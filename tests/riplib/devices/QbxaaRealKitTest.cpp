// The anti-aliasing band device on the real kit, through the library's exports:
// a corpus file ripped at twice the output resolution and filtered down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "tests/riplib/devices/RealKitHost.h"
#include "tests/riplib/kit/gsbridge/ProgramPostScript.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

using realkit_test::recorder;

// golfer.eps twice (two pages) on its bounding box, through the device string.
std::string GolferTwice(const std::string& device) {
    const std::string golfer = tess_test::ReadFileBytes(tess_test::CorpusFile("golfer.eps"));
    const std::string page = gsbridge_test::EpsText(golfer, 570, 695, 7, 31, false);
    return realkit_test::PageJob({}, 570, 695, "<< /OutputDevice (" + device + ") >> setpagedevice\n") + page + page;
}

struct Geometry {
    int width = 0, height = 0, bits = 0, samples = 0, kind = 0, unit = 0;
};
Geometry GeometryOf(const realkit_test::QbxFile& f) {
    Geometry g;
    std::sscanf(f.geometry.c_str(), "%d:%d:%d:%d:%d:%d", &g.width, &g.height, &g.bits, &g.samples, &g.kind, &g.unit);
    return g;
}

// Two pages of gray contone at 18 dpi from a rip at 36: two files of their own
// names, each of every output row, with inked areas whose edges are gray.
TEST(QbxaaRealKit, GolferPagesFilteredDownWithGrayEdges) {
    if (!std::filesystem::exists(tess_test::CorpusFile("golfer.eps"))) GTEST_SKIP() << "no corpus";
    tess_test::TempDir temp;
    realkit_test::Library lib;
    ASSERT_TRUE(lib.ok());
    recorder().line_bytes = 285 / 2;
    ASSERT_EQ(lib.Start(realkit_test::BandConfig(temp.path().c_str()), false), 0) << recorder().out << recorder().err;
    EXPECT_EQ(lib.Job(GolferTwice("qbxaa;bits=8;dpi=18;supersample=2")), 0) << recorder().out << recorder().err;

    const auto& files = recorder().files;
    ASSERT_EQ(files.size(), 2u) << recorder().out << recorder().err;
    EXPECT_NE(files[0].name, files[1].name);
    EXPECT_NE(files[0].name.find("jaws001.out"), std::string::npos) << files[0].name;
    EXPECT_NE(files[1].name.find("jaws002.out"), std::string::npos) << files[1].name;
    for (const realkit_test::QbxFile& f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_TRUE(f.closed);
        const Geometry g = GeometryOf(f);
        // 570 x 695 points at 36 dpi is 285 x 348 pixels; at 18 dpi, 142 x 174.
        EXPECT_EQ(g.width, 142);
        EXPECT_EQ(g.height, 174);
        EXPECT_EQ(g.samples, 1);
        EXPECT_EQ(g.kind, 100);
        ASSERT_EQ(f.lines.at(0).size(), size_t(g.height));
    }
    EXPECT_EQ(files[0].lines.at(0), files[1].lines.at(0));

    // Ink and paper and, where edges are, the grays of the filter: the kit paints
    // bilevel edges in the few tints of the artwork, the filter blends them.
    long inked = 0, paper = 0;
    std::set<int> values;
    for (const std::string& line : files[0].lines.at(0)) {
        for (unsigned char v : line.substr(0, 142)) {
            inked += v >= 250;
            paper += v == 0;
            values.insert(v);
        }
    }
    const long all = 142L * 174L;
    EXPECT_GT(inked, all / 50) << inked << " " << paper;
    EXPECT_GT(paper, all / 10);
    EXPECT_GT(values.size(), 100u);
}

// RGB pixels through qvras: one stream per page at the output size, every row sent.
TEST(QbxaaRealKit, TigerThroughQvras) {
    if (!std::filesystem::exists(tess_test::CorpusFile("tiger.eps"))) GTEST_SKIP() << "no corpus";
    const std::string tiger = tess_test::ReadFileBytes(tess_test::CorpusFile("tiger.eps"));
    tess_test::TempDir temp;
    realkit_test::Library lib;
    ASSERT_TRUE(lib.ok());
    ASSERT_EQ(lib.Start(realkit_test::BandConfig(temp.path().c_str()), true), 0) << recorder().out << recorder().err;
    const std::string job = realkit_test::PageJob({}, 550, 568,
                                                  "<< /OutputDevice (qbxaa;dpi=20;supersample=3;bandsize=20000) >> "
                                                  "setpagedevice\n") +
                            gsbridge_test::EpsText(tiger, 550, 568, 17, 171, false);
    EXPECT_EQ(lib.Job(job), 0) << recorder().out << recorder().err;
    ASSERT_EQ(recorder().streams.size(), 1u) << recorder().out << recorder().err;
    const realkit_test::QvStream& s = recorder().streams[0];
    EXPECT_TRUE(s.closed);
    EXPECT_EQ(s.attributes.at("wpix"), "153");
    EXPECT_EQ(s.attributes.at("hpix"), "158");
    EXPECT_EQ(s.attributes.at("colorspace"), "rgb");
    EXPECT_EQ(s.attributes.at("samplesperpixel"), "3");
    EXPECT_EQ(s.lines, 158);
    EXPECT_EQ(s.planes, 1);
}

// RGB pixels of four bytes (32 bits, GIF keeps all four) carry the kit's alpha:
// painted blocks keep their colour, half-painted ones are half covered and their
// colour premultiplied, the paper is transparent with colour 0.
TEST(QbxaaRealKit, RgbAlphaPremultiplied) {
    tess_test::TempDir temp;
    realkit_test::Library lib;
    ASSERT_TRUE(lib.ok());
    recorder().line_bytes = 16;
    ASSERT_EQ(lib.Start(realkit_test::BandConfig(temp.path().c_str()), false), 0) << recorder().err;
    const std::string job =
        "<< /ProcessColorModel /DeviceRGB /PageSize [8 2] >> setpagedevice\n"
        "<< /OutputDevice (qbxaa;bits=32;format=gif;filter=box;dpi=36) >> setpagedevice\n"
        "1 0 0 setrgbcolor 0 0 3 2 rectfill showpage\n";
    EXPECT_EQ(lib.Job(job), 0) << recorder().out << recorder().err;
    ASSERT_EQ(recorder().files.size(), 1u) << recorder().out << recorder().err;
    const realkit_test::QbxFile& f = recorder().files[0];
    EXPECT_EQ(f.geometry, "4:1:8:4:101:201");
    ASSERT_EQ(f.lines.at(0).size(), 1u);
    const std::string& line = f.lines.at(0)[0];
    auto pixel = [&](int x) {
        return std::vector<int>{uint8_t(line[size_t(4 * x)]), uint8_t(line[size_t(4 * x + 1)]),
                                uint8_t(line[size_t(4 * x + 2)]), uint8_t(line[size_t(4 * x + 3)])};
    };
    EXPECT_EQ(pixel(0), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(1)[3], 127);
    EXPECT_EQ(pixel(1)[0], 127);
    EXPECT_EQ(pixel(2), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(pixel(3), (std::vector<int>{0, 0, 0, 0}));
}

}  // namespace
