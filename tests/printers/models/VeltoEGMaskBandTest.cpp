// The mask cassettes' band and the masking of the inks, read back from the command stream.
#include "core/base/ErrStack.h"
#include "printers/models/VeltoEG.h"
#include "tests/printers/models/RasterFixture.h"
#include "tests/printers/models/RecordingPrinter.h"
#include "tests/printers/models/StreamDecoder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using printers_test::DecodeStream;
using printers_test::Plane;
using printers_test::RandomPlane;
using printers_test::RasterFile;
using printers_test::RecordingModel;
using printers_test::TilePlane;

const Ostrel::UnitPair kMm(Ostrel::Unit_Millimeter, Ostrel::Unit_None);
Ostrel::Quantity Dots(double dots) { return Ostrel::Quantity(dots / 12.0, kMm); }

// Inks 1.. get cassettes 1.., the mask cassettes come after them.
struct MaskJob {
    MaskJob(const std::vector<Plane>& inks, const Plane* shape, std::vector<int> maskPasses, bool reverse = false) {
        RasterFile raster;
        raster.planes = inks;
        for (size_t i = 0; i < inks.size(); ++i) raster.inkNames.push_back("Ink " + std::to_string(i));
        if (shape) {
            raster.planes.push_back(*shape);
            raster.inkNames.push_back("Shape mask");
        }
        path = dir.file("job.qpm");
        EXPECT_TRUE(WriteRasterFile(path, raster));
        model.SetErrStack(&errs);
        EXPECT_TRUE(model.OpenInput(path.c_str()));
        std::vector<int> ids, orders, passes(inks.size(), 1);
        std::vector<const char*> handling(inks.size(), "process");
        for (size_t i = 0; i < inks.size(); ++i) ids.push_back(int(i) + 1), orders.push_back(int(i) + 1);
        EXPECT_TRUE(
            model.SetCassettes(int(inks.size()), ids.data(), handling.data(), orders.data(), passes.data(), reverse));
        std::vector<int> maskIds;
        for (size_t i = 0; i < maskPasses.size(); ++i) maskIds.push_back(20 + int(i));
        EXPECT_TRUE(model.SetMaskInkIds(int(maskIds.size()), maskIds.data(), maskPasses.data()));
        model.SetPrinter("recorder", "ethernet");
    }
    ~MaskJob() { model.SetErrStack(nullptr); }
    printers_test::DecodedStream Print() {
        EXPECT_EQ(model.Print(), 0) << errs.Format("|");
        auto stream = DecodeStream(model.recorder->written);
        EXPECT_EQ(stream.error, "");
        return stream;
    }

    tess_test::TempDir dir;
    std::string path;
    ErrStack errs;
    RecordingModel<VeltoEG> model;
};

Plane Union(const Plane& a, const Plane& b) {
    Plane out = a;
    for (size_t i = 0; i < out.dots.size(); ++i) out.dots[i] |= b.dots[i];
    return out;
}

Plane Crop(const Plane& p, int x, int w) {
    Plane out(w, p.height);
    for (int y = 0; y < p.height; ++y)
        for (int i = 0; i < w; ++i) out.at(i, y) = p.at(x + i, y);
    return out;
}

TEST(VeltoEGMaskBand, TheColourMaskIsTheUnionOfTheInks) {
    const Plane a = RandomPlane(24, 30, 1), b = RandomPlane(24, 30, 2);
    MaskJob job({a, b}, nullptr, {1});
    ASSERT_TRUE(job.model.SetMaskHalftone(true));
    const auto stream = job.Print();
    ASSERT_EQ(stream.tiles.size(), 1u);
    // Entry 0 is the mask cassette, entries 1 and 2 the inks, printed unmasked.
    EXPECT_EQ(TilePlane(stream.tiles[0], 1, false), Union(a, b));
    EXPECT_EQ(TilePlane(stream.tiles[0], 2, false), a);
    EXPECT_EQ(TilePlane(stream.tiles[0], 3, false), b);
}

TEST(VeltoEGMaskBand, TheCutOutIsExactOnATileOffTheByteGrid) {
    Plane ink(24, 20);
    std::fill(ink.dots.begin(), ink.dots.end(), 1);
    const Plane shape = RandomPlane(24, 20, 5, 2);
    Plane outside = shape;
    for (auto& d : outside.dots) d = !d;
    MaskJob job({ink}, &shape, {1});
    ASSERT_TRUE(job.model.SetMaskCutout(true));
    ASSERT_TRUE(job.model.SetTiling(Ostrel::Dimension(Dots(13), Dots(20)), Dots(0), 0, false));
    const auto stream = job.Print();
    ASSERT_EQ(stream.tiles.size(), 2u);
    // The second tile starts at dot 13 and is sent turned.
    for (int t = 0; t < 2; ++t) {
        const int x = t * 13, w = t ? 11 : 13;
        EXPECT_EQ(TilePlane(stream.tiles[t], 1, t == 1), Crop(outside, x, w)) << t;
        EXPECT_EQ(TilePlane(stream.tiles[t], 2, t == 1), Crop(outside, x, w)) << t;
    }
}

TEST(VeltoEGMaskBand, ASeeThroughBandOfAThousandRowsRepeatsItsPattern) {
    Plane ink(16, 1000);
    std::fill(ink.dots.begin(), ink.dots.end(), 1);
    MaskJob job({ink}, nullptr, {1});
    // A pattern of 8 x 3 dots: rows 0 and 2 print, the dots of row 1 alternate.
    const uint8_t pattern[3] = {0xFF, 0xAA, 0xFF};
    ASSERT_TRUE(job.model.GetMask().SetBits(pattern, 0, 8, 8, 3, false));
    const auto stream = job.Print();
    Plane expect(16, 1000);
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 16; ++x) expect.at(x, y) = y % 3 != 1 || x % 2 == 0;
    EXPECT_EQ(TilePlane(stream.tiles[0], 1, false), expect);
    EXPECT_EQ(TilePlane(stream.tiles[0], 2, false), expect);
}

TEST(VeltoEGMaskBand, ANarrowLastTileKeepsTheSeeThroughCellInPlace) {
    // "Offset circle" at 26 x 26 is a cell of 104 x 45 dots. Tiles of 100 dots over 260: the
    // second starts off the byte grid and is sent turned, the last is 60 dots wide; both runs
    // pass the end of the cell, and 150 rows take three slices and wrap the cell down.
    Plane ink(260, 150);
    std::fill(ink.dots.begin(), ink.dots.end(), 1);
    MaskJob job({ink}, nullptr, {1});
    ASSERT_TRUE(job.model.SetSeeThroughMask("test", "Offset circle", 26, 26, 20, 20, false));
    MaskBitmap cell;
    ASSERT_TRUE(cell.LoadFromLibrary("test", "Offset circle", 26, 26, 20, 20, false));
    ASSERT_EQ(cell.GetWidth(), 104);
    ASSERT_EQ(cell.GetHeight(), 45);
    ASSERT_TRUE(job.model.SetTiling(Ostrel::Dimension(Dots(100), Dots(150)), Dots(0), 0, false));
    const auto stream = job.Print();
    ASSERT_EQ(stream.tiles.size(), 3u);
    Plane expect(260, 150);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 260; ++x) {
            const int c = x % 104;
            expect.at(x, y) = (cell.GetBits()[(y % 45) * cell.GetStride() + c / 8] >> (7 - c % 8)) & 1;
        }
    for (int t = 0; t < 3; ++t) {
        const int x = t * 100, w = t == 2 ? 60 : 100;
        ASSERT_EQ(stream.tiles[t].width, w);
        EXPECT_EQ(TilePlane(stream.tiles[t], 1, t == 1), Crop(expect, x, w)) << "mask band of tile " << t;
        EXPECT_EQ(TilePlane(stream.tiles[t], 2, t == 1), Crop(expect, x, w)) << "ink of tile " << t;
    }
}

TEST(VeltoEGMaskBand, ReversedMaskCassettesKeepTheirOwnPassCounts) {
    const Plane a = RandomPlane(16, 10, 9);
    MaskJob job({a}, nullptr, {1, 2}, true);
    ASSERT_TRUE(job.model.SetMaskHalftone(true));
    const auto stream = job.Print();
    const auto& tile = stream.tiles[0];
    // The table: the ink, then the mask cassettes backwards.
    EXPECT_EQ(tile.table[4], 1);
    EXPECT_EQ(tile.table[5], 21);
    EXPECT_EQ(tile.table[6], 20);
    std::vector<int> entries;
    for (const auto& pass : tile.bands[0].passes) entries.push_back(pass.entry);
    // After the ink (entry 1): entry 2 (cassette 21) twice, entry 3 (cassette 20) once. No
    // channel has two passes, so each cassette has one entry and both passes select it.
    EXPECT_EQ(entries, (std::vector<int>{1, 2, 2, 3}));
}

// Mask cassettes alone print a job of their own: header, table, gaps, bands and end, every
// pass ended by its CR, and each pass of a two-pass mask cassette on its one table entry.
TEST(VeltoEGMaskBand, MaskCassettesAloneSendAWholeStream) {
    Plane ink(16, 1500);
    std::fill(ink.dots.begin(), ink.dots.end(), 1);
    MaskJob job({ink}, nullptr, {2});
    const int unprinted = -1, order = 1, passes = 1;
    const char* handling = "process";
    ASSERT_TRUE(job.model.SetCassettes(1, &unprinted, &handling, &order, &passes, false));
    const uint8_t pattern[2] = {0xF0, 0x0F};
    ASSERT_TRUE(job.model.GetMask().SetBits(pattern, 0, 8, 8, 2, false));
    const auto stream = job.Print();
    ASSERT_EQ(stream.tiles.size(), 1u);
    const auto& tile = stream.tiles[0];
    EXPECT_EQ(tile.cassettes, 1);
    EXPECT_EQ(tile.flags, 2);
    EXPECT_EQ(tile.table[4], 20);
    EXPECT_EQ(tile.table[5], 0);
    EXPECT_EQ(tile.bandHeight, 1280);
    ASSERT_EQ(tile.bands.size(), 2u);
    for (const auto& band : tile.bands) {
        ASSERT_EQ(band.passes.size(), 2u);
        for (const auto& pass : band.passes) EXPECT_EQ(pass.entry, 1);
    }
    Plane expect(16, 1500);
    for (int y = 0; y < 1500; ++y)
        for (int x = 0; x < 16; ++x) expect.at(x, y) = (pattern[y % 2] >> (7 - x % 8)) & 1;
    EXPECT_EQ(TilePlane(tile, 1, false), expect);
    EXPECT_TRUE(tile.formFeed);
    EXPECT_TRUE(tile.jobEnd);
    const std::string& written = job.model.recorder->written;
    EXPECT_EQ(written.substr(written.size() - 5), "\r\n\x0c\x1b:") << "the last pass's CR, the band's LF, FF, end";
}

TEST(VeltoEGMaskBand, AMaskNarrowerThanAByteFails) {
    MaskJob job({RandomPlane(6, 4, 1)}, nullptr, {1});
    ASSERT_TRUE(job.model.SetMaskHalftone(true));
    EXPECT_EQ(job.model.Print(), -1);
    EXPECT_EQ(job.errs.Format("|"), "Error setting color mask starting at line 0|");
}

}  // namespace
