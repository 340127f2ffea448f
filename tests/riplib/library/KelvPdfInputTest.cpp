// Hostile PDF input through the exports of the real library: the job fails
// with a plain error or rips, and the process and the next job live on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/riplib/kit/gsbridge/ProgramPostScript.h"
#include "tests/riplib/library/KelvLoad.h"
#include "tests/riplib/library/KelvProcesses.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PdfObjects.h"
#include "tests/support/TempDir.h"

namespace {

using kelv_test::KelvLoad;

const char kPage[] = "0.2 0.4 0.6 0.1 setcmykcolor 20 20 100 100 rectfill showpage\n";

// A one-page PDF (200 x 100 pt) that paints the image XObject of `entries`
// (its data a few bytes: the rest of its rows are zero) under the matrix `cm`.
std::string ImagePdf(const std::string& entries, const std::string& cm) {
    const std::string content = "q " + cm + " cm /Im Do Q";
    const std::string data = "\x01\x02\x03";
    return tess_test::PdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
        "/Resources << /XObject << /Im 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /XObject /Subtype /Image " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
            data + "\nendstream",
    });
}

// Rows of 2.4 GB: 600 million CMYK samples, at a scale where every sample
// counts (a device pixel per two samples), so no grid can stand in for them.
std::string WideRowPdf() {
    return ImagePdf("/Width 600000000 /Height 1 /ColorSpace /DeviceCMYK /BitsPerComponent 8", "300000000 0 0 1 0 0");
}

// The program's feed of a PDF file of one 200 x 100 pt page.
std::string PlacePdf(const std::string& path) {
    return gsbridge_test::PdfFileText(path) + gsbridge_test::PdfPageText(0, {200, 100, 0, 0, 1, 1}) + "pop\n";
}

// The PostScript that writes `bytes` into the file at `path`.
std::string WriteFileText(const std::string& path, const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += kHex[c >> 4];
        hex += kHex[c & 15];
    }
    return "(" + path + ") (w) file dup <" + hex + "> writestring closefile\n";
}

// After a failed job the same load rips the next job.
void ExpectNextJobRips(KelvLoad& load) {
    const size_t streams = load.streams.size();
    EXPECT_EQ(load.Input(gsbridge_test::PostScriptProlog(288, 288, 1, 1, 0, 0) + kPage), 0) << load.err;
    EXPECT_EQ(load.EndJob(), 0);
    ASSERT_GT(load.streams.size(), streams) << load.err;
    EXPECT_TRUE(load.streams.back().closed);
}

// The 2.4 GB row, from the job's input file placed as the program places PDF
// input and from a file the job itself writes into its folder: the page fails
// with limitcheck and a plain message, and the process and the next job go on.
TEST(KelvPdfInput, ImageRowPastTwoGigabytesFailsTheJobPlainly) {
    for (bool written_by_job : {false, true}) {
        tess_test::TempDir temp;
        KelvLoad load;
        ASSERT_TRUE(load.ok());
        const std::string input = temp.file("wide-row.pdf");
        kelv_config record = KelvLoad::BandRecord(temp.path().c_str(), 72);
        record.psfile = input.c_str();
        ASSERT_EQ(load.Start(record), 0) << load.out << load.err;
        // The job writes only into the load's private folder under the temporary
        // one, its interpreter's working folder.
        std::string folder = temp.path();
        if (written_by_job) {
            const std::vector<pid_t> interpreters = kelv_test::JobInterpretersOf(kelv_test::SpawnerOf(getpid()), 1);
            ASSERT_EQ(interpreters.size(), 1u);
            folder = kelv_test::WorkingFolderOf(interpreters[0]);
        }
        const std::string path = folder + "/wide-row.pdf";
        std::string job;
        if (written_by_job) {
            job = WriteFileText(path, WideRowPdf());
        } else {
            tess_test::WriteFileBytes(path, WideRowPdf());
        }
        job += PlacePdf(path);
        EXPECT_EQ(load.Input(job), 5) << written_by_job << load.out << load.err;
        EXPECT_NE(load.err.find("too large to render"), std::string::npos) << load.err;
        EXPECT_NE(load.err.find("limitcheck"), std::string::npos) << load.err;
        EXPECT_EQ(load.EndJob(), 0);
        ExpectNextJobRips(load);
    }
}

// A 100000 x 100000 image on the page: it goes down as the grid its pixels
// can show, and the page rips (the timing against Ghostscript is
// bench/rip-huge-image.sh).
TEST(KelvPdfInput, ImageFarLargerThanThePageRips) {
    tess_test::TempDir temp;
    const std::string path = temp.file("huge.pdf");
    tess_test::WriteFileBytes(
        path, ImagePdf("/Width 100000 /Height 100000 /ColorSpace /DeviceGray /BitsPerComponent 8", "200 0 0 100 0 0"));
    KelvLoad load;
    ASSERT_TRUE(load.ok());
    kelv_config record = KelvLoad::BandRecord(temp.path().c_str(), 300);
    record.psfile = path.c_str();
    ASSERT_EQ(load.Start(record), 0) << load.out << load.err;
    EXPECT_EQ(load.Input(PlacePdf(path)), 0) << load.err;
    EXPECT_EQ(load.EndJob(), 0);
    ASSERT_EQ(load.streams.size(), 1u) << load.err;
    EXPECT_GT(load.streams[0].lines, 400);  // 100 pt at 300 dpi
    EXPECT_EQ(load.streams[0].received, load.streams[0].lines);
}

// A host whose status callback throws: the exception stops at the library's
// boundary, the job fails as if the host had cancelled it, and the next job
// rips.
TEST(KelvPdfInput, HostCallbackThatThrowsFailsOnlyItsJob) {
    tess_test::TempDir temp;
    KelvLoad load;
    ASSERT_TRUE(load.ok());
    ASSERT_EQ(load.Start(KelvLoad::BandRecord(temp.path().c_str(), 72)), 0) << load.out << load.err;
    load.status_reply = [](int code) -> int {
        if (code == 3) throw std::runtime_error("host failure");
        return 0;
    };
    EXPECT_EQ(load.Input(gsbridge_test::PostScriptProlog(288, 288, 1, 1, 0, 0) + kPage), 5) << load.err;
    EXPECT_EQ(load.EndJob(), 0);
    load.status_reply = nullptr;
    ExpectNextJobRips(load);
}

}  // namespace
