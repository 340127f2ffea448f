// The bands of a tile on several threads: uncompressed rows read in place and coded strips
// decoded through each thread's own handle give the samples of one thread, and a strip that
// cannot be read fails the tile once, whichever thread meets it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/ErrStack.h"
#include "core/tiff/TIFFFile.h"
#include "tests/support/TempDir.h"
#include "tests/viewer/engine/QPMFixture.h"
#include "viewer/engine/QPMImageInfo.h"
#include "viewer/engine/QPMSampleReader.h"

namespace {

using viewer_test::QPMFixture;

// Reads one rectangle with the given number of threads. The buffer is sized and filled afresh on
// each call, so nothing from an earlier run can pass for a result of this one.
bool Read(const QPMImageInfo& image, const RECT& rect, double zoom, bool quick, int threads,
          std::vector<std::uint8_t>& samples, std::string& error) {
    // Both edges belong to the rectangle, and sizes round to the nearest pixel: 300 x 240 at 0.37
    // gives 111 x 89.
    const int width = int((rect.right - rect.left + 1) * zoom + 0.5);
    const int height = int((rect.bottom - rect.top + 1) * zoom + 0.5);
    samples.assign(std::size_t(width) * height * image.m_vChannels.size(), 0xAA);
    QPMSampleReader reader(image, image.GetImpl()->file->GetTIFF().get(), rect, zoom, width, height, quick);
    // The number of threads has to be set before Read, which does all the work.
    reader.SetThreads(threads);
    return reader.Read(
        samples.data(), 2, 68, [](double) {}, error);
}

// One thread's samples are the reference for four threads, and the two must be equal byte for
// byte, averages included. Strips of 7 rows do not divide the 240 rows evenly, and the last case
// has a whole plane in one strip, so all its bands need that same strip.
TEST(QPMSampleReaderThreads, SeveralThreadsReadAsOne) {
    const struct {
        const char* what;
        std::uint16_t compression;
        std::uint32_t rowsPerStrip;
        RECT rect;
        double zoom;
        bool quick;
    } cases[] = {
        {"uncompressed, reduced", COMPRESSION_NONE, 7, {0, 0, 299, 239}, 0.37, false},
        {"LZW, reduced, a part", COMPRESSION_LZW, 7, {13, 9, 250, 230}, 0.5, false},
        {"PackBits, enlarged", COMPRESSION_PACKBITS, 16, {40, 30, 140, 110}, 2.0, false},
        {"LZW, quick", COMPRESSION_LZW, 240, {0, 0, 299, 239}, 0.1, true},
    };
    tess_test::TempDir temp;
    for (const auto& c : cases) {
        QPMFixture fixture;
        fixture.width = 300;
        fixture.height = 240;
        fixture.compression = c.compression;
        fixture.rowsPerStrip = c.rowsPerStrip;
        // Scattered ink makes neighbouring rows differ, so a band that starts at the wrong row
        // changes the samples.
        fixture.ink = [](int p, std::uint32_t x, std::uint32_t y) {
            return ((x * 7919u + y * 104729u + unsigned(p) * 31u) >> 4) % 3 == 0;
        };
        const std::string path = temp.file("threads.qpm");
        ASSERT_TRUE(fixture.Write(path)) << c.what;
        ErrStack errors;
        QPMImageInfo image(&errors, path.c_str());
        ASSERT_TRUE(image.IsValid()) << errors.Format("\n");
        std::vector<std::uint8_t> one, several;
        std::string error;
        ASSERT_TRUE(Read(image, c.rect, c.zoom, c.quick, 1, one, error)) << c.what << ": " << error;
        ASSERT_TRUE(Read(image, c.rect, c.zoom, c.quick, 4, several, error)) << c.what << ": " << error;
        EXPECT_TRUE(several == one) << c.what;
    }
}

// Strip 17 starts at row 17 * 8 = 136, in the middle of the image and away from the first rows.
// The error text is compared whole, so messages of several threads run together would fail the
// test.
TEST(QPMSampleReaderThreads, AStripThatCannotBeReadFailsTheTileOnce) {
    tess_test::TempDir temp;
    QPMFixture fixture;
    fixture.width = 300;
    fixture.height = 240;
    fixture.rowsPerStrip = 8;
    fixture.shortStrip = 17;  // plane 0, rows 136 to 143
    ASSERT_TRUE(fixture.Write(temp.file("short.qpm")));
    QPMImageInfo image(nullptr, temp.file("short.qpm").c_str());
    ASSERT_TRUE(image.IsValid());
    std::vector<std::uint8_t> samples;
    std::string error;
    EXPECT_FALSE(Read(image, image.m_rBounds, 0.5, false, 4, samples, error));
    EXPECT_EQ(error, "Error reading the raster file");
}

}  // namespace
