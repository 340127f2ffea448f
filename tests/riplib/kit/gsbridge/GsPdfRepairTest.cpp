// Damaged PDF files that Poppler cannot open are repaired as Ghostscript
// repairs them (their objects found by scanning, a new table and trailer
// written into a copy), and a job that places one draws the repaired copy;
// what cannot be repaired fails the job with a message that names the damage.
#include <gtest/gtest.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/goo/GooString.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "riplib/kit/gsbridge/GsHeldFile.h"
#include "riplib/kit/gsbridge/GsPdfRepair.h"
#include "riplib/kit/pdfread/DescriptorStream.h"
#include "tests/riplib/kit/gsbridge/GsTestHost.h"
#include "tests/riplib/kit/gsbridge/ProgramPostScript.h"
#include "tests/support/PdfObjects.h"
#include "tests/support/TempDir.h"

namespace {

using gsbridge::GsResult;
using gsbridge_test::GsTestHost;

const std::string kContent = "0 0 0 1 k 100 100 300 300 re f";

// A two-page document; its content stream's data holds text that reads like
// an object header, which a repair must not take for one.
std::string Document() {
    const std::string data = kContent + " % 7 0 obj << /Type /Catalog >> endobj";
    return tess_test::PdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R >>",
    });
}

// The document up to where its cross-reference table starts.
std::string WithoutTable(const std::string& pdf) { return pdf.substr(0, pdf.find("\nxref\n") + 1); }

std::unique_ptr<PDFDoc> Open(const std::string& path) {
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    return std::make_unique<PDFDoc>(std::make_unique<GooString>(path.c_str()));
}

TEST(GsPdfRepair, FilesPopplerCannotOpenAreRepairedAndTheRestNamed) {
    const std::string whole = Document();
    struct Case {
        const char* name;
        std::string bytes;
        int pages;                // of the repaired copy; 0: not repaired
        const char* damage = "";  // what the message names
    };
    const Case cases[] = {
        {"without its table and trailer", WithoutTable(whole), 2},
        {"cut short in its last object", whole.substr(0, whole.rfind("/MediaBox [0 0 300")), 2},
        {"without a catalog", WithoutTable(whole).replace(whole.find("/Catalog"), 8, "/Katalog"), 0,
         "no document catalog can be found among its 5 objects"},
        {"encrypted", WithoutTable(whole) + "6 0 obj << /Filter /Standard >> endobj % /Encrypt 6 0 R\n", 0,
         "encrypted"},
        {"no objects at all", "%PDF-1.4\nnothing here\n", 0, "no objects"},
        {"empty", "", 0, "empty"},
    };
    tess_test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir.file("damaged.pdf"), std::ios::binary) << c.bytes;
        EXPECT_FALSE(Open(dir.file("damaged.pdf"))->isOk());
        std::string damage;
        std::filesystem::remove(dir.file("repaired.pdf"));
        const gsbridge::GsHeldFile in = gsbridge::GsHeldFile::OpenPlain(dir.file("damaged.pdf"));
        const gsbridge::GsHeldFile out(::open(dir.file("repaired.pdf").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_TRUE(in.ok() && out.ok());
        const int rc = gsbridge::RepairPdf(in.fd(), out.fd(), &damage);
        if (c.pages == 0) {
            EXPECT_NE(rc, 0);
            EXPECT_NE(damage.find(c.damage), std::string::npos) << damage;
            continue;
        }
        ASSERT_EQ(rc, 0) << damage;
        auto repaired = Open(dir.file("repaired.pdf"));
        ASSERT_TRUE(repaired->isOk());
        EXPECT_EQ(repaired->getNumPages(), c.pages);
        // The page's content is the original's, the text inside its data included.
        Object contents = repaired->getPage(1)->getContents();
        ASSERT_TRUE(contents.isStream());
        Stream* stream = contents.getStream();
        stream->reset();
        std::string text;
        for (int ch; (ch = stream->getChar()) != EOF;) text += char(ch);
        EXPECT_EQ(text.rfind(kContent, 0), 0u) << text;
    }
}

// A job places a damaged document: the pages come from the repaired copy; one
// beyond repair fails the job, which says what is wrong with the file.
TEST(GsPdfRepair, AJobDrawsTheRepairedCopyOrSaysWhatIsDamaged) {
    const std::string whole = Document();
    struct Case {
        std::string bytes;
        bool repaired;
    };
    const Case cases[] = {{WithoutTable(whole), true},
                          {WithoutTable(whole).replace(whole.find("/Catalog"), 8, "/Katalog"), false}};
    for (const Case& c : cases) {
        GsTestHost host;
        ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
        const std::string path = host.temp.file("damaged.pdf");
        std::ofstream(path, std::ios::binary) << c.bytes;
        if (!c.repaired) {
            EXPECT_EQ(host.Feed(gsbridge_test::PdfFileText(path)), GsResult::Flushed);
            EXPECT_NE(host.err.find("The PDF file cannot be opened: the file is damaged: its cross-reference table or "
                                    "trailer is damaged, and no document catalog can be found"),
                      std::string::npos)
                << host.err;
            continue;
        }
        ASSERT_EQ(host.Feed(gsbridge_test::PdfFileText(path) + gsbridge_test::PdfPageText(0, {612, 792, 0, 0, 1, 1}) +
                            "pop\n"),
                  GsResult::Ok)
            << host.err;
        ASSERT_EQ(host.bridge.EndJob(), GsResult::Ok) << host.err;
        ASSERT_EQ(host.pages.size(), 1u);
        ASSERT_EQ(host.pages[0].state.pdfPages.size(), 1u);
        const std::unique_ptr<PDFDoc> drawn = kitpdfread::OpenHeldPdf(host.pages[0].state.pdfPages[0].pdfFile);
        ASSERT_TRUE(drawn && drawn->isOk());
        EXPECT_EQ(drawn->getNumPages(), 2);
    }
}

}  // namespace
