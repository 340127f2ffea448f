// A ripped raster file that the RIP job wrote from a corpus page with the real libkelv3nt.so:
// its tiles, made in bands of rows on several threads, are the samples of one thread, and both
// are those of the rescaler's own streaming scaler over the same plates, value for value.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/base/ErrStack.h"
#include "core/tiff/TIFFFile.h"
#include "rescaler/scale.h"
#include "tests/support/Corpus.h"
#include "tests/support/RipToQPM.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"
#include "viewer/engine/QPMImageInfo.h"
#include "viewer/engine/QPMSampleReader.h"

namespace {

// The packed rows of every plane, read with libtiff, one scanline apart.
struct PackedPlanes {
    // Bytes in one row of one plane; row y of a plane starts at y * scanline.
    std::int64_t scanline = 0;
    std::vector<std::vector<std::uint8_t>> planes;

    // The plane count and height come from the caller, and the file must have at least that many
    // of each, or a scanline read fails and so does the whole call.
    bool Read(const std::string& path, int count, std::uint32_t height) {
        std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), "r"), TIFFClose);
        if (!tif) return false;
        scanline = TIFFScanlineSize(tif.get());
        planes.assign(std::size_t(count), std::vector<std::uint8_t>(std::size_t(scanline) * height));
        for (int p = 0; p < count; ++p)
            for (std::uint32_t y = 0; y < height; ++y)
                if (TIFFReadScanline(tif.get(), planes[std::size_t(p)].data() + std::size_t(y) * scanline, y,
                                     tsample_t(p)) < 0)
                    return false;
        return true;
    }
};

// The samples of the rescaler's scaler, one per plane, the rectangle's rows handed in whole.
std::vector<std::uint8_t> RescalerSamples(const PackedPlanes& packed, const RECT& rect, int width, int height,
                                          const char* filter) {
    const int channels = int(packed.planes.size());
    // The rectangle includes its right and bottom edges: left 200 to right 750 is 551 columns.
    const int w = rect.right - rect.left + 1, h = rect.bottom - rect.top + 1;
    // Planes are interleaved by pixel, the layout the reader's buffer is compared in: plane p of
    // pixel (x, y) is byte (y * width + x) * channels + p.
    std::vector<std::uint8_t> samples(std::size_t(width) * height * channels);
    for (int p = 0; p < channels; ++p) {
        std::unique_ptr<scaler, void (*)(scaler*)> s(
            scale_create(0, 0, 1, 1, int(packed.scanline * 8), 0, SCALE_INPUT_PACKED, h, w, height, width, 0.0f, 0.0f,
                         filter, 0, 0, 8, channels * 8, width * channels * 8, 1),
            scale_free);
        EXPECT_TRUE(s);
        // The empty result differs in size from the reader's buffer, so the caller's comparison
        // fails too instead of passing on half-filled samples.
        if (!s) return {};
        unsigned char* out = samples.data();
        int first = 0, produced = 0;
        // Only the top edge is applied to the pointer. The left edge need not fall on a byte
        // boundary of the packed row, so it is handed to scale_rows as a pixel offset.
        const std::uint8_t* rows = packed.planes[std::size_t(p)].data() + std::size_t(rect.top) * packed.scanline;
        EXPECT_TRUE(scale_rows(s.get(), rows, rect.left, 0, h, &out, p * 8, &first, &produced));
        // The flush writes the rows still held back, so the output pointer must first move past
        // those already produced.
        out += std::size_t(produced) * width * channels;
        EXPECT_TRUE(scale_flush(s.get(), &out, p * 8, &first, &produced));
    }
    return samples;
}

std::vector<std::uint8_t> ReaderSamples(const QPMImageInfo& image, const RECT& rect, double zoom, int width, int height,
                                        bool quick, int threads) {
    // The filler differs from the zeros the expected buffer starts with, so a byte the reader
    // leaves unwritten shows up as a difference unless the right value happens to be 0xAA.
    std::vector<std::uint8_t> samples(std::size_t(width) * height * image.m_vChannels.size(), 0xAA);
    QPMSampleReader reader(image, image.GetImpl()->file->GetTIFF().get(), rect, zoom, width, height, quick);
    // The thread count is the only thing that changes between the two reads of a case.
    reader.SetThreads(threads);
    std::string error;
    EXPECT_TRUE(reader.Read(
        samples.data(), 2, 68, [](double) {}, error))
        << error;
    return samples;
}

// Where two sample buffers first differ, for the message.
std::string FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // Sizes are compared first because the loop indexes both buffers by the length of the first.
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return "byte " + std::to_string(i) + ": " + std::to_string(a[i]) + " and " + std::to_string(b[i]);
    return "none";
}

// Each case is checked in two steps: one thread against the rescaler, then five threads against
// one. A failure of only the second points at the division into bands, a failure of the first at
// the scaling itself.
TEST(QPMBands, TilesOfSeveralThreadsAreTheRescalersSamples) {
    const std::string input = tess_test::CorpusFile("tiger.eps");
    if (!std::ifstream(input)) GTEST_SKIP() << "no tiger.eps in the corpus";
    tess_test::TempDir temp;
    tess_test::ScopedRegistry registry(temp.file("registry.sqlite"));
    std::string path = temp.file("tiger.qpm"), log;
    ASSERT_TRUE(viewer_test::RipToQPM(KELV3NT_PATH, KELV3NT_FOLDER, input, 150, path, temp.path(), log)) << log;
    ErrStack errors;
    QPMImageInfo image(&errors, path.c_str());
    ASSERT_TRUE(image.IsValid()) << errors.Format("\n");
    PackedPlanes packed;
    // The planes are read from the same file by plain libtiff calls, so the expected samples do
    // not depend on the reader under test.
    ASSERT_TRUE(packed.Read(path, int(image.m_vChannels.size()), std::uint32_t(image.GetHeight())));

    const LONG w = image.GetWidth(), h = image.GetHeight();
    // The part starts and ends away from the image's edges. For an image of 1000 x 700 it is {200,
    // 103, 750, 466}, that is 551 x 364 pixels.
    const RECT whole = image.m_rBounds, part = {w / 5, h / 7 + 3, w * 3 / 4, h * 2 / 3};
    const struct {
        // A reference, not a copy: the message below tells the whole image from the part by
        // comparing addresses.
        const RECT& rect;
        double zoom;
        bool quick;
    } cases[] = {
        {whole, 0.5, false},  {whole, 0.0731, false}, {whole, 0.25, true}, {part, 1.0, false},
        {part, 0.333, false}, {part, 3.0, false},     {part, 0.1, true},
    };
    for (const auto& c : cases) {
        const RECT& r = c.rect;
        // Rounded to the nearest pixel: 551 columns at 0.333 are 183.48, so 183.
        const int width = int((r.right - r.left + 1) * c.zoom + 0.5),
                  height = int((r.bottom - r.top + 1) * c.zoom + 0.5);
        const std::string what =
            std::string(&r == &whole ? "whole" : "part") + " at " + std::to_string(c.zoom) + (c.quick ? ", quick" : "");
        // Only a reduction that is not quick averages its input; the reader has to make the same
        // choice for the samples to agree. Three of the cases use the box and four the point
        // filter.
        const char* filter = c.quick || c.zoom >= 1 ? "point" : "box";
        const std::vector<std::uint8_t> expected = RescalerSamples(packed, r, width, height, filter);
        const std::vector<std::uint8_t> one = ReaderSamples(image, r, c.zoom, width, height, c.quick, 1);
        EXPECT_TRUE(one == expected) << what << ", one thread: first difference at " << FirstDifference(one, expected);
        const std::vector<std::uint8_t> several = ReaderSamples(image, r, c.zoom, width, height, c.quick, 5);
        EXPECT_TRUE(several == one) << what << ", five threads: first difference at " << FirstDifference(several, one);
    }
}

}  // namespace
