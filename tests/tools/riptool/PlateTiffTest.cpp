/*
 * Checks the plate writer by reading its files back and comparing them with the samples that went
 * in. MakeSource builds a patterned page, WriteInBands sends it through Open, WriteBand and Close,
 * and ExpectSamples compares the decoded lines. The first test runs this over several layouts and
 * band heights; the second breaks the order of calls or leaves lines out and looks for the refusal
 * or the missing file.
 */
#include "tests/tools/riptool/PlateTiff.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/TiffPlanes.h"

namespace {

// A page of `planes` planes (or one composite plane), its lines `stride` bytes
// apart with padding behind each line's samples; every byte differs from its
// neighbours, so a line or plane out of place shows.
struct Source {
    PlateTiff::Layout layout;
    int stride = 0;
    std::vector<std::vector<uint8_t>> planes;

    // Bytes of real samples in a line, without the padding: 37 pixels of 1 bit round up to 5
    // bytes, 29 pixels of 4 samples take 116. The 1-bit case leaves samples out, so it holds for
    // separate plates only.
    size_t RowBytes() const {
        return layout.bits == 1 ? size_t(layout.width + 7) / 8 : size_t(layout.width) * size_t(layout.samples);
    }
};

Source MakeSource(int bits, int samples, int planes, bool light, int width, int height) {
    Source s;
    s.layout.width = width;
    s.layout.height = height;
    s.layout.bits = bits;
    s.layout.samples = samples;
    s.layout.planes = planes;
    s.layout.light = light;
    s.layout.xres = s.layout.yres = 72;
    for (int i = 0; i < planes; ++i) s.layout.inks.push_back("Ink" + std::to_string(i));
    // The extra 5 bytes make the stride differ from the file's line length, so mixing up the two
    // shifts every line after the first.
    s.stride = int(s.RowBytes()) + 5;
    s.planes.resize(size_t(samples > 1 ? 1 : planes), std::vector<uint8_t>(size_t(s.stride) * size_t(height)));
    // The step of 7 alone would repeat every 256 bytes; b / 97 breaks that up, and i * 31 sets the
    // planes apart.
    for (size_t i = 0; i < s.planes.size(); ++i)
        for (size_t b = 0; b < s.planes[i].size(); ++b) s.planes[i][b] = uint8_t(b * 7 + i * 31 + b / 97);
    return s;
}

// Writes the source in bands of `band` lines (the last band may run past the page).
bool WriteInBands(const Source& s, const std::string& path, int band) {
    PlateTiff file;
    if (!file.Open(path, s.layout)) return false;
    std::vector<std::vector<uint8_t>> bands(s.planes.size(), std::vector<uint8_t>(size_t(s.stride) * size_t(band)));
    for (int first = 0; first < s.layout.height; first += band) {
        std::vector<const uint8_t*> pointers;
        for (size_t i = 0; i < s.planes.size(); ++i) {
            const size_t from = size_t(first) * size_t(s.stride);
            // The last band copies only what the page has left. With 150 lines in bands of 100,
            // the second copies 50 and keeps 50 old lines behind them.
            const size_t n = std::min(bands[i].size(), s.planes[i].size() - from);
            std::copy_n(s.planes[i].begin() + long(from), n, bands[i].begin());
            pointers.push_back(bands[i].data());
        }
        // The full band height is passed even for the last band, so the writer itself has to drop
        // the lines past the page.
        if (!file.WriteBand(pointers.data(), int(pointers.size()), first, band, s.stride)) return false;
    }
    return file.Close();
}

// Every decoded line of the file equals the source's samples, turned into ink for a light page.
void ExpectSamples(const Source& s, const std::string& path, const std::string& what) {
    tess_test::TiffPlanes tiff;
    ASSERT_TRUE(tiff.Read(path)) << what;
    EXPECT_EQ(int(tiff.width), s.layout.width) << what;
    EXPECT_EQ(int(tiff.height), s.layout.height) << what;
    // The sizes the loops below index by are asserted, since a mismatch would read outside the
    // decoded planes. A failed assertion leaves this function only, not the calling test.
    ASSERT_EQ(tiff.line_bytes, s.RowBytes()) << what;
    ASSERT_GE(tiff.planes.size(), s.planes.size()) << what;
    ASSERT_GE(int(tiff.height), s.layout.height) << what;
    // A fax-coded line holds the page's pixels only, not the bits that pad its last byte.
    const int tail = s.layout.width % 8;
    // A width of 37 leaves 5 pixels in the last byte, so the mask is 0xF8; a width of 83 leaves 3
    // and gives 0xE0.
    const uint8_t last_mask = s.layout.bits == 1 && tail != 0 ? uint8_t(0xFF << (8 - tail)) : uint8_t(0xFF);
    for (size_t i = 0; i < s.planes.size(); ++i) {
        for (int y = 0; y < s.layout.height; ++y) {
            const std::vector<uint8_t> line(tiff.Line(i, uint32_t(y)), tiff.Line(i, uint32_t(y)) + tiff.line_bytes);
            for (size_t x = 0; x < line.size(); ++x) {
                const uint8_t v = s.planes[i][size_t(y) * size_t(s.stride) + x];
                const uint8_t mask = x + 1 == line.size() ? last_mask : uint8_t(0xFF);
                ASSERT_EQ(line[x] & mask, (s.layout.light ? uint8_t(~v) : v) & mask)
                    << what << ": plane " << i << " line " << y << " byte " << x;
            }
        }
    }
}

TEST(PlateTiff, DecodesToTheBandsSamplesWhateverTheBandHeight) {
    struct Case {
        const char* what;
        int bits, samples, planes;
        bool light;
        int width;
    };
    // The light pages have lines of 101, 11 and 116 bytes, none a multiple of 8, so the inverting
    // copy runs both its word loop and its byte loop.
    const Case cases[] = {
        {"8-bit plates", 8, 1, 3, false, 101}, {"8-bit light plates", 8, 1, 2, true, 101},
        {"1-bit plates", 1, 1, 4, false, 37},  {"1-bit light plates", 1, 1, 1, true, 83},
        {"composite CMYK", 8, 4, 1, true, 29},
    };
    tess_test::TempDir dir;
    for (const Case& c : cases) {
        // 150 lines: strips of 64 lines end inside bands, and the page inside a strip.
        const Source s = MakeSource(c.bits, c.samples, c.planes, c.light, c.width, 150);
        // Bands of 64 match the strips, 150 is the whole page at once, and 7, 100 and 200 end past
        // the page.
        for (int band : {1, 7, 64, 100, 150, 200}) {
            const std::string what = std::string(c.what) + ", bands of " + std::to_string(band);
            // The path is the same each time; opening for writing replaces the file before.
            const std::string path = dir.file("page.tif");
            ASSERT_TRUE(WriteInBands(s, path, band)) << what;
            ExpectSamples(s, path, what);
        }
    }
}

TEST(PlateTiff, APageThatDoesNotGetItsLinesInOrderLeavesNoFile) {
    tess_test::TempDir dir;
    const Source s = MakeSource(8, 1, 2, false, 20, 100);
    // These point at the page's first line and are passed for later bands too, as this test never
    // looks at the samples.
    const uint8_t* planes[] = {s.planes[0].data(), s.planes[1].data()};
    {
        PlateTiff file;
        ASSERT_TRUE(file.Open(dir.file("short.tif"), s.layout));
        // Fifty lines do not fill a strip, so Close has to notice the missing lines by count, with
        // no write having failed.
        ASSERT_TRUE(file.WriteBand(planes, 2, 0, 50, s.stride));
        EXPECT_FALSE(file.Close()) << "half a page";
        EXPECT_FALSE(std::filesystem::exists(dir.file("short.tif")));
    }
    {
        PlateTiff file;
        ASSERT_TRUE(file.Open(dir.file("gap.tif"), s.layout));
        ASSERT_TRUE(file.WriteBand(planes, 2, 0, 50, s.stride));
        EXPECT_FALSE(file.WriteBand(planes, 2, 60, 40, s.stride)) << "lines 50 to 59 skipped";
        EXPECT_FALSE(file.WriteBand(planes, 2, 50, 50, s.stride)) << "a failed page takes no more bands";
        EXPECT_FALSE(file.Close());
        EXPECT_FALSE(std::filesystem::exists(dir.file("gap.tif")));
    }
    {
        PlateTiff file;
        ASSERT_TRUE(file.Open(dir.file("planes.tif"), s.layout));
        // The layout has two planes, so a count of one is refused although the array holds both
        // pointers.
        EXPECT_FALSE(file.WriteBand(planes, 1, 0, 100, s.stride)) << "one plane of two";
        EXPECT_FALSE(file.Close());
    }
    {
        // Going out of scope unclosed is a failed page too.
        PlateTiff file;
        ASSERT_TRUE(file.Open(dir.file("unclosed.tif"), s.layout));
        // Every line is written here, so the missing Close is the only reason for the file to go.
        ASSERT_TRUE(file.WriteBand(planes, 2, 0, 100, s.stride));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("unclosed.tif")));
}

}  // namespace
