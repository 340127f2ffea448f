// The input fed to the library and the placement of its pages, on the fake library.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "jobs/rip/PSText.h"
#include "tests/jobs/TestPdf.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/jobs/rip/TestRIPPlugin.h"
#include "tests/tools/fakekelv/FakeKelvHost.h"

namespace {

using jobs_test::TestRIPPlugin;

// Takes the box's corner as it stands in the file and negates it, so that the corner moves to the
// origin: 10 20 becomes a translate by -10 -20.
std::string Prolog(double w, double h, double sx, double sy, double llx, double lly) {
    return FormatPS("<< /PageSize [%f %f] >> setpagedevice %f %f scale %f %f translate\n", w, h, sx, sy, -llx, -lly);
}

// The text expected after an input that gave no page. It takes showpage from systemdict, so a
// redefinition made by the file is passed over.
constexpr char kShowpage[] = "\nsystemdict /showpage get exec\n";

// Tests with several rounds call SetUp again themselves, after resetting the job, so it must work
// more than once on the same object.
class PluginRIPFeedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fake_kelv_host()->Reset();
        ASSERT_EQ(job.SetUpAsNew(), 0);
    }
    void TearDown() override { job.StopHere(); }

    // Writes the input, analyses it and starts the job; `pages` pages come out at the first input.
    void Start(const std::string& name, const std::string& bytes, int pages = 0) {
        input = temp.file(name);
        std::ofstream(input, std::ios::binary) << bytes;
        job.SetInputFile(input.c_str());
        job.AnalyseInput();
        // The pages are scripted before the job starts, so they are ready when the first input
        // arrives; with none, the fake reports no page and SendInput is expected to fail.
        for (int i = 0; i < pages; ++i) {
            FakeKelvPage page;
            page.name = temp.file("page" + std::to_string(i) + ".qpm");
            fake_kelv_host()->script.pages.push_back(page);
        }
        ASSERT_EQ(job.StartHere(), 0);
    }

    // Refers to the live record, so a text that must survive a Reset has to be copied.
    const std::string& Sent() const { return fake_kelv_host()->record.input; }

    // Declared before the job, so the program folder is set before the job is built and stays
    // until the job is destroyed.
    jobs_test::KelvFolder folder{FAKE_KELV};
    tess_test::TempDir temp;
    std::string input;
    TestRIPPlugin job;
};

// A PostScript file that draws no page gets the prolog, its bytes and the extra showpage, and
// fails when still no page comes out; an empty one is no PostScript file and sends nothing.
TEST_F(PluginRIPFeedTest, AnEmptyOrPagelessPostScriptFileFails) {
    for (const std::string header : {"", "%!PS-Adobe-3.0\n%%EndComments\n"}) {
        SCOPED_TRACE(header);
        // The job is stopped and reset before the fake's record is cleared, so nothing from the
        // last round counts in this one.
        job.StopHere();
        job.Reset();
        fake_kelv_host()->Reset();
        SetUp();
        Start("pageless.ps", header);
        EXPECT_EQ(job.SendInput(), -1);
        // With no bounding box the prolog falls back to US Letter, 612 x 792 points. The missing
        // page then adds the showpage text at the end.
        EXPECT_EQ(Sent(), header.empty() ? "" : Prolog(612, 792, 1, 1, 0, 0) + header + kShowpage);
    }
}

TEST_F(PluginRIPFeedTest, ADosEpsIsFedFromItsPostScriptSectionOnly) {
    const std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 20 110 220\n%%EndComments\n0 0 1 1 rectfill\n";
    // Lowest byte first, as the DOS EPS header stores its numbers: 30 becomes 1E 00 00 00.
    auto le32 = [](uint32_t v) {
        std::string b(4, '\0');
        for (int i = 0; i < 4; ++i) b[size_t(i)] = char((v >> (8 * i)) & 0xFF);
        return b;
    };
    const std::string tiff(64, 'T');
    // The header is 30 bytes: 4 of signature, six numbers of 4 bytes and 2 of checksum. The
    // numbers are offset and length pairs for the PostScript, the metafile (none here) and the
    // TIFF preview, so the PostScript starts at 30 and the preview right after it.
    std::string file = "\xC5\xD0\xD3\xC6" + le32(30) + le32(uint32_t(ps.size())) + le32(0) + le32(0) +
                       le32(uint32_t(30 + ps.size())) + le32(uint32_t(tiff.size())) + "\xFF\xFF";
    file += ps + tiff;
    Start("dos.eps", file, 1);
    EXPECT_EQ(job.SendInput(), 0);
    // Neither header nor preview is sent. The box 10 20 110 220 gives a 100 x 200 page moved by
    // -10 -20, and since a page came out, the text ends by closing the save.
    EXPECT_EQ(Sent(), "save mark\n" + Prolog(100, 200, 1, 1, 10, 20) + ps + "cleartomark restore\n");
}

TEST_F(PluginRIPFeedTest, AnEpsWithoutAPageGetsTheExtraShowpageAndFailsWithoutClosing) {
    const std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 50 60\n%%EndComments\n";
    Start("page.eps", eps);
    EXPECT_EQ(job.SendInput(), -1);
    // After the extra showpage still gives no page, the feed stops, so "cleartomark restore" is
    // missing here.
    EXPECT_EQ(Sent(), "save mark\n" + Prolog(50, 60, 1, 1, 0, 0) + eps + kShowpage);
}

TEST_F(PluginRIPFeedTest, AThreePagePdfIsFedPageByPageAndPopped) {
    std::vector<jobs_test::TestPdfPage> pages(3);
    // The middle page differs in size and origin, which shows that the values are taken page by
    // page: 310 - 10 by 420 - 20 is 300 x 400, moved by -10 -20.
    pages[1].extra = "/MediaBox [10 20 310 420]";
    Start("three.pdf", jobs_test::TestPdf(pages), 1);
    EXPECT_EQ(job.SendInput(), 0);
    // The library opens the PDF by its path, so the path goes in as an escaped PostScript string
    // and the file's bytes are not sent.
    std::string expected = "(%os%" + EscapePSString(input.c_str()) + ") () cvn PDFfile\n";
    for (int i = 0; i < 3; ++i) {
        const bool second = i == 1;
        // The zeros are written as -0.0 to match a negated corner of 0, whose sign may show in the
        // formatted text.
        expected += FormatPS(
            "userdict begin /xPDFsetpagesize { 6 dict begin /Width %f def /Height %f def PDFpagerotation neg "
            "/Rotation exch def Rotation 90 div 3 and dup 0 eq { Width Height PDFdosetpagesize } if dup 1 eq { "
            "Height Width PDFdosetpagesize Height 0 translate 90 rotate } if dup 2 eq { Width Height "
            "PDFdosetpagesize Width Height translate 180 rotate } if 3 eq {Height Width PDFdosetpagesize 0 Width "
            "translate -90 rotate } if %f %f translate end } binddef end\n",
            second ? 300.0 : 200.0, second ? 400.0 : 100.0, second ? -10.0 : -0.0, second ? -20.0 : -0.0);
        // Pages count from 1 in the PDF calls, hence i + 1 in both places.
        expected += FormatPS(
            "dup mark 1 index gsave dup %d xPDFsetpagesize %f %f scale dup mark exch %d PDFpage  cleartomark showpage "
            "grestore\n",
            i + 1, 1.0, 1.0, i + 1);
    }
    EXPECT_EQ(Sent(), expected + "pop\n");
    // Opened at its end, the stream's position is the file's size. Progress is counted in those
    // bytes and must reach the total, though the PDF is fed by page.
    EXPECT_EQ(job.GetRow(0).total, int(std::ifstream(input, std::ios::ate | std::ios::binary).tellg()));
    EXPECT_EQ(job.GetRow(0).done, job.GetRow(0).total);
}

// The plate has an offset, 500, but no length after it, so its end is unknown. The feed fails
// before even the prolog is sent.
TEST_F(PluginRIPFeedTest, ADcs2PlateWithoutALengthEndsTheFeed) {
    Start("dcs2.eps",
          "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%DocumentProcessColors: Cyan\n"
          "%%PlateFile: (Cyan) EPS #500\n%%EndComments\n");
    EXPECT_EQ(job.SendInput(), -1);
    EXPECT_EQ(Sent(), "");
}

// A DCS 1 plate is read from the input's folder, after its screen; a plate named by a path
// that leaves the folder is not opened.
TEST_F(PluginRIPFeedTest, Dcs1PlatesComeFromTheInputsFolderOnly) {
    const std::string plate = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%EndComments\n1 setgray\n";
    std::ofstream(temp.file("art.c"), std::ios::binary) << plate;
    Start("art.eps",
          "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%DocumentProcessColors: Cyan\n%%CyanPlate: "
          "art.c\n%%EndComments\n");
    EXPECT_EQ(job.SendInput(), -1);  // the fake reports no page
    // The plate's screen settings stand before "save mark", so the restore that closes a good
    // plate would not undo them.
    EXPECT_EQ(Sent(), std::string("userdict begin << /LockScreens false >> setuserparams << /HalftoneName "
                                  "/LumetraScreens /HalftoneType 1/Frequency 50.000000 /Angle 108.000000 "
                                  "/SpotFunction LumetraScreenDict /Ellipse get>> sethalftone\n<< /LockScreens true "
                                  ">> setuserparams end\nsave mark\n") +
                          Prolog(10, 10, 1, 1, 0, 0) + plate + kShowpage);
    // A copy, because SetUp below clears the record; the DCS 2 form must send the very same text.
    const std::string firstPlate = Sent();

    // A DCS 2 plate in a file of its own ("Local") is that whole file.
    job.StopHere();
    job.Reset();
    SetUp();
    Start("local.eps",
          "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%DocumentProcessColors: Cyan\n"
          "%%PlateFile: (Cyan) EPS Local art.c\n%%EndComments\n");
    EXPECT_EQ(job.SendInput(), -1);
    EXPECT_EQ(Sent(), firstPlate);

    job.StopHere();
    job.Reset();
    SetUp();
    // The input now sits in another folder than the plate, and its header climbs out with "..":
    // from inner into temp by that folder's name. The plate does exist there if both folders share
    // a parent, so empty output comes from the refusal and not from a missing file.
    tess_test::TempDir inner;
    std::ofstream(temp.file("secret.c"), std::ios::binary) << plate;
    input = inner.file("art.eps");
    std::ofstream(input)
        << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%DocumentProcessColors: Cyan\n%%CyanPlate: ../" +
               std::string(temp.path().substr(temp.path().rfind('/') + 1)) + "/secret.c\n%%EndComments\n";
    job.SetInputFile(input.c_str());
    // The analysis already fails, but the job is started and fed all the same, to show that the
    // feed doesn't open the plate either.
    EXPECT_EQ(job.AnalyseInput(), -1);
    ASSERT_EQ(job.StartHere(), 0);
    job.SendInput();
    EXPECT_EQ(Sent(), "");
}

// page counts from 0, and -1 stands for the whole file. result is what ComputePlacement returns;
// after a refusal the numbers are not compared. width and height are the page after scaling: 612 x
// 792 at 0.5 gives 306 x 396.
struct PlacementCase {
    const char* name;
    std::string file;  // a name ending in .eps or .pdf, then a tab, then the bytes
    std::vector<std::pair<const char*, const char*>> options;
    int page;
    int result;
    double width, height, llx, lly, sx, sy;
};

// The name and the bytes share one string, split at the first tab. No drawing is needed, as the
// placement comes from the header alone.
std::string Eps(const char* box) {
    return std::string("box.eps\t%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: ") + box + "\n%%EndComments\n";
}

std::string Pdf(const std::string& page) {
    std::vector<jobs_test::TestPdfPage> pages(1);
    pages[0].extra = page;
    return "page.pdf\t" + jobs_test::TestPdf(pages);
}

// Two cases worth tracing: a 306 x 198 box on 612 x 792 has the factors 2 and 4, and the
// constraint uses 2 for both while the page keeps its full size. For the turned 600 x 800 page,
// 50% and 25% change places, so it becomes 600 x 0.25 = 150 by 800 x 0.5 = 400.
TEST_F(PluginRIPFeedTest, PlacementTable) {
    const PlacementCase cases[] = {
        {"50% of a letter page",
         Eps("0 0 612 792"),
         {{"layScaleWidth", "50%"}, {"layScaleHeight", "50%"}},
         0,
         0,
         306,
         396,
         0,
         0,
         0.5,
         0.5},
        {"8.5 x 11 in on a half-letter box",
         Eps("0 0 306 396"),
         {{"layScale", "pageSize"}},
         0,
         0,
         612,
         792,
         0,
         0,
         2,
         2},
        {"page size, constrained to the smaller scale",
         Eps("0 0 306 198"),
         {{"layScale", "pageSize"}},
         0,
         0,
         612,
         792,
         0,
         0,
         2,
         2},
        {"page size, unconstrained",
         Eps("0 0 306 198"),
         {{"layScale", "pageSize"}, {"layScaleConstrain", "false"}},
         0,
         0,
         612,
         792,
         0,
         0,
         2,
         4},
        {"the box's corner goes to the origin", Eps("100 200 300 500"), {}, 0, 0, 200, 300, 100, 200, 1, 1},
        {"whole file", Eps("100 200 300 500"), {}, -1, 0, 200, 300, 100, 200, 1, 1},
        {"a page the analysis has no box for is US Letter", Eps("0 0 10 10"), {}, 5, 0, 612, 792, 0, 0, 1, 1},
        {"a box without width is refused", Eps("10 10 10 50"), {}, 0, -1, 0, 0, 0, 0, 0, 0},
        {"a box without height is refused", Eps("10 10 50 10"), {}, 0, -1, 0, 0, 0, 0, 0, 0},
        {"a PDF crop box by layPageSize",
         Pdf("/MediaBox [0 0 600 800] /CropBox [50 60 250 360]"),
         {{"layPageSize", "cropBox"}},
         0,
         0,
         200,
         300,
         50,
         60,
         1,
         1},
        {"a PDF media box by default",
         Pdf("/MediaBox [0 0 600 800] /CropBox [50 60 250 360]"),
         {},
         0,
         0,
         600,
         800,
         0,
         0,
         1,
         1},
        {"a turned PDF page swaps the factors, not the box",
         Pdf("/MediaBox [0 0 600 800] /Rotate 90"),
         {{"layScaleWidth", "50%"}, {"layScaleHeight", "25%"}},
         0,
         0,
         150,
         400,
         0,
         0,
         0.25,
         0.5},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Options and analysis from the last case must go first, or they would leak into this one.
        job.Reset();
        SetUp();
        // The first tab is the separator, since the names have none; later tabs belong to the
        // bytes.
        const size_t tab = c.file.find('\t');
        input = temp.file(c.file.substr(0, tab));
        std::ofstream(input, std::ios::binary) << c.file.substr(tab + 1);
        job.SetInputFile(input.c_str());
        job.AnalyseInput();
        // Set after the analysis, so the placement must read the options when it is computed.
        for (const auto& [key, value] : c.options) job.GetJobOptions().SetString(key, value);
        double w = 0, h = 0, llx = 0, lly = 0, sx = 0, sy = 0;
        ASSERT_EQ(job.ComputePlacement(&w, &h, &llx, &lly, &sx, &sy, c.page), c.result);
        if (c.result != 0) continue;
        EXPECT_NEAR(w, c.width, 1e-6);
        EXPECT_NEAR(h, c.height, 1e-6);
        EXPECT_NEAR(llx, c.llx, 1e-6);
        EXPECT_NEAR(lly, c.lly, 1e-6);
        EXPECT_NEAR(sx, c.sx, 1e-6);
        EXPECT_NEAR(sy, c.sy, 1e-6);
    }
}

}  // namespace
