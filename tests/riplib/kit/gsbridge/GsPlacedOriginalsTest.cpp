// The job's interpreter writes in its folder and runs on while the host draws
// its pages, so it may put a link to any file, or other bytes, under the name
// of an original PDF file it placed. The host draws the file as it checked or
// copied it when the job opened it, whatever the name leads to by then.
#include <gtest/gtest.h>
#include <poppler/Object.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "riplib/kit/gsbridge/GsPdfOriginals.h"
#include "riplib/kit/pdfread/DescriptorStream.h"
#include "tests/riplib/kit/gsbridge/GsTestHost.h"
#include "tests/riplib/kit/gsbridge/ProgramPostScript.h"
#include "tests/riplib/pdfsecurity/PdfSecurityFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PdfObjects.h"

namespace {

using gsbridge::GsResult;
using gsbridge_test::GsTestHost;

const std::string kMarkedContent = "0 0 0 1 k 11 22 33 44 re f";

// A one-page document whose content names itself; its data holds text that
// reads like an object header, so that only the scanning repair reads it once
// its table is gone.
std::string MarkedDocument() {
    const std::string data = kMarkedContent + " % 9 0 obj << /Type /Catalog >> endobj";
    return tess_test::PdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream",
    });
}

// The decoded content of the first page of the document on fd, or why there is none.
std::string HeldPageContent(int fd) {
    const std::unique_ptr<PDFDoc> held = kitpdfread::OpenHeldPdf(fd);
    if (!held || !held->isOk() || held->getNumPages() < 1) return "(no document)";
    Object contents = held->getPage(1)->getContents();
    if (!contents.isStream()) return "(no content stream)";
    Stream* stream = contents.getStream();
    stream->reset();
    std::string text;
    for (int c; (c = stream->getChar()) != EOF;) text += char(c);
    return text;
}

TEST(GsPlacedOriginals, AnOriginalTheJobChangesAfterPlacingItIsDrawnAsItWas) {
    const std::string outside = tess_test::CorpusFile("text_graphic_image.pdf");
    ASSERT_TRUE(std::filesystem::exists(outside)) << outside;
    // How the job leaves the original's name before the page is drawn.
    const std::function<void(const std::string&)> changes[] = {
        [&](const std::string& path) {
            std::filesystem::remove(path);
            std::filesystem::create_symlink(outside, path);
        },
        [&](const std::string& path) {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << tess_test::ReadFileBytes(outside);
        },
        [&](const std::string& path) { std::filesystem::remove(path); },
    };
    const std::string whole = MarkedDocument();
    const std::string withoutTable = whole.substr(0, whole.find("\nxref\n") + 1);
    struct Original {
        const char* name;
        bool encrypted;
        std::string bytes;
    };
    const Original originals[] = {
        {"plain", false, whole},
        {"damaged (its repaired copy is drawn)", false, withoutTable},
        {"encrypted (its plain copy is drawn)", true, whole},
    };
    for (const Original& original : originals) {
        if (original.encrypted && !pdfsecurity_test::HaveQpdf()) continue;
        for (size_t change = 0; change < std::size(changes); ++change) {
            SCOPED_TRACE(std::string(original.name) + ", change " + std::to_string(change));
            GsTestHost host;
            ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
            const std::string path = host.temp.file("placed.pdf");
            tess_test::WriteFileBytes(path, original.bytes);
            if (original.encrypted) {
                std::filesystem::rename(path, host.temp.file("plain.pdf"));
                ASSERT_TRUE(pdfsecurity_test::QpdfEncrypt(host.temp.file("plain.pdf"), path, "", "owner", "128",
                                                          {"--use-aes=y"}));
            }
            std::string drawn;
            host.onPage = [&](const kitapi::PageDone& page) {
                changes[change](path);
                drawn = page.state.pdfPages.size() == 1 ? HeldPageContent(page.state.pdfPages[0].pdfFile)
                                                        : "(no placed page)";
                return std::string();
            };
            ASSERT_EQ(host.Feed(gsbridge_test::PdfFileText(path) +
                                gsbridge_test::PdfPageText(0, {612, 792, 0, 0, 1, 1}) + "pop\n"),
                      GsResult::Ok)
                << host.err;
            ASSERT_EQ(host.bridge.EndJob(), GsResult::Ok) << host.err;
            EXPECT_EQ(drawn.rfind(kMarkedContent, 0), 0u) << drawn;
        }
    }
}

// A name that leads to something other than a plain file is refused when the
// job opens it, as the page file is: nothing waits on a pipe's writer.
TEST(GsPlacedOriginals, AnOriginalThatIsNoPlainFileIsRefused) {
    GsTestHost host;
    ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
    const std::string pipe = host.temp.file("pipe.pdf");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(host.Feed(gsbridge_test::PdfFileText(pipe)), GsResult::Flushed);
    EXPECT_NE(host.err.find("The PDF file cannot be opened: it is not a plain file"), std::string::npos) << host.err;
}

// Each original is held open until the load ends: a job may hold only so many.
TEST(GsPlacedOriginals, TheOriginalsAJobHoldsAreBounded) {
    GsTestHost host;
    ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
    const std::string path = host.temp.file("placed.pdf");
    tess_test::WriteFileBytes(path, MarkedDocument());
    const std::string open = gsbridge_test::PdfFileText(path);
    ASSERT_EQ(host.Feed(std::to_string(gsbridge::GsPdfOriginals::kMaxDocuments) + " { " + open + " pop } repeat\n"),
              GsResult::Ok)
        << host.err;
    EXPECT_EQ(host.Feed(open), GsResult::Flushed);
    EXPECT_NE(host.err.find("as many as it may"), std::string::npos) << host.err;
}

}  // namespace
