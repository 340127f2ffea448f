// Reading and rescaling the planes of a tile: whole images and pieces of them, at and below
// actual size, against the plates read straight with libtiff.
#include <gtest/gtest.h>

#include <cmath>

#include "core/base/ErrStack.h"
#include "core/tiff/TIFFFile.h"
#include "tests/support/QPMReference.h"
#include "tests/support/TempDir.h"
#include "tests/viewer/engine/QPMFixture.h"
#include "viewer/engine/QPMImageInfo.h"
#include "viewer/engine/QPMSampleReader.h"

namespace {

using viewer_test::Plates;
using viewer_test::QPMFixture;

// The rows below fill this by position, so the fields with defaults must stay last and new ones
// belong after them.
struct Case {
    const char* what;
    uint16_t compression;
    uint32_t rowsPerStrip;
    uint16_t samples;
    RECT rect;  // right or bottom -1: the image's last column or row
    double zoom;
    bool quick;
    uint32_t width = 64, height = 48;
    bool noise = false;  // scattered ink instead of bands
};

// Each case writes a file, reads its plates with libtiff as the reference, then reads the same
// rectangle through the reader and compares every sample of every plane.
TEST(QPMSampleReader, TilesAgreeWithThePlates) {
    const Case cases[] = {
        {"whole, actual size", COMPRESSION_NONE, 8, 4, {0, 0, -1, -1}, 1.0, false},
        {"whole, half, LZW", COMPRESSION_LZW, 7, 4, {0, 0, -1, -1}, 0.5, false},
        {"whole, a third, PackBits", COMPRESSION_PACKBITS, 16, 5, {0, 0, -1, -1}, 0.333, false},
        {"whole, one ink", COMPRESSION_NONE, 5, 1, {0, 0, -1, -1}, 0.5, false},
        {"whole, quick at half", COMPRESSION_LZW, 8, 4, {0, 0, -1, -1}, 0.5, true},
        {"whole, enlarged", COMPRESSION_NONE, 8, 2, {0, 0, -1, -1}, 2.0, false},
        {"piece from inside a strip", COMPRESSION_NONE, 8, 4, {5, 3, 50, 40}, 1.0, false},
        {"piece on strip bounds, half", COMPRESSION_LZW, 8, 4, {8, 8, 55, 39}, 0.5, false},
        {"piece, a third, one strip", COMPRESSION_LZW, 48, 3, {1, 2, 62, 46}, 0.333, false},
        {"piece, quick", COMPRESSION_PACKBITS, 6, 4, {13, 11, 63, 47}, 0.333, true},
        {"one row", COMPRESSION_NONE, 8, 4, {0, 17, 63, 17}, 1.0, false},
        {"a wide piece whose boxes meet pixel centres",
         COMPRESSION_LZW,
         1184,
         4,
         {229, 172, 859, 789},
         0.5,
         false,
         1000,
         1184,
         true},
    };
    tess_test::TempDir temp;
    for (const Case& c : cases) {
        QPMFixture fixture;
        fixture.compression = c.compression;
        fixture.rowsPerStrip = c.rowsPerStrip;
        fixture.samples = c.samples;
        fixture.width = c.width;
        fixture.height = c.height;
        // A fixed formula, not a random one, inks about a third of the pixels, so that a failure
        // comes back the same on each run. The unsigned arithmetic may wrap without harm.
        if (c.noise)
            fixture.ink = [](int p, uint32_t x, uint32_t y) {
                return ((x * 7919u + y * 104729u + p * 31u) >> 5) % 3 == 0;
            };
        // The fixture's own ink names are kept for four samples only; any other count gets one
        // name per sample.
        if (c.samples != 4) {
            fixture.inkNames.clear();
            for (int i = 0; i < c.samples; ++i) fixture.inkNames.push_back("Spot " + std::to_string(i));
        }
        // Every case writes to the same path. The image of the previous case has gone out of scope
        // by then, so its file is no longer in use when it is replaced.
        const std::string path = temp.file("tile.qpm");
        ASSERT_TRUE(fixture.Write(path)) << c.what;
        Plates plates;
        ASSERT_TRUE(plates.Read(path));
        ErrStack errors;
        QPMImageInfo image(&errors, path.c_str());
        ASSERT_TRUE(image.IsValid()) << errors.Format("\n");

        RECT rect = c.rect;
        if (rect.right < 0) rect.right = image.m_rBounds.right;
        if (rect.bottom < 0) rect.bottom = image.m_rBounds.bottom;
        // The rectangle includes its right and bottom edges, hence the + 1, and sizes round to the
        // nearest pixel. 64 x 48 at 0.333 gives 21.3 and 15.98, so a tile of 21 x 16; the piece
        // {5, 3, 50, 40} at 1.0 gives 46 x 38.
        const int width = int((rect.right - rect.left + 1) * c.zoom + 0.5);
        const int height = int((rect.bottom - rect.top + 1) * c.zoom + 0.5);
        // 0xAA is neither 0 nor 254, the two values that point sampling can give, so a sample the
        // reader skips there is caught.
        std::vector<uint8_t> samples(size_t(width) * height * c.samples, 0xAA);
        std::vector<double> progress;
        std::string error;
        // The reader works on the TIFF handle that the image owns, so the image has to outlive it.
        QPMSampleReader reader(image, image.GetImpl()->file->GetTIFF().get(), rect, c.zoom, width, height, c.quick);
        ASSERT_TRUE(reader.Read(
            samples.data(), 2, 68, [&](double p) { progress.push_back(p); }, error))
            << c.what << ": " << error << " ("
            << (image.GetImpl()->file->GetErrors().empty() ? "" : image.GetImpl()->file->GetErrors().back()) << ")";

        // The arguments 2 and 68 are the start and the length of the reader's share of the
        // progress: reports may repeat a value but not fall, and the last one is 2 + 68 = 70.
        ASSERT_FALSE(progress.empty()) << c.what;
        for (size_t i = 1; i < progress.size(); ++i) EXPECT_LE(progress[i - 1], progress[i]) << c.what;
        EXPECT_NEAR(progress.back(), 70, 1e-9) << c.what;

        // Quick tiles and zooms of 1 or more take one source pixel for each sample; the others
        // average the pixels under it. The reference has to be worked out in the same way.
        const bool point = c.quick || c.zoom >= 1;
        int worst = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                for (int p = 0; p < c.samples; ++p) {
                    const viewer_test::Coverage expected =
                        viewer_test::ReferenceCoverage(plates, size_t(p), rect, width, height, point, x, y);
                    // Samples are interleaved by pixel with no padding between rows. With four
                    // planes and a width of 64, plane 2 of pixel (1, 1) is at (64 + 1) * 4 + 2 =
                    // 262.
                    const int got = samples[(size_t(y) * width + x) * c.samples + p];
                    // Point sampling copies a set bit as 254; averages are fixed-point.
                    if (point) {
                        ASSERT_EQ(got, expected.high > 0 ? 254 : 0)
                            << c.what << " at " << x << "," << y << " plane " << p;
                    }
                    worst = std::max(worst, int(expected.Distance(got)));
                }
            }
        }
        // Averages may stray from the reference by up to 3 levels of 255. Point samples have
        // already been checked exactly.
        EXPECT_LE(worst, 3) << c.what;
    }
}

// A read fails only if its rectangle touches the short strip or leaves the image. Strips are 8
// rows high, so strip 2 starts at row 16 and a tile from row 24 on never meets it.
TEST(QPMSampleReader, ReadFailuresEndTheTile) {
    tess_test::TempDir temp;
    QPMFixture fixture;
    fixture.shortStrip = 2;  // plane 0, rows 16 to 23
    ASSERT_TRUE(fixture.Write(temp.file("short.qpm")));
    QPMImageInfo image(nullptr, temp.file("short.qpm").c_str());
    // A short strip does not keep the file from opening; it shows only when its rows are read.
    ASSERT_TRUE(image.IsValid());
    TIFF* tif = image.GetImpl()->file->GetTIFF().get();
    const struct {
        RECT rect;
        int width, height;
        bool fails;
    } cases[] = {
        {{0, 0, 63, 47}, 64, 48, true},    // the whole image reads every strip
        {{0, 18, 63, 30}, 64, 13, true},   // from inside the short strip
        {{0, 24, 63, 47}, 64, 24, false},  // below it
        {{0, 0, 63, 100}, 64, 101, true},  // outside the image
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> samples(size_t(c.width) * c.height * 4);
        std::string error;
        QPMSampleReader reader(image, tif, c.rect, 1.0, c.width, c.height, false);
        EXPECT_EQ(reader.Read(
                      samples.data(), 2, 68, [](double) {}, error),
                  !c.fails)
            << c.rect.top;
        // The message is set exactly when the read fails, so callers can rely on either sign.
        EXPECT_EQ(error.empty(), !c.fails);
    }
}

TEST(QPMSampleReader, BuffersTheMachineCannotHoldAreRefused) {
    tess_test::TempDir temp;
    QPMFixture fixture;
    fixture.width = fixture.height = fixture.rowsPerStrip = 1000000;  // 125 GB a plane, one strip
    fixture.tinyStrips = true;
    ASSERT_TRUE(fixture.Write(temp.file("huge.qpm")));
    QPMImageInfo image(nullptr, temp.file("huge.qpm").c_str());
    ASSERT_TRUE(image.IsValid());
    TIFF* tif = image.GetImpl()->file->GetTIFF().get();
    // The tile itself takes only 40,000 bytes, so the refusal below concerns the reader's working
    // buffers and not the output.
    std::vector<uint8_t> samples(100 * 100 * 4);
    std::string error;
    // The whole image at a small zoom would hold a strip of every plane.
    QPMSampleReader whole(image, tif, image.m_rBounds, 0.0001, 100, 100, false);
    // The reader has to return false with a message here and not let a failed allocation escape as
    // an exception.
    EXPECT_FALSE(whole.Read(
        samples.data(), 2, 68, [](double) {}, error));
    EXPECT_EQ(error, "Not enough memory to read the raster file");
    // A piece needs only its own rows: it gets as far as the strip, which is short.
    QPMSampleReader piece(image, tif, {0, 0, 99, 99}, 1.0, 100, 100, false);
    // The different message shows that the buffers for 100 rows were granted and that the failure
    // came later, at the strip.
    EXPECT_FALSE(piece.Read(
        samples.data(), 2, 68, [](double) {}, error));
    EXPECT_EQ(error, "Error reading the raster file");
}

}  // namespace
