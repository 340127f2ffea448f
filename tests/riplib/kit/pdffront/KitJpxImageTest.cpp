// JPEG 2000 files that Poppler cannot read right are decoded here: sYCC,
// subsampled or not, comes out as the RGB it was made from, on whatever grid
// the image dictionary gives; other precisions come out at 8 bits; an opacity
// channel only where the file declares it and it is asked for. Any other file
// is left to Poppler, and one that cannot be decoded is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "riplib/kit/pdffront/KitJpxImage.h"
#include "tests/support/Jpeg2000Files.h"

namespace {

using tess_test::FromHex;

const int kQuadrants[4][3] = {{230, 30, 40}, {40, 200, 60}, {30, 50, 220}, {250, 200, 40}};

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(KitJpxImage, DecodesWhatPopplerCannotAsTheColoursItWasMadeFrom) {
    struct Case {
        const char* name;
        std::string file;
        int width, height;
        bool decoded;
    };
    const std::string ycc420 = FromHex(tess_test::kJp2Ycc420);
    const Case cases[] = {
        {"4:2:0", ycc420, 16, 12, true},
        {"4:2:0 on a coarser grid", ycc420, 8, 6, true},
        {"4:2:0 on a finer grid", ycc420, 40, 30, true},
        {"4:4:4 sYCC", FromHex(tess_test::kJp2Ycc444), 16, 12, true},
        {"12 bits", FromHex(tess_test::kJp2Ycc420At12), 16, 12, true},
        {"sRGB, not subsampled: Poppler's", tess_test::WithColourSpace(FromHex(tess_test::kJp2Ycc444), 16), 16, 12,
         false},
        {"cut short", ycc420.substr(0, 200), 16, 12, false},
        {"not JPEG 2000", "%PDF-1.4 and more", 16, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kitpdf::JpxImage image;
        ASSERT_EQ(kitpdf::decode_jpx(bytes(c.file), c.width, c.height, true, &image), c.decoded);
        if (!c.decoded) continue;
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        ASSERT_EQ(image.ncomponents, 3);
        EXPECT_EQ(image.space, kitpdf::JpxSpace::RGB);
        ASSERT_EQ(image.samples.size(), size_t(c.width) * size_t(c.height) * 3);
        EXPECT_TRUE(image.alpha.empty());
        // Every pixel of a quadrant, up to the rounding of the colours' trip through sYCC.
        int worst = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const int q = (2 * x >= c.width ? 1 : 0) + (2 * y >= c.height ? 2 : 0);
                for (int k = 0; k < 3; ++k) {
                    const int got = image.samples[(size_t(y) * size_t(c.width) + size_t(x)) * 3 + size_t(k)];
                    worst = std::max(worst, std::abs(got - kQuadrants[q][k]));
                }
            }
        }
        EXPECT_LE(worst, 3);
    }
}

TEST(KitJpxImage, AnOpacityChannelIsKeptWhereDeclaredAndAskedFor) {
    const std::string plain = FromHex(tess_test::kJp2Ycc420Alpha);
    const std::string declared = tess_test::WithOpacityChannel(plain);
    struct Case {
        const char* name;
        const std::string& file;
        bool keep, kept;
    };
    const Case cases[] = {
        {"declared, asked for", declared, true, true},
        {"declared, not asked for", declared, false, false},
        {"not declared", plain, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kitpdf::JpxImage image;
        ASSERT_TRUE(kitpdf::decode_jpx(bytes(c.file), 16, 12, c.keep, &image));
        EXPECT_EQ(image.ncomponents, 3);
        EXPECT_EQ(image.samples.size(), size_t(16 * 12 * 3));
        ASSERT_EQ(image.alpha.size(), c.kept ? size_t(16 * 12) : 0);
        for (size_t i = 0; i < image.alpha.size(); ++i) {
            const int x = int(i % 16);
            EXPECT_EQ(image.alpha[i], x < 8 ? 255 : (x - 8) * 32 + 15) << "pixel " << i;
        }
    }
}

}  // namespace
