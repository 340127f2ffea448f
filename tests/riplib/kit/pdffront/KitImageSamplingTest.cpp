// Images far larger than their device area go down as a grid at the device
// resolution; rows no record can count fail the page plainly.
#include <gtest/gtest.h>

#include <poppler/GlobalParams.h>
#include <poppler/Object.h>
#include <poppler/Stream.h>

#include <string>
#include <vector>

#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_interpreter.h"
#include "riplib/kit/pdffront/KitImageSampling.h"
#include "tests/riplib/kit/pdffront/OnePagePdf.h"
#include "tests/support/TempDir.h"

namespace {

using kitpdf::GridStream;
using kitpdf::ImageGrid;

// The bytes a grid stream gives over `source` (the whole stream, read at once).
std::vector<uint8_t> ReadGrid(const std::vector<uint8_t>& source, int width, int height, int sample_bits,
                              const ImageGrid& grid, uint8_t missing = 0) {
    std::vector<char> bytes(source.begin(), source.end());
    MemStream base(bytes.data(), 0, Goffset(bytes.size()), Object(objNull));
    GridStream stream(&base, width, height, sample_bits, grid, missing);
    stream.reset();
    std::vector<uint8_t> out;
    for (int c; (c = stream.getChar()) != EOF;) out.push_back(uint8_t(c));
    return out;
}

TEST(KitImageGrid, OnlyAnAxisFarLargerThanItsPixelsIsCut) {
    struct Case {
        int width, height;
        kit_matrix to_device;
        int grid_width, grid_height;
    };
    const Case cases[] = {
        {100, 100, {100, 0, 0, 100, 0, 0}, 100, 100},        // a sample per pixel
        {400, 100, {100, 0, 0, 100, 0, 0}, 400, 100},        // four per pixel: kept
        {401, 100, {100, 0, 0, 100, 0, 0}, 100, 100},        // more: one per pixel
        {100000, 100000, {50.5, 0, 0, -20, 0, 20}, 51, 20},  // y down, part pixels
        {1000, 1000, {0, 30, 40, 0, 0, 0}, 30, 40},          // turned a quarter
        {1000, 1000, {0, 0, 0, 0, 5, 5}, 1, 1},              // collapsed to a point
    };
    for (const Case& c : cases) {
        const ImageGrid grid = kitpdf::image_grid(c.width, c.height, c.to_device);
        EXPECT_EQ(grid.width, c.grid_width) << c.width;
        EXPECT_EQ(grid.height, c.grid_height) << c.height;
        EXPECT_EQ(grid.reduced(), c.grid_width != c.width || c.grid_height != c.height);
    }
}

// Grid sample (i, j) is the source sample under the centre of its cell, at
// every packing: sub-byte samples, several components and 16 bits; over rows
// wider than the reader's window, and with cells whose centre falls on the
// edge between two samples (1000 over 153: the 77th cell's); and over 6300
// cells, where the last sample of a grid byte is the first past a window.
TEST(KitImageGrid, GridSamplesAreTheSourceSamplesAtCellCentres) {
    const int height = 6;
    const int widths[][2] = {{12, 4}, {1000, 153}, {1000003, 6121}, {1000003, 6300}};
    for (const auto& size : widths) {
        const int width = size[0];
        for (int sample_bits : {1, 3, 8, 16, 24}) {
            const size_t row_bytes = (size_t(width) * size_t(sample_bits) + 7) / 8;
            std::vector<uint8_t> source(row_bytes * height);
            for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 37 + 11 + i / 4093);
            ImageGrid grid;
            grid.width = size[1];
            grid.height = 3;
            grid.reduced_columns = grid.reduced_rows = true;
            const std::vector<uint8_t> out = ReadGrid(source, width, height, sample_bits, grid);
            const size_t grid_row = (size_t(grid.width) * size_t(sample_bits) + 7) / 8;
            ASSERT_EQ(out.size(), grid_row * size_t(grid.height)) << sample_bits;
            auto bit_at = [](const uint8_t* row, size_t bit) { return (row[bit / 8] >> (7 - bit % 8)) & 1; };
            int wrong = 0;
            for (int i = 0; i < grid.height; ++i) {
                const int source_row = (2 * i + 1) * height / (2 * grid.height);  // rows 1, 3, 5
                for (int j = 0; j < grid.width; ++j) {
                    // Columns 1, 4, 7, 10 of 12.
                    const auto column = size_t((2 * int64_t(j) + 1) * width / (2 * grid.width));
                    for (int b = 0; b < sample_bits; ++b) {
                        wrong += bit_at(out.data() + size_t(i) * grid_row, size_t(j * sample_bits + b)) !=
                                 bit_at(source.data() + size_t(source_row) * row_bytes,
                                        column * size_t(sample_bits) + size_t(b));
                    }
                }
            }
            EXPECT_EQ(wrong, 0) << width << " " << sample_bits;
        }
    }
}

// The samples past the end of a stream that ends early are the byte the
// image's reader gives for missing data.
TEST(KitImageGrid, DataPastTheEndOfTheStreamIsTheMissingByte) {
    ImageGrid grid;
    grid.width = 2;
    grid.height = 50;
    grid.reduced_columns = grid.reduced_rows = true;
    const std::vector<uint8_t> source(150, 0x11);  // a row and a half of 100 samples
    for (const uint8_t missing : {0x00, 0xFF}) {
        const std::vector<uint8_t> out = ReadGrid(source, 100, 100, 8, grid, missing);
        ASSERT_EQ(out.size(), 100u);
        // Grid row 0 is source row 1, of which columns 0 .. 49 arrived: column 25 did, 75 not.
        EXPECT_EQ(out[0], 0x11);
        for (size_t i = 1; i < out.size(); ++i) EXPECT_EQ(out[i], missing) << i;
    }
}

// Samples that arrived keep their value, zero bits too, whatever the missing
// byte the row starts from: 1-bit samples of alternating bytes, every fourth
// column kept.
TEST(KitImageGrid, ArrivedOneBitSamplesKeepTheirZerosOverAMissingByteOfOnes) {
    ImageGrid grid;
    grid.width = 16;
    grid.height = 1;
    grid.reduced_columns = true;
    const std::vector<uint8_t> source{0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F};  // 64 samples
    for (const uint8_t missing : {0x00, 0xFF}) {
        const std::vector<uint8_t> out = ReadGrid(source, 64, 1, 1, grid, missing);
        ASSERT_EQ(out.size(), 2u);
        // Columns 2, 6, 10, ... (the centres of four): 1 0 0 1 repeated.
        EXPECT_EQ(out[0], 0x99) << int(missing);
        EXPECT_EQ(out[1], 0x99) << int(missing);
    }
}

// What the chain saw of an image.
struct SeenImage {
    std::vector<kit_image> images;
    int rows = 0;
    int64_t bytes = 0;
};
SeenImage g_seen;

int on_preimage(kit_device*, kit_image* image) {
    g_seen.images.push_back(*image);
    return 0;
}
int on_image(kit_device*, kit_image*, kit_image_row* row) {
    g_seen.rows += row->nrows;
    g_seen.bytes += row->length;
    return 0;
}
int on_postimage(kit_device*, kit_image*) { return 0; }

class KitImageSamplingPage : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!globalParams) globalParams = std::make_unique<GlobalParams>();
        static const device_procs procs = [] {
            device_procs p{};
            p.preimage = on_preimage;
            p.image = on_image;
            p.postimage = on_postimage;
            return p;
        }();
        ASSERT_EQ(kit_install(&chain, &procs, nullptr, nullptr), 0);
        kit_set_current_chain(&chain);
        g_seen = {};
    }
    void TearDown() override {
        kit_set_current_chain(nullptr);
        kit_remove_all(&chain);
    }
    // Paints `content` with the image XObject /Im of the given dictionary
    // entries and data, at 2 pixels per point.
    int Paint(const std::string& content, const std::string& entries, const std::string& data) {
        const std::string image = "<< /Type /XObject /Subtype /Image " + entries + " /Length " +
                                  std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
        return pdffront_test::PaintPdf(dir.file("page.pdf"), content, "<< /XObject << /Im 5 0 R >> >>", nullptr,
                                       {image});
    }
    tess_test::TempDir dir;
    kit_chain chain{};
};

// A 100000 x 100000 image on a 100 x 50 pt area (200 x 100 pixels) goes down
// as 200 x 100 samples: its cost follows the pixels, not its samples.
TEST_F(KitImageSamplingPage, ImageFarLargerThanItsAreaGoesDownAsAGrid) {
    ASSERT_EQ(Paint("q 100 0 0 50 0 0 cm /Im Do Q",
                    "/Width 100000 /Height 100000 /ColorSpace /DeviceGray /BitsPerComponent 8", "short"),
              0);
    ASSERT_EQ(g_seen.images.size(), 1u);
    EXPECT_EQ(g_seen.images[0].width, 200);
    EXPECT_EQ(g_seen.images[0].height, 100);
    EXPECT_EQ(g_seen.rows, 100);
    EXPECT_EQ(g_seen.bytes, 200 * 100);
    // The grid covers the image's area: its matrix maps it onto the same square.
    const kit_matrix& m = g_seen.images[0].matrix;
    EXPECT_DOUBLE_EQ(m.a * 200, 200);
    EXPECT_DOUBLE_EQ(m.d * 100, 100);
}

// A row of 2.4 GB (600 million CMYK samples) at its own scale cannot go down
// as a row record: the page fails with limitcheck and a plain message, and no
// exception leaves the front end. Squeezed onto the page, the same image goes
// down as its grid and paints.
TEST_F(KitImageSamplingPage, RowsPastARecordsCountFailPlainly) {
    const std::string entries = "/Width 600000000 /Height 1 /ColorSpace /DeviceCMYK /BitsPerComponent 8";
    EXPECT_EQ(Paint("q 300000000 0 0 1 0 0 cm /Im Do Q", entries, "x"), KIT_E_limitcheck);
    EXPECT_TRUE(g_seen.images.empty());
    g_seen = {};
    EXPECT_EQ(Paint("q 100 0 0 50 0 0 cm /Im Do Q", entries, "x"), 0);
    ASSERT_EQ(g_seen.images.size(), 1u);
    EXPECT_EQ(g_seen.images[0].width, 200);
    EXPECT_EQ(g_seen.rows, 1);
}

// Masks and stencil masks are cut the same way.
TEST_F(KitImageSamplingPage, MasksGoDownAsTheirGridToo) {
    ASSERT_EQ(Paint("q 100 0 0 50 0 0 cm /Im Do Q", "/Width 100000 /Height 100000 /ImageMask true /BitsPerComponent 1",
                    "short"),
              0);
    ASSERT_EQ(g_seen.images.size(), 1u);
    EXPECT_EQ(g_seen.images[0].kind, KIT_IMAGE_STENCIL);
    EXPECT_EQ(g_seen.images[0].width, 200);
    EXPECT_EQ(g_seen.images[0].height, 100);
}

}  // namespace
