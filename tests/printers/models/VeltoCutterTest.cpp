// The cutter's commands from path text, alone and as the second document of a cutting model's tile.
#include "core/base/ErrStack.h"
#include "printers/models/VeltoCutter.h"
#include "printers/models/VeltoEG.h"
#include "tests/printers/models/RasterFixture.h"
#include "tests/printers/models/RecordingPrinter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using printers_test::Plane;
using printers_test::RasterFile;
using printers_test::RecordingModel;
using printers_test::RecordingPrinter;

const char kSquare[] = "0 0 1000 2000\r\nContour sc\r\n100 100 m\r\n200 100 l\r\n200 200 l\r\nh\r\n";

struct Cutter {
    Cutter() {
        printer->Open(RecordingModel<VeltoEG>::AnyLock());
        cutter.SetTile(0, 0, 1000, 2000, false, false);
    }
    // The whole document of one tile, or "" when the path failed.
    std::string Run(const char* text) {
        if (!cutter.InputPath(text, text ? std::strlen(text) : 0)) {
            cutter.EndPath();
            return "";
        }
        EXPECT_TRUE(cutter.Flush(true));
        EXPECT_TRUE(cutter.EndPath());
        return printer->written;
    }
    boost::shared_ptr<RecordingPrinter> printer = boost::make_shared<RecordingPrinter>();
    ErrStack errs;
    VeltoCutter cutter{printer, &errs};
};

TEST(VeltoCutter, TheSquareOfAForwardTileIsExact) {
    Cutter c;
    EXPECT_EQ(c.Run(kSquare),
              ";: EC1 A U W 0,0,3281,6562,0,0,3281,6562 U 2953,6234 D 2625,6234 2625,5906 2953,6234 U e");
    EXPECT_TRUE(c.errs.IsEmpty());
}

// The path as the raster sink stores it: LF line ends, fixed-point numbers, a stroke.
TEST(VeltoCutter, ReadsThePathTextOfTheRipAndSendsItInPieces) {
    Cutter c;
    std::string text = "0.000000 0.000000 1000.000000 2000.000000\nContour sc\n";
    for (int i = 0; i < 6; ++i)
        text += std::to_string(100 + i * 10) + ".0000 100.0000 m\n" + std::to_string(100 + i * 10) +
                ".0000 200.0000 l\ns\n";
    const std::string out = c.Run(text.c_str());
    ASSERT_NE(out, "") << c.errs.Format("|");
    EXPECT_EQ(out.rfind(";: EC1 A U W 0,0,3281,6562,0,0,3281,6562 U 2953,6234 D 2953,5906 U 2920,6234 D", 0), 0u)
        << out;
    ASSERT_GE(c.printer->writes.size(), 3u);
    for (size_t i = 0; i + 1 < c.printer->writes.size(); ++i) EXPECT_GE(c.printer->writes[i], 25) << i;
    EXPECT_EQ(out.substr(out.size() - 4), " U e");
}

TEST(VeltoCutter, PlacesTheOriginByTileAndDirection) {
    struct Case {
        int x, y, w, h;
        bool reverse;
        const char* text;
        const char* points;
    };
    const Case cases[] = {
        // Forward, second row of tiles: mirrored across, measured from the tile's top.
        {0, 1000, 1000, 1000, false, "0 0 1000 2000\n300 700 m\n", "U 2297,984 "},
        // Reversed, one row: from the tile's left edge and the path's bottom.
        {500, 0, 500, 2000, true, "0 0 1000 2000\n600 300 m\n", "U 328,984 "},
        // Reversed in the first of two rows: from the tile's own bottom edge.
        {500, 0, 500, 1000, true, "0 0 1000 2000\n600 1300 m\n", "U 328,984 "},
        // Reversed in the second row, whose bottom is the path's bottom.
        {500, 1000, 500, 1000, true, "0 0 1000 2000\n600 300 m\n", "U 328,984 "},
    };
    for (const Case& k : cases) {
        Cutter c;
        c.cutter.SetTile(k.x, k.y, k.w, k.h, false, k.reverse);
        const std::string out = c.Run(k.text);
        EXPECT_NE(out.find(std::string(" ") + k.points + "U e"), std::string::npos) << k.text << out;
    }
}

TEST(VeltoCutter, AnOffsetShiftsWindowAndPoints) {
    Cutter c;
    c.cutter.SetOffset(Ostrel::Quantity(1, Ostrel::Unit_Inch, Ostrel::Unit_None));
    EXPECT_EQ(c.Run("0 0 1000 2000\n100 100 m\n"), ";: EC1 A U W 1000,0,4281,6562,1000,0,4281,6562 U 3953,6234 U e");
}

TEST(VeltoCutter, SendsTrimweaveSecondBehindItsPenCommand) {
    Cutter c;
    const std::string out =
        c.Run("0 0 1000 2000\nTrimweave sc\n100 100 m 200 100 l s\n(Contour) sc\n100 200 m 200 200 l s\n");
    EXPECT_EQ(out, ";: EC1 A U W 0,0,3281,6562,0,0,3281,6562 U 2953,5906 D 2625,5906 P6 U 2953,6234 D 2625,6234 U e");
}

TEST(VeltoCutter, BadPathTextFailsWithItsMessage) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"5 0 1000 2000\n100 100 m\n", "[VeltoCutter::InputPSPath] origin must be (0, 0)"},
        {"0 0 1000\n", "[VeltoCutter::InputPSPath] the path does not start with four numbers"},
        {"0 0\n", "[VeltoCutter::InputPSPath] the path does not start with four numbers"},
        {"0 0 1000 2000\nSpot sc\n100 100 m\n", "[VeltoCutter::InputPath] bad color name"},
        {"0 0 1000 2000\n100 100 m 1 2 3 4 5 6 c\n", "[VeltoCutter::InputPSPath] Bad token \"c\""},
        {"0 0 1000 2000\nl\n", "[VeltoCutter::InputPSPath] missing arguments for path construction"},
        // A colour line must end within the text, and a name in brackets hold more than them.
        {"0 0 1000 2000\nContour sc", "[VeltoCutter::InputPSPath] Bad token \"C\""},
        {"0 0 1000 2000\n( sc\n", "[VeltoCutter::InputPSPath] Bad token \"(\""},
        // Numbers the cutter's 32-bit numbers cannot hold, in the height or a point, even where
        // the path's own numbers are small.
        {"0 0 1000 99999999999999999999\n100 100 m\n",
         "[VeltoCutter::InputPSPath] path height outside the cutter's range"},
        {"0 0 1000 2000\n99999999999999999999 100 m\n", "[VeltoCutter::InputPSPath] point outside the cutter's range"},
        {"0 0 1000 2000\n10 10 m 700000000 100 l\n", "[VeltoCutter::InputPSPath] point outside the cutter's range"},
    };
    for (const auto& k : cases) {
        Cutter c;
        EXPECT_EQ(c.Run(k.text), "") << k.text;
        EXPECT_EQ(c.errs.Format("|"), std::string(k.message) + "|") << k.text;
        EXPECT_EQ(c.cutter.GetState(), VeltoCutter::kIdle);
        EXPECT_EQ(c.printer->written.find("-2"), std::string::npos) << "no wrapped number is sent: " << k.text;
    }
}

// A cutting model: the cut document follows each tile's raster document.
struct CutJob {
    explicit CutJob(const char* cutPath, int width = 16, int height = 10) {
        RasterFile raster;
        raster.planes = {printers_test::RandomPlane(width, height, 3)};
        raster.inkNames = {"Ink"};
        raster.cutPath = cutPath;
        path = dir.file("job.qpm");
        EXPECT_TRUE(WriteRasterFile(path, raster));
        model.SetErrStack(&errs);
        EXPECT_TRUE(model.OpenInput(path.c_str()));
        const int id = 5, order = 1, passes = 1;
        const char* handling = "process";
        EXPECT_TRUE(model.SetCassettes(1, &id, &handling, &order, &passes, false));
        model.SetPrinter("recorder", "ethernet");
        model.SetCompression(false);
        model.SetDocumentName("doc");
    }
    ~CutJob() { model.SetErrStack(nullptr); }
    RecordingPrinter& Printer() { return *model.recorder; }

    tess_test::TempDir dir;
    std::string path;
    ErrStack errs;
    RecordingModel<VeltoEG1> model;
};

TEST(VeltoCutterModel, SendsTheCutDocumentAfterTheTileWithTheEndText) {
    CutJob job("Cut path (ASCII)\n0 0 16 10\nContour sc\n2 2 m 8 2 l 8 8 l h\n");
    ASSERT_TRUE(job.model.SetCopies(3));
    ASSERT_EQ(job.model.Print(), 0) << job.errs.Format("|");
    const std::string& out = job.Printer().written;
    EXPECT_EQ(job.Printer().documents, (std::vector<std::string>{"doc|@auto", "doc|Cut path"}));
    const size_t cut = out.find(";: EC1 A U W 0,0,52,33,0,0,52,33 U 46,26 D 26,26 26,7 46,26 U e");
    ASSERT_NE(cut, std::string::npos) << out;
    // The raster document ends with ESC ':' alone; the end text closes the cut document.
    EXPECT_EQ(out.substr(cut - 2, 2), "\x1B:");
    const std::string end = "U e\x1B;@:\nRECUT = 2.\nEND.";
    EXPECT_EQ(out.substr(out.size() - end.size()), end);
}

TEST(VeltoCutterModel, TheWeedBoxAloneGetsItsOwnDocument) {
    CutJob job(nullptr);
    const Ostrel::UnitPair mm(Ostrel::Unit_Millimeter, Ostrel::Unit_None);
    ASSERT_TRUE(job.model.SetTiling(Ostrel::Dimension(100, 100, mm), Ostrel::Quantity(0, mm), 0, true));
    ASSERT_EQ(job.model.Print(), 0) << job.errs.Format("|");
    const std::string& out = job.Printer().written;
    EXPECT_EQ(out.substr(out.find(";:")),
              ";: EC1 A U W 0,0,52,33,0,0,52,33 0,0 D 52,0 52,33 0,33 0,0U U e\x1B;@: END.");
}

// A job set up with a cut line whose page drew no contour keeps the sink's placeholder: the
// cutting model refuses it before sending anything rather than print a job it cannot cut.
TEST(VeltoCutterModel, ThePlaceholderOfAMissingCutFailsThePrint) {
    CutJob job("(this space intentionally left blank)");
    EXPECT_EQ(job.model.Print(), -2);
    EXPECT_EQ(job.errs.Format("|"), "Error getting cut path|");
    EXPECT_EQ(job.Printer().written, "");
}

TEST(VeltoCutterModel, AFailedCutFailsTheTile) {
    {
        CutJob job("Cut path (ASCII)\n1 0 16 10\n2 2 m\n");
        EXPECT_EQ(job.model.Print(), -1);
        EXPECT_EQ(job.errs.Format("|"), "[VeltoCutter::InputPSPath] origin must be (0, 0)|Error sending path|");
    }
    // The connection takes the raster document but not the whole cut document.
    // The end text, then the last of the commands.
    for (int lost : {1, 10}) {
        CutJob job("Cut path (ASCII)\n0 0 16 10\nContour sc\n2 2 m 8 2 l 8 8 l h\n");
        ASSERT_EQ(job.model.Print(), 0);
        const int whole = int(job.Printer().written.size());
        CutJob failing("Cut path (ASCII)\n0 0 16 10\nContour sc\n2 2 m 8 2 l 8 8 l h\n");
        failing.Printer().failAfter = whole - lost;
        EXPECT_EQ(failing.model.Print(), -1) << lost;
        EXPECT_EQ(failing.errs.Format("|").find("Error sending path") != std::string::npos, lost == 10);
        EXPECT_FALSE(failing.Printer().IsOpen());
    }
}

}  // namespace
