// The printer models' limits, media and job set-up.
#include "core/base/ErrStack.h"
#include "core/options/QBXOptsDb.h"
#include "platform/win32/win32_registry.h"
#include "printers/connections/CassetteTable.h"
#include "printers/connections/PrinterStatusChecked.h"
#include "printers/models/ComputeTiling.h"
#include "printers/models/SpotCassetteTable.h"
#include "printers/models/VeltoEG.h"
#include "tests/printers/models/RasterFixture.h"
#include "tests/printers/models/RecordingPrinter.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <memory>

namespace {

using Ostrel::Dimension;
using Ostrel::Quantity;
using printers_test::Plane;
using printers_test::RasterFile;
using printers_test::WriteRasterFile;

const Ostrel::UnitPair kMm(Ostrel::Unit_Millimeter, Ostrel::Unit_None);
const Ostrel::UnitPair kIn(Ostrel::Unit_Inch, Ostrel::Unit_None);

Quantity Mm(double v) { return Quantity(v, kMm); }
Quantity Dots(double dots) { return Mm(dots / 12.0); }
Quantity PerMm(double v) { return Quantity(v, Ostrel::UnitsDotsPerMillimetre()); }
Dimension DotsSize(double w, double h) { return Dimension(Dots(w), Dots(h)); }

std::string Texts(const ErrStack& errs) { return errs.Format("|"); }

struct ModelCase {
    const char* label;
    // The models are different classes, so each row carries a function that makes one and hands it
    // back as the base class.
    std::function<std::unique_ptr<VeltoEG>()> make;
    const char* name;
    double maxWidth, maxLength;
    std::vector<std::pair<int, double>> media;  // name id, width
    // An index into media, not a name id. In each row it points at the widest medium.
    int defaultMedia;
    int jobNameLength;
    bool cuts;
};

template <class T>
std::function<std::unique_ptr<VeltoEG>()> Maker() {
    return [] { return std::make_unique<T>(); };
}

const ModelCase kModels[] = {
    {"eg0", Maker<VeltoEG>(), "Velto EG3", 1270, 5461, {{181, 1270}}, 0, 8, false},
    {"eg1", Maker<VeltoEG1>(), "EG1", 910, 50000, {{881, 910}}, 0, 16, true},
    {"eg2", Maker<VeltoEG2>(), "EG2", 1275, 50000, {{882, 525}, {883, 672}, {884, 910}, {885, 1275}}, 3, 16, true},
    {"eg2sx", Maker<VeltoEG2SX>(), "EG2sx", 672, 50000, {{886, 525}, {887, 672}}, 1, 16, true},
    {"eg3",
     Maker<VeltoEG3>(),
     "EG3",
     1275,
     50000,
     {{896, 420}, {892, 525}, {893, 672}, {894, 910}, {897, 1123}, {895, 1275}},
     5,
     16,
     true},
    {"eg3sx", Maker<VeltoEG3sx>(), "EG3", 672, 50000, {{900, 420}, {898, 525}, {899, 672}}, 2, 16, true},
};

TEST(VeltoEGModels, EachModelHasItsLimitsMediaAndAbilities) {
    for (const ModelCase& c : kModels) {
        SCOPED_TRACE(c.label);
        auto model = c.make();
        EXPECT_EQ(model->GetName(), c.name);
        EXPECT_DOUBLE_EQ(model->GetMaxPrintWidth().ValueIn(kMm), c.maxWidth);
        EXPECT_DOUBLE_EQ(model->GetMaxPrintLength().ValueIn(kMm), c.maxLength);
        // This reference is used again after the second build below, where the current medium is
        // compared by address with an element of it. A rebuild must therefore leave the existing
        // entries in place.
        const std::vector<MediaEntry>& media = model->GetMediaList();
        ASSERT_EQ(media.size(), c.media.size());
        for (size_t i = 0; i < media.size(); ++i) {
            EXPECT_EQ(media[i].nameId, c.media[i].first);
            EXPECT_DOUBLE_EQ(media[i].size.WidthIn(kMm), c.media[i].second);
            EXPECT_DOUBLE_EQ(media[i].size.HeightIn(kMm), 50000);
            EXPECT_TRUE(media[i].standard);
        }
        model->BuildMediaList();  // a second build repeats nothing
        EXPECT_EQ(model->GetMediaList().size(), c.media.size());
        EXPECT_EQ(&model->GetCurrentMedia(), &media[size_t(c.defaultMedia)]);
        // A tile can be no wider than the narrower of printer and medium. Its length is bounded by
        // the printer here, as every medium is 50000 mm long.
        EXPECT_EQ(model->GetMaxTileWidth(), Mm(std::min(c.maxWidth, c.media[size_t(c.defaultMedia)].second)));
        EXPECT_EQ(model->GetMaxTileHeight(), Mm(c.maxLength));

        EXPECT_TRUE(model->SetJobName(std::string(size_t(c.jobNameLength), 'J').c_str()));
        EXPECT_FALSE(model->SetJobName(std::string(size_t(c.jobNameLength + 1), 'J').c_str()));
        EXPECT_FALSE(model->SetJobName(""));
        EXPECT_EQ(model->GetMaxJobNameLength(), c.jobNameLength);
        EXPECT_EQ(model->SupportsCutPath(), c.cuts);
        EXPECT_EQ(model->SupportsDoubleResolution(), c.cuts);
        EXPECT_EQ(model->GetMaxCassetteId(), 239);

        // The order of these calls matters. A refused 24 must leave the 12 set just before it, and
        // the value that remains decides the width in dots further down.
        EXPECT_TRUE(model->SetXResolution(PerMm(12)));
        EXPECT_EQ(model->SetXResolution(PerMm(24)), c.cuts);
        EXPECT_EQ(model->GetXResolution(), PerMm(c.cuts ? 24 : 12));
        EXPECT_FALSE(model->SetXResolution(PerMm(18)));
        EXPECT_FALSE(model->SetYResolution(PerMm(24)));
        // The width follows the X resolution, so EG1 has 910 x 24 = 21840 dots and the base model
        // 1270 x 12 = 15240. The length stays at 12 dots per millimetre because 24 is refused for
        // Y: 5461 mm are 65532 dots.
        EXPECT_EQ(model->GetMaxWidthDots(), int(c.maxWidth * (c.cuts ? 24 : 12) + 0.5));
        EXPECT_EQ(model->GetMaxLengthDots(), int(c.maxLength * 12));

        MediaEntry custom(-1, Dimension(300, 400, kMm), false);
        EXPECT_TRUE(model->SetMedia(&custom));
        EXPECT_EQ(model->GetMaxTileWidth(), Mm(300));
        // A null medium goes back to the default, and to that very entry, not to a copy of it.
        EXPECT_TRUE(model->SetMedia(nullptr));
        EXPECT_EQ(&model->GetCurrentMedia(), &model->GetDefaultMedia());
    }
}

TEST(VeltoEGSetup, CopiesAndProcessOrders) {
    VeltoEG model;
    for (auto [copies, ok] : {std::pair{0, false}, {1, true}, {255, true}, {256, false}})
        EXPECT_EQ(model.SetCopies(copies), ok) << copies;
    // The order is yellow, magenta, cyan, black, found without regard to case. Another name, or
    // null, gives -1, the same value that leaves a channel out in SetCassettes.
    EXPECT_EQ(model.GetProcessPrintOrder("CYAN"), 3);
    EXPECT_EQ(model.GetProcessPrintOrder("magenta"), 2);
    EXPECT_EQ(model.GetProcessPrintOrder("Yellow"), 1);
    EXPECT_EQ(model.GetProcessPrintOrder("black"), 4);
    EXPECT_EQ(model.GetProcessPrintOrder("Orange"), -1);
    EXPECT_EQ(model.GetProcessPrintOrder(nullptr), -1);
    const int ids[] = {1, 2};
    const int passes[] = {1, 1};
    EXPECT_TRUE(model.SetMaskInkIds(2, ids, passes));
    // The arrays hold two elements while the count says eight, so the count must be refused before
    // the elements are read.
    EXPECT_FALSE(model.SetMaskInkIds(8, ids, passes));
    const int bad[] = {1, 240};
    EXPECT_FALSE(model.SetMaskInkIds(2, bad, passes));
}

struct TilingCase {
    double tileW, tileH, overlap;  // dots
    int width, height;
    int across, down;
    // The tile size after it has been cut down to the raster, where the raster is smaller.
    double actualW, actualH;  // dots
};

TEST(ComputeTiling, CountsTilesPerDirection) {
    // Each tile after the first adds its size less the overlap, so the count works out as (raster
    // - overlap) / (tile - overlap), rounded up. The first case has (10000 - 100) / (4000 - 100) =
    // 2.54, so 3 across; its 3000 rows fit in one tile, which shrinks to 3000. A width of 8001 is
    // one dot more than two tiles and needs a third. An overlap as large as the tile leaves no
    // advance and gives 0 by 0, with the tile size unchanged.
    const TilingCase cases[] = {
        {4000, 4000, 100, 10000, 3000, 3, 1, 4000, 3000},
        {4000, 4000, 0, 8000, 100, 2, 1, 4000, 100},
        {4000, 4000, 0, 8001, 100, 3, 1, 4000, 100},
        {4000, 4000, 0, 3000, 12000, 1, 3, 3000, 4000},
        // A tile wider than the raster is one tile across, however large the overlap.
        {9000, 9000, 8000, 100, 20000, 1, 12, 100, 9000},
        {5000, 5000, 4900, 3000, 5100, 1, 2, 3000, 5000},
        {4000, 4000, 4000, 10000, 10000, 0, 0, 4000, 4000},
        {4000, 4000, 5000, 10000, 10000, 0, 0, 4000, 4000},
    };
    for (const TilingCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.tileW << "x" << c.tileH << " ov " << c.overlap << " on " << c.width << "x" << c.height);
        Dimension actual;
        int across = -1, down = -1;
        ComputeTiling(DotsSize(c.tileW, c.tileH), Dots(c.overlap), GetDefaultPrinterResolution(), c.width, c.height,
                      actual, across, down);
        EXPECT_EQ(across, c.across);
        EXPECT_EQ(down, c.down);
        EXPECT_EQ(ToDots(actual.GetWidth(), PerMm(12)), c.actualW);
        EXPECT_EQ(ToDots(actual.GetHeight(), PerMm(12)), c.actualH);
    }
    VeltoEG model;
    Dimension actual;
    int across = 0, down = 0;
    model.ComputeTiling(DotsSize(4000, 4000), Dots(100), 10000, 3000, actual, across, down);
    EXPECT_EQ(across, 3);
}

TEST(VeltoEGSetup, TilingLimits) {
    VeltoEG model;  // 1270 mm = 15240 dots across
    EXPECT_TRUE(model.SetTiling(DotsSize(4000, 4000), Dots(100), 0, false));
    EXPECT_FALSE(model.SetTiling(DotsSize(4000, 4000), Dots(4000), 0, false)) << "overlap as wide as the tile";
    EXPECT_FALSE(model.SetTiling(DotsSize(15241, 4000), Dots(0), 0, false)) << "wider than the printer";
    EXPECT_TRUE(model.SetTiling(DotsSize(15240, 4000), Dots(0), 0, false));
    EXPECT_FALSE(model.SetTiling(DotsSize(0.4, 4000), Dots(0), 0, false)) << "under one dot";
    EXPECT_FALSE(model.SetTiling(DotsSize(4000, 4000), Dots(0), -1, false)) << "negative selection";
    EXPECT_TRUE(model.SetTiling(DotsSize(4000, 4000), Dots(0), 2, true));
}

TEST(VeltoEGSetup, GapsAndOffsetsAtTheirBoundaries) {
    VeltoEG model;
    ErrStack errs;
    model.SetErrStack(&errs);
    // 48000 dots are 4000 mm, the greatest gap. One dot more is 4000.08 mm, which the message
    // rounds to 4000.1.
    EXPECT_TRUE(model.SetTileGap(Dots(48000)));
    EXPECT_TRUE(model.SetJobGap(Dots(48000)));
    EXPECT_TRUE(errs.IsEmpty());
    EXPECT_FALSE(model.SetTileGap(Dots(48001)));
    EXPECT_FALSE(model.SetJobGap(Dots(48001)));
    EXPECT_FALSE(model.SetTileGap(Mm(-1)));
    ASSERT_EQ(errs.GetCount(), 3);
    EXPECT_STREQ(errs.GetEntry(0).GetText(), "157.48 in (4000.1 mm) is an invalid inter-tile gap");
    EXPECT_STREQ(errs.GetEntry(1).GetText(), "157.48 in (4000.1 mm) is an invalid inter-job gap");
    EXPECT_STREQ(errs.GetEntry(2).GetText(), "-.04 in (-1 mm) is an invalid inter-tile gap");
    errs.Clear();

    // 50 in and 1270 mm are the same length, the full width of the printer, so the limit holds
    // whichever unit the caller uses.
    EXPECT_TRUE(model.SetHorizontalOffset(Quantity(50.0, kIn)));
    EXPECT_TRUE(model.SetHorizontalOffset(Mm(1270)));
    EXPECT_FALSE(model.SetHorizontalOffset(Mm(1271)));
    EXPECT_FALSE(model.SetHorizontalOffset(Quantity(-0.5, kIn)));
    ASSERT_EQ(errs.GetCount(), 2);
    EXPECT_STREQ(errs.GetEntry(0).GetText(), "50.04 in (1271 mm) is an invalid offset");
    EXPECT_STREQ(errs.GetEntry(1).GetText(), "-.5 in (-12.7 mm) is an invalid offset");
    errs.Clear();

    // With a raster open, the raster must fit beside the offset.
    tess_test::TempDir dir;
    RasterFile raster;
    raster.planes.emplace_back(10000, 8);  // 833.3 mm
    ASSERT_TRUE(WriteRasterFile(dir.file("wide.qpm"), raster));
    ASSERT_TRUE(model.OpenInput(dir.file("wide.qpm").c_str()));
    // The printer is 1270 mm wide and the raster 833.3 mm, which leaves 436.7 mm: 436 fits and 437
    // does not.
    EXPECT_TRUE(model.SetHorizontalOffset(Mm(436)));
    EXPECT_FALSE(model.SetHorizontalOffset(Mm(437)));
    // errs was declared after the model and is destroyed first, so the model must let go of it
    // here.
    model.SetErrStack(nullptr);
}

TEST(VeltoEGInput, RastersPrintFilesAndRefusals) {
    tess_test::TempDir dir;
    VeltoEG model;
    ErrStack errs;
    model.SetErrStack(&errs);

    RasterFile shaped;
    shaped.planes = {Plane(16, 4), Plane(16, 4), Plane(16, 4)};
    // The plane named "Shape mask" is not counted as an ink, so three planes give two inks, and
    // its presence lets the cutout be turned on.
    shaped.inkNames = {"Cyan", "Orange", "Shape mask"};
    ASSERT_TRUE(WriteRasterFile(dir.file("shaped.qpm"), shaped));
    ASSERT_TRUE(model.OpenInput(dir.file("shaped.qpm").c_str()));
    EXPECT_EQ(model.GetInkCount(), 2);
    EXPECT_FALSE(model.IsPrintFile());
    EXPECT_TRUE(model.SetMaskCutout(true));

    RasterFile plain;
    plain.planes = {Plane(16, 4), Plane(16, 4)};
    // The name has to match as a whole: "Shape mask x" is an ordinary ink, and without a mask the
    // cutout can only be turned off. That refusal adds no message.
    plain.inkNames = {"Cyan", "Shape mask x"};
    ASSERT_TRUE(WriteRasterFile(dir.file("plain.qpm"), plain));
    model.Reset();
    model.SetErrStack(&errs);
    ASSERT_TRUE(model.OpenInput(dir.file("plain.qpm").c_str()));
    EXPECT_EQ(model.GetInkCount(), 2);
    EXPECT_FALSE(model.SetMaskCutout(true));
    EXPECT_TRUE(model.SetMaskCutout(false));
    EXPECT_TRUE(errs.IsEmpty()) << Texts(errs);

    RasterFile deep;
    deep.planes = {Plane(16, 4)};
    deep.bitsPerSample = 8;
    ASSERT_TRUE(WriteRasterFile(dir.file("deep.tif"), deep));
    EXPECT_FALSE(model.OpenInput(dir.file("deep.tif").c_str()));
    EXPECT_EQ(Texts(errs), "Must be a 1-bit TIFF file|");
    errs.Clear();

    // Not a TIFF: a print file passes the validator and is never printed.
    const std::string prn = dir.file("job.prn");
    // The lengths are given because the bytes include zeros, which would end a plain literal. The
    // literals are split after the escape byte since F and 0 are hex digits and would be read as
    // part of it. The ofstream is a temporary, so the file is closed before OpenInput reads it.
    std::ofstream(prn, std::ios::binary) << "\x1B"
                                            "F"
                                         << std::string("\x00\x10\x00\x20\x01\x02\x03", 7) << std::string(8, 'N')
                                         << std::string(
                                                "\x1B"
                                                "0\x00\x00\x00\x10",
                                                6)
                                         << std::string(100, '\x55');
    printers_test::RecordingModel<VeltoEG> printing;
    ASSERT_TRUE(printing.OpenInput(prn.c_str()));
    EXPECT_TRUE(printing.IsPrintFile());
    printing.SetPrinter("any", "file");
    EXPECT_EQ(printing.Print(), -1);
    EXPECT_TRUE(printing.recorder->written.empty());

    std::ofstream(dir.file("words.txt")) << std::string(40, 'w');
    EXPECT_FALSE(model.OpenInput(dir.file("words.txt").c_str()));
    EXPECT_TRUE(errs.IsEmpty()) << "a rejected file is rejected silently: " << Texts(errs);
    EXPECT_FALSE(model.OpenInput(dir.file("missing.qpm").c_str()));
    EXPECT_EQ(Texts(errs), "Problem opening input file '" + dir.file("missing.qpm") + "': No such file or directory|");
    // A named pipe nobody writes is refused at once, as neither a raster file nor a print file.
    errs.Clear();
    // Opening a pipe for reading waits for a writer by default, so a model that simply opened its
    // input would hang here.
    ASSERT_EQ(::mkfifo(dir.file("pipe.qpm").c_str(), 0600), 0);
    EXPECT_FALSE(model.OpenInput(dir.file("pipe.qpm").c_str()));
    EXPECT_EQ(Texts(errs), "Problem opening input file '" + dir.file("pipe.qpm") + "': not a regular file|");
    EXPECT_FALSE(model.OpenInput(nullptr));
    model.SetErrStack(nullptr);
}

TEST(SpotCassetteTable, AnOldRegistryCopyGainsTheNewRowsAndNamesIgnoreCase) {
    tess_test::TempDir dir;
    tess_test::ScopedRegistry registry(dir.file("registry.sqlite"));
    const std::string key = "Software\\Ostrel\\Tessaline\\Current_Version\\Main\\plugins\\process\\RIP\\print\\Spots";
    {
        QBXOptsDb old;
        ASSERT_EQ(old.Create(), 0);
        // The old copy gets the first rows of the table only, then a row of the user's own, and no
        // count of the rows it was made from.
        for (int i = 0; i < kSpotTableOldRowCount; ++i)
            old.SetString(CassetteTable[i].name, std::to_string(CassetteTable[i].cassetteId));
        old.SetString("Glintfoil", "10");
        ASSERT_EQ(qbxopt_ressave_under(old.GetDb(), HKEY_CURRENT_USER, key.c_str(), 0, 1), 0);
    }
    SetSpotCassetteRegistryPath(key);
    VeltoEG model;
    EXPECT_EQ(model.GetCassetteId("cyan"), 1);
    EXPECT_EQ(model.GetCassetteId("GLINTFOIL"), 10);
    EXPECT_EQ(model.GetCassetteId("fluorescent green"), 32) << "a row added since the copy was written";
    EXPECT_EQ(model.GetCassetteId("Unobtainium"), -1);
    EXPECT_EQ(model.GetCassetteId(nullptr), -1);
    {
        QBXOptsDb saved;
        ASSERT_EQ(saved.Create(), 0);
        ASSERT_EQ(qbxopt_resload_under(saved.GetDb(), HKEY_CURRENT_USER, key.c_str()), 0);
        // 36 rows of the built-in table, the user's Glintfoil and the row that holds the count.
        EXPECT_EQ(saved.GetCount(), 36 + 1 + 1);
        // The table is the user's own: nothing of it lands under the machine's root.
        QBXOptsDb machine;
        ASSERT_EQ(machine.Create(), 0);
        EXPECT_NE(qbxopt_resload(machine.GetDb(), key.c_str()), 0);
        EXPECT_STREQ(saved.GetString("_last_internal_color", ""), "36");
        EXPECT_STREQ(saved.GetString("Dark Red", ""), "23");
    }

    // A merge replaces names without regard to case; a reset drops what the user added.
    QBXOptsDb merge;
    ASSERT_EQ(merge.Create(), 0);
    merge.SetString("CYAN", "40");
    // With false the given rows are merged in, and "CYAN" must take the place of "Cyan", not stand
    // beside it. With true and no options, the built-in table comes back.
    ASSERT_TRUE(SyncSpotCassetteTable(merge.GetDb(), false));
    EXPECT_EQ(model.GetCassetteId("Cyan"), 40);
    ASSERT_TRUE(SyncSpotCassetteTable(nullptr, true));
    EXPECT_EQ(model.GetCassetteId("Cyan"), 1);
    EXPECT_EQ(model.GetCassetteId("Glintfoil"), -1);

    // A row count outside the table is taken to its end.
    for (auto [count, orange] : {std::pair{"99", -1}, {"-5", 8}}) {
        // The count tells how many table rows the copy already knew; the rows after it are added.
        // 99 is taken as the table's end, so nothing is added and Orange stays unknown. -5 is
        // taken as 0, so the missing rows are added and Orange gets 8.
        const std::string other = key + count;
        QBXOptsDb copy;
        ASSERT_EQ(copy.Create(), 0);
        copy.SetString("Cyan", "1");
        copy.SetString("_last_internal_color", count);
        ASSERT_EQ(qbxopt_ressave_under(copy.GetDb(), HKEY_CURRENT_USER, other.c_str(), 0, 1), 0);
        SetSpotCassetteRegistryPath(other);
        EXPECT_EQ(model.GetCassetteId("Orange"), orange) << count;
    }
    // The path is kept outside the model and outlasts this test, so it is taken off the test's
    // key.
    SetSpotCassetteRegistryPath("");
}

TEST(VeltoEGSetup, FillCassetteOptionsFromChannelNames) {
    // The spot table is shared state; starting from the built-in rows keeps what other tests added
    // out of the result.
    SyncSpotCassetteTable(nullptr, true);
    QBXOptsDb db;
    ASSERT_EQ(db.Create(), 0);
    db.SetString("names", "Cyan|Orange|Nothing");
    VeltoEG model;
    ASSERT_TRUE(model.FillCassetteOptions(db.GetDb(), "names", "ids", "order", "count"));
    // The three lists stay in step, one value for each name. Orange has a cassette but no process
    // order, Nothing has neither, and both still get a count of 1.
    EXPECT_STREQ(db.GetString("ids", ""), "1|8|-1");
    EXPECT_STREQ(db.GetString("order", ""), "3|-1|-1");
    EXPECT_STREQ(db.GetString("count", ""), "1|1|1");
    EXPECT_FALSE(model.FillCassetteOptions(db.GetDb(), "absent", "ids", "order", "count"));
}

}  // namespace

namespace {

TEST(PrinterStatusChecked, OnlyUSBPortsAndNetworkPrintersAreAsked) {
    PrinterStatus status;
    // The whole text must be a port number in range: "1x" is refused although it starts with a
    // digit, and so is an empty text.
    for (const char* port : {"4", "-1", "x", "", "1x"})
        EXPECT_EQ(GetPrinterStatusChecked(status, port, "usb", true), PrinterStatus::kInvalidPrinter) << port;
    // The type is compared with regard to case, so "USB" is not "usb". These types get a different
    // answer from that for a bad port.
    for (const char* type : {"port", "file", "USB", "Windows printer"})
        EXPECT_EQ(GetPrinterStatusChecked(status, "0", type, true), PrinterStatus::kNotImplemented) << type;
}

}  // namespace
