// A PDF file read through a descriptor: every way Poppler's parser reads a file
// stream (in order, by character, look-ahead and blocks, within a window of a
// stream object, from its end, reset and closed) gives the file's own bytes.
#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>

#include "riplib/kit/pdfread/DescriptorStream.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PdfObjects.h"
#include "tests/support/TempDir.h"

namespace {

using kitpdfread::DescriptorStream;

class DescriptorStreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Past the largest run, with no two runs alike.
        for (size_t i = 0; i < 200000; ++i) bytes += char((i * 7 + i / 251) & 0xFF);
        tess_test::WriteFileBytes(dir.file("f"), bytes);
        fd = ::open(dir.file("f").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override {
        if (fd >= 0) ::close(fd);
    }
    // The next n characters by getChar, looked at first.
    std::string Read(Stream& s, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i) {
            const int look = s.lookChar();
            const int c = s.getChar();
            EXPECT_EQ(look, c) << i;
            if (c == EOF) break;
            out += char(c);
        }
        return out;
    }
    DescriptorStream Whole() {
        return DescriptorStream(fd, Goffset(bytes.size()), 0, false, Goffset(bytes.size()), Object(objNull));
    }

    tess_test::TempDir dir;
    std::string bytes;
    int fd = -1;
};

TEST_F(DescriptorStreamTest, TheWholeFileComesInOrderAndEndsAtItsEnd) {
    DescriptorStream s = Whole();
    s.reset();
    EXPECT_EQ(Read(s, bytes.size()), bytes);
    EXPECT_EQ(s.getPos(), Goffset(bytes.size()));
    EXPECT_EQ(s.getChar(), EOF);
    EXPECT_EQ(s.lookChar(), EOF);
}

TEST_F(DescriptorStreamTest, AWindowGivesItsBytesAloneHoweverItIsRead) {
    DescriptorStream whole = Whole();
    struct Case {
        Goffset start, length;
        int block;  // getChars size, 0: getChar
    };
    for (const Case& c : {Case{0, 10, 0}, Case{4095, 2, 0}, Case{1000, 150000, 0}, Case{1000, 150000, 4096},
                          Case{77, 100003, 999}, Case{199990, 10, 3}, Case{199995, 100, 0}}) {
        std::unique_ptr<Stream> sub(whole.makeSubStream(c.start, true, c.length, Object(objNull)));
        sub->reset();
        const size_t want = size_t(std::min<Goffset>(c.length, Goffset(bytes.size()) - c.start));
        std::string got;
        if (c.block == 0) {
            got = Read(*sub, size_t(c.length) + 5);
        } else {
            std::string block(size_t(c.block), '\0');
            for (int n; (n = sub->doGetChars(c.block, reinterpret_cast<unsigned char*>(block.data()))) > 0;)
                got.append(block, 0, size_t(n));
        }
        EXPECT_EQ(got, bytes.substr(size_t(c.start), want)) << c.start << "+" << c.length;
        EXPECT_EQ(sub->getChar(), EOF);
        sub->close();
    }
}

TEST_F(DescriptorStreamTest, SeeksResetsAndClosesPutTheStreamWhereTheySay) {
    DescriptorStream s = Whole();
    // From the end, as the cross-reference reader looks for its table.
    s.setPos(100, -1);
    EXPECT_EQ(s.getPos(), Goffset(bytes.size() - 100));
    EXPECT_EQ(Read(s, 200), bytes.substr(bytes.size() - 100));
    s.setPos(Goffset(bytes.size()) + 5, -1);
    EXPECT_EQ(s.getPos(), 0);
    // Forward after a long read, then back.
    s.setPos(70000);
    EXPECT_EQ(Read(s, 70000), bytes.substr(70000, 70000));
    s.setPos(3);
    EXPECT_EQ(Read(s, 5), bytes.substr(3, 5));
    // A reset reads from the start; the close after it goes back to where the stream was.
    s.reset();
    EXPECT_EQ(Read(s, 4), bytes.substr(0, 4));
    s.close();
    EXPECT_EQ(Read(s, 4), bytes.substr(8, 4));
    // The start moved on.
    std::unique_ptr<Stream> sub(s.makeSubStream(500, true, 50, Object(objNull)));
    static_cast<BaseStream*>(sub.get())->moveStart(10);
    sub->reset();
    EXPECT_EQ(Read(*sub, 100), bytes.substr(510, 50));
}

TEST_F(DescriptorStreamTest, AFailingReadEndsTheStream) {
    DescriptorStream s(-1, 100, 0, false, 100, Object(objNull));
    s.reset();
    EXPECT_EQ(s.getChar(), EOF);
}

TEST_F(DescriptorStreamTest, PopplerReadsADocumentThroughIt) {
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    const std::string pdf = tess_test::PdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
        "<< /Length 14 >>\nstream\n0 0 10 10 re f\nendstream",
    });
    tess_test::WriteFileBytes(dir.file("page.pdf"), pdf);
    const int page = ::open(dir.file("page.pdf").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(page, 0);
    {
        PDFDoc document(
            new DescriptorStream(page, Goffset(pdf.size()), 0, false, Goffset(pdf.size()), Object(objNull)));
        EXPECT_TRUE(document.isOk());
        EXPECT_EQ(document.getNumPages(), 1);
    }
    ::close(page);
}

}  // namespace
