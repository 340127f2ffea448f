// The command stream of the printer models, taken apart by a decoder of the test's own.
#include "core/base/ErrStack.h"
#include "jobs/PIProgress.h"
#include "printers/models/PrintFileValidator.h"
#include "printers/models/VeltoEG.h"
#include "tests/printers/models/RasterFixture.h"
#include "tests/printers/models/RecordingPrinter.h"
#include "tests/printers/models/StreamDecoder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

using Ostrel::Dimension;
using Ostrel::Quantity;
using printers_test::DecodedStream;
using printers_test::DecodeStream;
using printers_test::Plane;
using printers_test::RandomPlane;
using printers_test::RasterFile;
using printers_test::RecordingModel;

const Ostrel::UnitPair kMm(Ostrel::Unit_Millimeter, Ostrel::Unit_None);
// The raster has 12 dots to the millimetre, so Dots(12) is 1 mm and Dots(1300) is 108.33 mm.
Quantity Dots(double dots) { return Quantity(dots / 12.0, kMm); }

std::string Texts(const ErrStack& errs) { return errs.Format("|"); }

// Binary mode keeps the zero bytes and line ends of a stream unchanged. A file that cannot be
// opened gives an empty string, so a caller must check for that.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every stream a test makes must also pass the validator when it is a base model's stream.
void ExpectValidPrintFile(const std::string& stream) {
    const auto check = CheckPrintFileBytes(reinterpret_cast<const uint8_t*>(stream.data()),
                                           std::min(stream.size(), kPrintFileTestBytes));
    EXPECT_EQ(check.result, PrintFileCheck::kPasses) << check.message;
}

// One channel's arguments to SetCassettes. An id of -1 stands for no cassette, and an order of -1
// leaves the channel out of the print.
struct ChannelSetup {
    int id;
    const char* handling;
    int order;
    int passes;
};

// A model set up for a raster file of the given planes, one channel per plane.
template <class Model>
struct Job {
    // gtest's ASSERT macros cannot be used in a constructor, so a failed step is recorded by
    // EXPECT and the rest still runs. There may be more channels than planes; a test of refused
    // set-ups needs that.
    Job(const std::vector<Plane>& planes, const std::vector<ChannelSetup>& channels, bool reverse = false) {
        RasterFile raster;
        raster.planes = planes;
        for (size_t i = 0; i < planes.size(); ++i) raster.inkNames.push_back("Ink " + std::to_string(i));
        path = dir.file("job.qpm");
        EXPECT_TRUE(WriteRasterFile(path, raster));
        model.SetErrStack(&errs);
        EXPECT_TRUE(model.OpenInput(path.c_str()));
        std::vector<int> ids, orders, passes;
        std::vector<const char*> handling;
        for (const ChannelSetup& c : channels) {
            ids.push_back(c.id);
            handling.push_back(c.handling);
            orders.push_back(c.order);
            passes.push_back(c.passes);
        }
        EXPECT_TRUE(model.SetCassettes(int(channels.size()), ids.data(), handling.data(), orders.data(), passes.data(),
                                       reverse));
        model.SetPrinter("recorder", "ethernet");
    }
    // The model holds a pointer to errs, so it is detached before the members are destroyed.
    ~Job() { model.SetErrStack(nullptr); }
    int Print() { return model.Print(); }
    const std::string& Written() { return model.recorder->written; }

    tess_test::TempDir dir;
    std::string path;
    ErrStack errs;
    RecordingModel<Model> model;
};

// The 2560 bytes of head columns of a 16-dot-wide band, worked out dot by dot.
std::string Columns16(const Plane& plane) {
    // A column takes 160 bytes, one bit for each of 1280 rows, whatever the plane's height; a
    // higher plane would run into the next column. Columns go from the right edge to the left, and
    // the lowest bit is the uppermost row: the dot at x = 14, row 9 is in column 1 and sets bit 1
    // of byte 161.
    std::string data(16 * 160, '\0');
    for (int column = 0; column < 16; ++column)
        for (int row = 0; row < plane.height; ++row)
            if (plane.at(15 - column, row)) data[size_t(column * 160 + row / 8)] |= char(1 << (row % 8));
    return data;
}

// Takes numbers and not a string literal, because a literal turned into a std::string ends at its
// first zero byte.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += char(b);
    return s;
}

TEST(VeltoEGStream, TheSmallJobIsExactForBothHeaders) {
    Plane ink = RandomPlane(16, 10, 7);
    for (bool empty : {false, true}) {
        const Plane plane = empty ? Plane(16, 10) : ink;
        // The table has room for 15 entries: cassette 5 in the first and zeros in the 14 unused
        // ones.
        const std::string table = Bytes({0x1B, 0x6F, 0, 0, 5}) + std::string(14, '\0');
        const std::string setup = table + Bytes({0x1B, 0x36, 0, 0, 0, 0, 0x1B, 0x34, 5, 0});
        // Entry 1 is selected first, then comes the band header, whose last two bytes are the
        // width, 0x0010 = 16, then the raw columns and a carriage return. A plane without a dot
        // loses all of this.
        const std::string band =
            empty ? std::string() : Bytes({0x1B, 0x32, 1, 0x1B, 0x30, 0, 0, 0, 0x10}) + Columns16(plane) + "\r";
        // Width 0x0010 and height 0x000A stand before the name. No job name was set, so "@auto"
        // appears, filled with zeros to the 8 bytes of this header's name field.
        const std::string expectEG = Bytes({0x1B, 0x46, 0, 0x10, 0, 0x0A, 1, 1, 1}) + "@auto" + std::string(3, '\0') +
                                     setup + band + Bytes({0x0A, 0x0C, 0x1B, 0x3A});
        // The EG1 header starts with another code, has one more byte for the height and fills the
        // name to 16 bytes: 5 characters and 11 zeros. Nine fixed bytes also follow the end of the
        // job.
        const std::string expectEG1 = Bytes({0x1B, 0x47, 0, 0x10, 0, 0, 0x0A, 1, 1}) + "@auto" + std::string(11, '\0') +
                                      setup + band + Bytes({0x0A, 0x0C, 0x1B, 0x3A}) +
                                      Bytes({0x1B, 0x3B, 0x40, 0x3A, 0x20, 0x45, 0x4E, 0x44, 0x2E});
        {
            Job<VeltoEG> job({plane}, {{5, "process", 1, 1}});
            job.model.SetCompression(false);
            ASSERT_EQ(job.Print(), 0) << Texts(job.errs);
            EXPECT_EQ(job.Written(), expectEG);
            if (!empty) ExpectValidPrintFile(job.Written());
        }
        {
            Job<VeltoEG1> job({plane}, {{5, "process", 1, 1}});
            job.model.SetCompression(false);
            ASSERT_EQ(job.Print(), 0) << Texts(job.errs);
            EXPECT_EQ(job.Written(), expectEG1);
        }
        // The same bytes reach a print file.
        for (bool eg1 : {false, true}) {
            tess_test::TempDir dir;
            RasterFile raster;
            raster.planes = {plane};
            ASSERT_TRUE(WriteRasterFile(dir.file("in.qpm"), raster));
            // A plain model is used here, so the bytes go through a file connection and not the
            // recorder. Its printer lock therefore has to be set by hand.
            std::unique_ptr<VeltoEG> model = eg1 ? std::make_unique<VeltoEG1>() : std::make_unique<VeltoEG>();
            ErrStack errs;
            model->SetErrStack(&errs);
            model->SetPrinterLock(RecordingModel<VeltoEG>::AnyLock());
            ASSERT_TRUE(model->OpenInput(dir.file("in.qpm").c_str()));
            const int id = 5, order = 1, passes = 1;
            const char* handling = "process";
            ASSERT_TRUE(model->SetCassettes(1, &id, &handling, &order, &passes, false));
            model->SetCompression(false);
            ASSERT_TRUE(model->SetPrinter(dir.file("out.prn").c_str(), "file"));
            ASSERT_EQ(model->Print(), 0) << Texts(errs);
            model->Reset();
            EXPECT_EQ(ReadFile(dir.file("out.prn")), eg1 ? expectEG1 : expectEG);
            if (!eg1 && !empty) {
                const PrintFileCheck check = CheckPrintFile(dir.file("out.prn"));
                EXPECT_EQ(check.result, PrintFileCheck::kPasses) << check.message;
            }
        }
    }
}

TEST(VeltoEGStream, TallRastersGoInBandsOf1280RowsAndEmptyBandsAreLeftOut) {
    Plane ink = RandomPlane(24, 3000, 11);
    Plane sparse(24, 3000);
    // The marks sit on the first and last rows of the first and third bands, so a band boundary
    // that is one row off would put a dot into the wrong band.
    for (int y : {0, 1279, 2560, 2999}) sparse.at(3, y) = 1;  // nothing in rows 1280..2559
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "packed" : "raw");
        // The third plane is blank. Its channel still takes a table entry and counts among the 3
        // cassettes, but no band has a pass for it.
        Job<VeltoEG> job({ink, sparse, Plane(24, 3000)}, {{1, "process", 1, 1}, {2, "spot", 2, 1}, {3, "spot", 3, 1}});
        job.model.SetCompression(compress);
        ASSERT_EQ(job.Print(), 0) << Texts(job.errs);
        ExpectValidPrintFile(job.Written());
        const DecodedStream stream = DecodeStream(job.Written());
        ASSERT_EQ(stream.error, "");
        ASSERT_EQ(stream.tiles.size(), 1u);
        const DecodedStream::Tile& tile = stream.tiles[0];
        EXPECT_EQ(tile.height, 3000);
        EXPECT_EQ(tile.flags, 3);
        EXPECT_EQ(tile.cassettes, 3);
        ASSERT_EQ(tile.bands.size(), 3u);
        // Ink prints in all three bands; sparse joins it in the first and third only.
        const std::vector<size_t> passes = {2, 1, 2};
        for (size_t k = 0; k < 3; ++k) {
            ASSERT_EQ(tile.bands[k].passes.size(), passes[k]) << "band " << k;
            EXPECT_EQ(tile.bands[k].passes[0].entry, 1);
            // The last band has only 440 rows of raster and still sends full columns of 160 bytes.
            // Packed data must decode to the same size as raw data.
            for (const auto& pass : tile.bands[k].passes) EXPECT_EQ(pass.data.size(), 24u * 160);
        }
        EXPECT_EQ(printers_test::TilePlane(tile, 1, false), ink);
        EXPECT_EQ(printers_test::TilePlane(tile, 2, false), sparse);
    }
}

// A model whose band and packed buffers the test fills and reads.
struct PackingModel : VeltoEG {
    // Hands CompressBand its input through the member buffers it works on. The result is the
    // packed length, or -1 when packing would not make the band shorter.
    int Pack(const std::vector<uint8_t>& band, size_t capacity) {
        m_bandBuffer = band;
        m_packedBuffer.assign(capacity, 0);
        return CompressBand(int(band.size()));
    }
    std::vector<uint8_t> Packed(int length) const {
        return std::vector<uint8_t>(m_packedBuffer.begin(), m_packedBuffer.begin() + length);
    }
};

TEST(VeltoEGStream, PackBitsOfBands) {
    PackingModel model;
    std::vector<uint8_t> band(2560, 0);
    for (size_t i = 160; i < band.size(); ++i) band[i] = uint8_t((i - 160) % 7 == 0 ? 0xAA : 0);
    // The packed form needs over 1300 bytes, about 4 for each of the 343 groups of seven, so the
    // buffer of 256 has to grow during packing.
    const int length = model.Pack(band, 256);
    ASSERT_GT(length, 0);
    const std::vector<uint8_t> packed = model.Packed(length);
    // PackBits codes a repeat of n bytes as 257 - n, with at most 128 in one piece: 0x81 is 128
    // zeros and 0xE1 is 32 more.
    EXPECT_EQ(std::vector<uint8_t>(packed.begin(), packed.begin() + 4), (std::vector<uint8_t>{0x81, 0, 0xE1, 0}))
        << "160 zeros are one repeat run in two pieces";
    EXPECT_EQ(printers_test::UnpackBits(packed.data(), packed.size()), band);

    std::mt19937 random(3);
    for (int trial = 0; trial < 40; ++trial) {
        std::vector<uint8_t> data(160 * (1 + random() % 40));
        // Runs of random lengths, of random bytes or of one byte.
        for (size_t i = 0; i < data.size();) {
            // Runs can reach 300 bytes and so cross the 128-byte limit of one PackBits piece. The
            // minimum cuts the last run off at the end of the data.
            const size_t run = std::min<size_t>(data.size() - i, 1 + random() % 300);
            const bool same = random() % 2;
            const uint8_t value = uint8_t(random());
            for (size_t k = 0; k < run; ++k) data[i + k] = same ? value : uint8_t(random() % 3);
            i += run;
        }
        const int n = model.Pack(data, data.size() / 10);
        if (n < 0) continue;  // would not have been shorter: sent raw
        EXPECT_LT(size_t(n), data.size());
        EXPECT_EQ(printers_test::UnpackBits(model.Packed(n).data(), size_t(n)), data) << "trial " << trial;
    }
    // Bytes drawn from the whole range hardly repeat, and each literal piece adds a length byte,
    // so the packed form would be longer than the 1600 bytes.
    std::vector<uint8_t> noise(1600);
    for (uint8_t& b : noise) b = uint8_t(random());
    EXPECT_EQ(model.Pack(noise, 160), -1) << "noise does not pack";
    // An empty band packs to nothing and counts as a success, unlike the -1 above.
    EXPECT_EQ(model.Pack({}, 10), 0);
}

TEST(VeltoEGStream, TwoPassChannelsTakeTwoEntriesEach) {
    const Plane a = RandomPlane(16, 20, 1), b = RandomPlane(16, 20, 2), c = RandomPlane(16, 20, 3);
    // One channel with two passes is enough to give every channel two table entries. Entries count
    // from 1, so the three channels own 1 and 2, 3 and 4, 5 and 6.
    Job<VeltoEG> job({a, b, c}, {{7, "process", 1, 1}, {8, "process", 2, 1}, {9, "spot", 3, 2}});
    ASSERT_EQ(job.Print(), 0) << Texts(job.errs);
    const DecodedStream stream = DecodeStream(job.Written());
    ASSERT_EQ(stream.error, "");
    const auto& tile = stream.tiles.at(0);
    EXPECT_EQ(std::vector<uint8_t>(tile.table + 4, tile.table + 11), (std::vector<uint8_t>{7, 7, 8, 8, 9, 9, 0}));
    std::vector<int> entries;
    for (const auto& pass : tile.bands.at(0).passes) entries.push_back(pass.entry);
    // Channels 7 and 8 print once, through the first entry of their pair; channel 9 prints the
    // same plane through both of its entries.
    EXPECT_EQ(entries, (std::vector<int>{1, 3, 5, 6}));
    EXPECT_EQ(printers_test::TilePlane(tile, 6, false), c);
}

TEST(VeltoEGStream, ReversedTablesPrintTheLastChannelFirst) {
    const Plane a = RandomPlane(16, 8, 1), b = RandomPlane(16, 8, 2), c = RandomPlane(16, 8, 3);
    // The orders 1, 2, 3 are turned round, and each plane has to move together with its cassette
    // id: c with 13 in entry 1, a with 11 in entry 3.
    Job<VeltoEG> job({a, b, c, RandomPlane(16, 8, 4)},
                     {{11, "process", 1, 1}, {12, "process", 2, 1}, {13, "process", 3, 1}, {14, "process", -1, 1}},
                     true);
    ASSERT_EQ(job.Print(), 0) << Texts(job.errs);
    const DecodedStream stream = DecodeStream(job.Written());
    ASSERT_EQ(stream.error, "");
    const auto& tile = stream.tiles.at(0);
    EXPECT_EQ(std::vector<uint8_t>(tile.table + 4, tile.table + 8), (std::vector<uint8_t>{13, 12, 11, 0}));
    EXPECT_EQ(tile.cassettes, 3) << "a channel without an order is not printed";
    EXPECT_EQ(printers_test::TilePlane(tile, 1, false), c);
    EXPECT_EQ(printers_test::TilePlane(tile, 3, false), a);
}

struct TileNames : VeltoEG {
    std::string Name(const char* job, int index, int tiles) {
        SetJobName(job);
        return TileName(index, tiles);
    }
};

TEST(VeltoEGStream, TilesAreNamedSelectedAndTurned) {
    TileNames names;
    // A name of seven characters takes the number directly, a shorter one gets an underscore
    // first, and a job of a single tile keeps its name unchanged.
    EXPECT_EQ(names.Name("ABCDEFG", 0, 3), "ABCDEFG01");
    EXPECT_EQ(names.Name("ABCDEFG", 2, 3), "ABCDEFG03");
    EXPECT_EQ(names.Name("JOB", 0, 1), "JOB");
    EXPECT_EQ(names.Name("JOB", 0, 200), "JOB_01");
    // The number in the name is the index plus 1. Two digits end at 99, so from index 99 on
    // letters take over, starting at AA.
    EXPECT_EQ(names.Name("JOB", 99, 200), "JOB_AA");
    EXPECT_EQ(names.Name("JOB", 100, 200), "JOB_AB");
    EXPECT_EQ(names.Name("JOBNAME", 1, 3), "JOBNAME02");

    // 30 x 1300 dots in tiles of 12 x 1300: forward, reversed, forward (6 wide).
    const Plane plane = RandomPlane(30, 1300, 5);
    for (int selection : {0, 2, 3}) {
        SCOPED_TRACE(selection);
        Job<VeltoEG> job({plane}, {{4, "process", 1, 1}});
        ASSERT_TRUE(job.model.SetJobName("ABCDEFG"));
        ASSERT_TRUE(job.model.SetTiling(Dimension(Dots(12), Dots(1300)), Dots(0), selection, false));
        ASSERT_EQ(job.Print(), 0) << Texts(job.errs);
        const DecodedStream stream = DecodeStream(job.Written());
        ASSERT_EQ(stream.error, "");
        ASSERT_EQ(stream.tiles.size(), selection == 0 ? 3u : 1u);
        for (size_t t = 0; t < stream.tiles.size(); ++t) {
            const int index = selection == 0 ? int(t) : selection - 1;
            const auto& tile = stream.tiles[t];
            EXPECT_EQ(tile.name, "ABCDEFG0") << "the header keeps 8 characters";
            // The document name given to the connection keeps all nine characters, so the tiles
            // stay distinct there although their headers carry the same eight.
            EXPECT_EQ(job.model.recorder->documents.at(t), "|ABCDEFG0" + std::to_string(index + 1));
            const int x = index * 12, w = std::min(12, 30 - x);
            EXPECT_EQ(tile.width, w);
            Plane expected(w, 1300);
            for (int yy = 0; yy < 1300; ++yy)
                for (int xx = 0; xx < w; ++xx) expected.at(xx, yy) = plane.at(x + xx, yy);
            // The turning follows the tile's place in the raster, not its place in the stream: the
            // tile with index 1 is turned even when it is printed alone.
            EXPECT_EQ(printers_test::TilePlane(tile, 1, index == 1), expected) << "tile " << index;
            // The form feed belongs to the raster's last tile. With selection 2 the one tile
            // printed has none.
            EXPECT_EQ(tile.formFeed, index == 2);
            EXPECT_TRUE(tile.jobEnd);
        }
    }
    Job<VeltoEG> job({plane}, {{4, "process", 1, 1}});
    // The raster has only three tiles. SetTiling accepts selection 4, and the error shows in
    // Print.
    ASSERT_TRUE(job.model.SetTiling(Dimension(Dots(12), Dots(1300)), Dots(0), 4, false));
    EXPECT_EQ(job.Print(), -1);
    EXPECT_EQ(Texts(job.errs), "Bad tile selection|");
}

TEST(VeltoEGStream, APerTileFileNameTakesOnlyItsFirstIndex) {
    tess_test::TempDir dir;
    RasterFile raster;
    raster.planes = {RandomPlane(30, 20, 9)};
    ASSERT_TRUE(WriteRasterFile(dir.file("in.qpm"), raster));
    struct Case {
        std::string printer;
        std::vector<std::string> files;
    };
    // The first %d becomes the tile index, counted from 0. A later %d and other percent signs stay
    // as they are, so the name must not be used as a printf format. Without a %d all tiles go into
    // one file.
    const Case cases[] = {
        {dir.file("out/job%d.prn"), {"out/job0.prn", "out/job1.prn", "out/job2.prn"}},
        {dir.file("out/a%s%x%d_%d.prn"), {"out/a%s%x0_%d.prn", "out/a%s%x1_%d.prn", "out/a%s%x2_%d.prn"}},
        {dir.file("one%s.prn"), {"one%s.prn"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        VeltoEG model;
        ErrStack errs;
        model.SetErrStack(&errs);
        model.SetPrinterLock(RecordingModel<VeltoEG>::AnyLock());
        ASSERT_TRUE(model.OpenInput(dir.file("in.qpm").c_str()));
        const int id = 2, order = 1, passes = 1;
        const char* handling = "spot";
        ASSERT_TRUE(model.SetCassettes(1, &id, &handling, &order, &passes, false));
        ASSERT_TRUE(model.SetTiling(Dimension(Dots(12), Dots(20)), Dots(0), 0, false));
        ASSERT_TRUE(model.SetPrinter(c.printer.c_str(), "file"));
        ASSERT_EQ(model.Print(), 0) << Texts(errs);
        model.Reset();
        for (const std::string& file : c.files) {
            const std::string bytes = ReadFile(dir.file(file));
            ASSERT_FALSE(bytes.empty()) << file;
            ExpectValidPrintFile(bytes);
            EXPECT_EQ(DecodeStream(bytes).tiles.size(), c.files.size() == 1 ? 3u : 1u) << file;
        }
        EXPECT_EQ(std::filesystem::exists(c.printer), c.files.size() == 1) << "no file under the template's name";
    }
}

TEST(VeltoEGStream, FailedWritesAndEndsFailThePrint) {
    // A band takes 64 x 160 = 10240 bytes of raw columns, which puts byte 20000 in the second of
    // the three bands.
    const Plane plane = RandomPlane(64, 3000, 21);
    {
        Job<VeltoEG> job({plane}, {{4, "process", 1, 1}});
        job.model.recorder->failAfter = 20000;  // inside the second band
        EXPECT_EQ(job.Print(), -1);
    }
    {
        Job<VeltoEG1> job({plane}, {{4, "process", 1, 1}});
        job.model.recorder->failEndDocument = true;
        EXPECT_EQ(job.Print(), -1);
    }
    {
        Job<VeltoEG> job({plane}, {{4, "process", 1, 1}});
        job.model.recorder->failAfter = 10;  // the first band's select and header
        EXPECT_EQ(job.Print(), -1);
    }
}

// A progress channel without a window: rows go nowhere, the status is the test's.
struct SilentProgress : PIProgress {
    HWND GetWindow() override { return nullptr; }
};

TEST(VeltoEGStream, ACancelledJobSendsNothingAndFails) {
    Job<VeltoEG> job({RandomPlane(16, 10, 1)}, {{4, "process", 1, 1}});
    SilentProgress progress;
    PIProgressRow row;
    job.model.SetProgress(&progress, &row);
    progress.SetStatus(PIProgress::kCancel);
    EXPECT_EQ(job.Print(), -1);
    EXPECT_EQ(job.Written(), "");
    EXPECT_TRUE(job.model.recorder->documents.empty());
}

TEST(VeltoEGStream, JobsWithoutCassettesSendOnlyTheirDocuments) {
    // An id of -1 leaves no cassette to print with. That is no error: Print succeeds, and one
    // document is begun and ended without a byte in it.
    Job<VeltoEG> job({RandomPlane(16, 10, 1)}, {{-1, "process", 1, 1}});
    ASSERT_EQ(job.Print(), 0) << Texts(job.errs);
    EXPECT_EQ(job.Written(), "");
    EXPECT_EQ(job.model.recorder->documents.size(), 1u);
    EXPECT_EQ(job.model.recorder->ends, 1);
}

TEST(VeltoEGStream, SetUpsThePrinterCannotTakeAreRefusedWithAMessage) {
    std::vector<Plane> planes(8, RandomPlane(16, 8, 1));
    struct Case {
        std::vector<ChannelSetup> channels;
        int inks;
        const char* message;
    };
    std::vector<ChannelSetup> eight;
    // Only the first channel has two passes, but that doubles the entries of all eight: 8 x 2 =
    // 16, one more than the table holds.
    for (int i = 0; i < 8; ++i) eight.push_back({i + 1, "process", i + 1, i == 0 ? 2 : 1});
    const Case cases[] = {
        {eight, 8, "The job needs 16 cassette entries; the printer takes at most 15"},
        {{{1, "process", 1, 3}}, 1, "Channel 1 has 3 passes; the printer makes 1 or 2"},
        {{{1, "process", 1, 1}, {2, "spot", 2, 1}}, 1, "Channel 2 has no ink plane in the input file (it has 1)"},
    };
    for (const Case& c : cases) {
        Job<VeltoEG> job(std::vector<Plane>(planes.begin(), planes.begin() + c.inks), c.channels);
        EXPECT_EQ(job.Print(), -1);
        EXPECT_EQ(Texts(job.errs), std::string(c.message) + "|");
        EXPECT_EQ(job.Written(), "");
    }
}

TEST(VeltoEGCassettes, OrdersAndCountsThatWouldBreakTheSequenceAreRefused) {
    VeltoEG model;
    const char* handling[16];
    int ids[16], orders[16], passes[16];
    for (int i = 0; i < 16; ++i) handling[i] = "process", ids[i] = i + 1, orders[i] = i + 1, passes[i] = 1;
    EXPECT_FALSE(model.SetCassettes(16, ids, handling, orders, passes, false));
    EXPECT_TRUE(model.SetCassettes(15, ids, handling, orders, passes, false));
    // An order of 0, an order of 16, and the order 2 given twice.
    int bad[3][3] = {{1, 0, 2}, {1, 16, 2}, {1, 2, 2}};
    for (auto& order : bad) EXPECT_FALSE(model.SetCassettes(3, ids, handling, order, passes, false));
    // A channel without an order is allowed, as the other two still count 1, 2.
    int none[3] = {1, -1, 2};
    EXPECT_TRUE(model.SetCassettes(3, ids, handling, none, passes, false));
    int high[3] = {1, 240, 2};
    EXPECT_FALSE(model.SetCassettes(3, high, handling, none, passes, false));
}

}  // namespace
