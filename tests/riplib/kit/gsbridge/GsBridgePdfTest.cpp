/*
 * Feeds wrapped EPS files, PDF documents and short PostScript jobs to the bridge through a
 * GsTestHost and checks what the job produced. The order is start, feed, end the job, then look:
 * pages are read from host.pages once EndJob has returned, and a refused file shows as a Flushed
 * result with its error name in host.err. Finished pages are reopened with Poppler, so their size,
 * content stream and fonts are judged by a separate PDF reader. The corpus files' own boxes supply
 * the expected sizes, and the last test covers the kinds that write one document instead of
 * handing over pages.
 */
#include <gtest/gtest.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/goo/GooString.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "tests/riplib/kit/gsbridge/GsTestHost.h"
#include "tests/riplib/kit/gsbridge/ProgramPostScript.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileBytes.h"

namespace gsbridge_test {
namespace {

using gsbridge::GsKind;
using gsbridge::GsResult;

// Poppler reads its settings from the global globalParams, so the first call creates it and later
// calls share it. A document that does not open comes back as null, which the callers assert on
// before using it.
std::unique_ptr<PDFDoc> OpenPdf(const std::string& path) {
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    auto doc = std::make_unique<PDFDoc>(std::make_unique<GooString>(path.c_str()));
    return doc->isOk() ? std::move(doc) : nullptr;
}

struct Box {
    double llx = 0, lly = 0, urx = 0, ury = 0;
};

// Takes the first %%BoundingBox comment in the text. Without one, or with a value that is not a
// number such as (atend), the box stays all zeros, so a caller must check that urx exceeds llx. In
// the scan format each %% stands for one literal percent sign.
Box BoundingBox(const std::string& eps) {
    Box box;
    size_t at = eps.find("%%BoundingBox:");
    if (at != std::string::npos)
        std::sscanf(eps.c_str() + at, "%%%%BoundingBox: %lf %lf %lf %lf", &box.llx, &box.lly, &box.urx, &box.ury);
    return box;
}

// The program's feed of a file: chunks of at most 1,048,580 bytes.
GsResult FeedInChunks(GsTestHost& host, const std::string& text) {
    // A text of 2,000,000 bytes goes in as 1,048,580 and then 951,420 bytes; an empty text makes
    // no call and gives Ok.
    const size_t kChunk = 1048580;
    for (size_t pos = 0; pos < text.size(); pos += kChunk) {
        GsResult result = host.bridge.Feed(text.data() + pos, std::min(kChunk, text.size() - pos));
        // Stops at the first result other than Ok, so the caller sees the failure itself and not
        // the answer to a later chunk.
        if (result != GsResult::Ok) return result;
    }
    return GsResult::Ok;
}

// The parameter is the name of an EPS file in the corpus.
class GsBridgeEps : public ::testing::TestWithParam<const char*> {};

TEST_P(GsBridgeEps, WrappedEpsDistilsToOnePage) {
    std::string eps = tess_test::ReadFileBytes(tess_test::CorpusFile(GetParam()));
    Box box = BoundingBox(eps);
    ASSERT_GT(box.urx, box.llx);
    GsTestHost host;
    ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
    // The page is given the size of the bounding box, and the box's lower left corner is passed as
    // the origin; the checks below expect that size in the page state and in the written PDF.
    std::string text = EpsText(eps, box.urx - box.llx, box.ury - box.lly, box.llx, box.lly, false);
    ASSERT_EQ(FeedInChunks(host, text), GsResult::Ok) << host.err;
    ASSERT_EQ(host.bridge.EndJob(), GsResult::Ok) << host.err;
    ASSERT_EQ(host.pages.size(), 1u) << host.out;
    EXPECT_EQ(host.pages[0].pageNumber, 1);
    EXPECT_DOUBLE_EQ(host.pages[0].state.pageWidth, box.urx - box.llx);
    // The page's own file is removed once the page is out, so the test opens the kept page and not
    // pdfPath.
    auto pdf = OpenPdf(host.KeptPage(0));
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->getNumPages(), 1);
    EXPECT_NEAR(pdf->getPageMediaWidth(1), box.urx - box.llx, 0.5);
    EXPECT_NEAR(pdf->getPageMediaHeight(1), box.ury - box.lly, 0.5);
    pdf.reset();
    host.bridge.Shutdown();
    EXPECT_FALSE(std::filesystem::exists(host.pages[0].pdfPath));
}

INSTANTIATE_TEST_SUITE_P(Corpus, GsBridgeEps, ::testing::Values("tiger.eps", "golfer.eps"));

// The decoded content stream of a document's first page.
std::string ContentText(PDFDoc* doc) {
    // Contents that are not a single stream, such as an array of streams, give an empty text, and
    // a search in it then fails. The stream must be reset before its first character is read, and
    // c is an int so that the byte 255 stays distinct from EOF.
    Object contents = doc->getPage(1)->getContents();
    std::string text;
    if (!contents.isStream()) return text;
    Stream* stream = contents.getStream();
    stream->reset();
    for (int c; (c = stream->getChar()) != EOF;) text += char(c);
    return text;
}

// The document is opened once and each page is then fed as its own piece, so the operand the pages
// share has to stay on the stack until the final pop. Page indexes fed to the job count from 0,
// while Poppler and the reported pageNumber count from 1.
TEST(GsBridgePdf, PagedPdfGivesOnePageDonePerPageWithItsNumberAndMatrix) {
    const std::string path = tess_test::CorpusFile("text_graphic_image.pdf");
    auto original = OpenPdf(path);
    ASSERT_TRUE(original);
    const int count = original->getNumPages();
    GsTestHost host;
    ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
    ASSERT_EQ(host.Feed(PdfFileText(path)), GsResult::Ok) << host.err;
    std::vector<PdfPagePlacement> placements;
    for (int i = 0; i < count; ++i) {
        const PDFRectangle* box = original->getCatalog()->getPage(i + 1)->getMediaBox();
        // With a scale of 0.5, a matrix that dropped the scaling would not pass.
        placements.push_back({box->x2 - box->x1, box->y2 - box->y1, box->x1, box->y1, 0.5, 0.5});
        ASSERT_EQ(host.Feed(PdfPageText(i, placements.back())), GsResult::Ok) << host.err;
    }
    ASSERT_EQ(host.Feed("pop\n"), GsResult::Ok) << host.err;
    ASSERT_EQ(host.bridge.EndJob(), GsResult::Ok) << host.err;

    ASSERT_EQ(int(host.pages.size()), count);
    for (int i = 0; i < count; ++i) {
        const kitapi::PageDone& page = host.pages[size_t(i)];
        ASSERT_EQ(page.state.pdfPages.size(), 1u) << i;
        const kitapi::PlacedPdfPage& placed = page.state.pdfPages[0];
        EXPECT_EQ(placed.pageNumber, i + 1);
        // Read through the descriptor the bridge opened the original by.
        struct stat held, named;
        ASSERT_EQ(::fstat(placed.pdfFile, &held), 0);
        ASSERT_EQ(::stat(path.c_str(), &named), 0);
        // Equal device and inode numbers prove that the descriptor refers to the original file
        // itself and not to a copy.
        EXPECT_TRUE(held.st_dev == named.st_dev && held.st_ino == named.st_ino);
        const PdfPagePlacement& p = placements[size_t(i)];
        // The offset is not scaled: a box starting at (10, 20) expects [0.5 0 0 0.5 -10 -20],
        // which takes the point (100, 100) to (40, 30).
        const double expected[6] = {p.sx, 0, 0, p.sy, -p.llx, -p.lly};
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(placed.matrix[size_t(k)], expected[k], 1e-4) << i << " " << k;
        EXPECT_DOUBLE_EQ(page.state.pageWidth, p.width);
        // The page front end finds the original's place by the tag in the page stream.
        auto distilled = OpenPdf(host.KeptPage(size_t(i)));
        ASSERT_TRUE(distilled) << page.pdfPath;
        EXPECT_NE(ContentText(distilled.get()).find("/QBXPDFPage.0 BMC"), std::string::npos) << i;
    }
}

// The written page keeps a missing font under the name the job asked for; the
// page state says which substitute stands behind that name.
TEST(GsBridgePdf, MissingFontsReachThePageStateWithTheirSubstitute) {
    GsTestHost host;
    ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
    ASSERT_EQ(host.Feed(PostScriptProlog(612, 792, 1, 1, 0, 0) +
                        "/NoSuchFontAnywhere findfont 20 scalefont setfont 72 72 moveto (Hi) show showpage\n"),
              GsResult::Ok)
        << host.err;
    ASSERT_EQ(host.bridge.EndJob(), GsResult::Ok) << host.err;
    ASSERT_EQ(host.pages.size(), 1u);
    const kitapi::PageState& state = host.pages[0].state;
    // The whole map is compared, so a further font reported as substituted would fail too.
    EXPECT_EQ(state.substitutedFonts,
              (std::map<std::string, std::string>{{"NoSuchFontAnywhere", "OstrelMissingFont"}}));
    auto distilled = OpenPdf(host.KeptPage(0));
    ASSERT_TRUE(distilled);
    EXPECT_NE(ContentText(distilled.get()).find("Tf"), std::string::npos);
    Dict* resources = distilled->getPage(1)->getResourceDict();
    ASSERT_NE(resources, nullptr);
    const Object fonts = resources->lookup("Font");
    ASSERT_TRUE(fonts.isDict());
    ASSERT_EQ(fonts.dictGetLength(), 1);
    const Object font = fonts.dictGetVal(0);
    ASSERT_TRUE(font.isDict());
    const Object base = font.dictLookup("BaseFont");
    ASSERT_TRUE(base.isName());
    const std::string name = base.getName();
    // A subset font carries a prefix, as in ABCDEF+NoSuchFontAnywhere, and the name starts after
    // the plus sign. Without a plus sign, find gives npos, npos + 1 wraps to 0 and the whole name
    // is compared.
    EXPECT_EQ(name.substr(name.find('+') + 1), "NoSuchFontAnywhere");
}

TEST(GsBridgePdf, PdfOutsideTheReadableFoldersIsRefused) {
    tess_test::TempDir outside;
    // The copy is a real, complete PDF, so only its place can be the reason for the refusal.
    std::filesystem::copy_file(tess_test::CorpusFile("text_graphic_image.pdf"), outside.file("copy.pdf"));
    GsTestHost host;
    ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
    EXPECT_EQ(host.Feed(PdfFileText(outside.file("copy.pdf"))), GsResult::Flushed);
    EXPECT_NE(host.err.find("invalidfileaccess in PDFfile"), std::string::npos) << host.err;
}

// The job's own input file is readable as a PDF wherever it lies; another file of
// its folder is not.
TEST(GsBridgePdf, OnlyTheJobsOwnInputFileIsReadableOutsideTheFolders) {
    tess_test::TempDir outside;
    std::filesystem::copy_file(tess_test::CorpusFile("text_graphic_image.pdf"), outside.file("input.pdf"));
    std::filesystem::copy_file(tess_test::CorpusFile("text_graphic_image.pdf"), outside.file("other.pdf"));
    // Both rounds permit input.pdf alone and differ only in the file the job asks for. Each has
    // its own host, so the refused job cannot affect the other.
    for (const char* name : {"input.pdf", "other.pdf"}) {
        GsTestHost host;
        gsbridge::GsStartOptions options = host.Options();
        options.inputFiles = {outside.file("input.pdf")};
        ASSERT_EQ(host.bridge.Start(options), GsResult::Ok) << host.err;
        const GsResult fed = host.Feed(PdfFileText(outside.file(name)) + "pop\n");
        if (std::string(name) == "input.pdf") {
            EXPECT_EQ(fed, GsResult::Ok) << host.err;
        } else {
            EXPECT_EQ(fed, GsResult::Flushed);
            EXPECT_NE(host.err.find("invalidfileaccess in PDFfile"), std::string::npos) << host.err;
        }
    }
}

// The answer must not tell whether a path outside the readable folders exists;
// a file missing from a readable folder is reported as missing.
TEST(GsBridgePdf, RefusalOutsideTheReadableFoldersDoesNotTellWhatExists) {
    tess_test::TempDir outside;
    std::filesystem::copy_file(tess_test::CorpusFile("text_graphic_image.pdf"), outside.file("copy.pdf"));
    struct Case {
        bool readable;  // in the job's own folder, else outside every readable folder
        const char* name;
        const char* error;
    };
    // The three outside cases are an existing file, a missing file and a missing folder, and all
    // must give the same error. missing.pdf appears twice: only inside the job's own folder may
    // the answer say that it is not there.
    const Case cases[] = {
        {false, "copy.pdf", "invalidfileaccess in PDFfile"},
        {false, "missing.pdf", "invalidfileaccess in PDFfile"},
        {false, "no/such/folder.pdf", "invalidfileaccess in PDFfile"},
        {true, "missing.pdf", "undefinedfilename in PDFfile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GsTestHost host;
        ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
        EXPECT_EQ(host.Feed(PdfFileText(c.readable ? host.temp.file(c.name) : outside.file(c.name))),
                  GsResult::Flushed);
        EXPECT_NE(host.err.find(c.error), std::string::npos) << host.err;
    }
}

// These kinds hand no pages to the host; their result is a single output file, recognised by its
// first four bytes.
TEST(GsBridgeWriters, DistillAndPs2psWriteOneDocumentAndOpenNoDevice) {
    std::string eps = tess_test::ReadFileBytes(tess_test::CorpusFile("golfer.eps"));
    Box box = BoundingBox(eps);
    for (GsKind kind : {GsKind::Distill, GsKind::Ps2ps}) {
        std::string output;
        {
            GsTestHost host;
            ASSERT_EQ(host.Start(kind), GsResult::Ok) << host.err;
            EXPECT_TRUE(host.openedDevices.empty());
            ASSERT_EQ(FeedInChunks(host, EpsText(eps, box.urx - box.llx, box.ury - box.lly, box.llx, box.lly, false)),
                      GsResult::Ok)
                << host.err;
            ASSERT_EQ(host.bridge.EndJob(), GsResult::Ok);
            EXPECT_TRUE(host.pages.empty());
            // The output is read after the shutdown, but inside this block, while the host that
            // owns the temporary folder still exists.
            host.bridge.Shutdown();
            output = tess_test::ReadFileBytes(host.temp.file(kind == GsKind::Distill ? "out.pdf" : "out.ps"));
        }
        EXPECT_EQ(output.substr(0, 4), kind == GsKind::Distill ? "%PDF" : "%!PS");
    }
}

}  // namespace
}  // namespace gsbridge_test
