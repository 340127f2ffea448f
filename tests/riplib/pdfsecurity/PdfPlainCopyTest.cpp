// Files encrypted by qpdf (an independent encoder) come out of the plain copy
// as the document they were made from, or are refused with the kit's error.
#include <gtest/gtest.h>

#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>
#include <poppler/goo/GooString.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/pdfsecurity/pdf_plain_copy.h"
#include "tests/riplib/pdfsecurity/PdfSecurityFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

using namespace pdfsecurity_test;

// Poppler uses its global parameters while it opens a document, so they must exist first; they are
// made once and then shared by the tests of the process. No password is passed, so a copy that
// still needed one would not be ok.
std::unique_ptr<PDFDoc> OpenPlain(const std::string& path) {
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    return std::make_unique<PDFDoc>(std::make_unique<GooString>(path.c_str()));
}

// The decoded content of every page, in order.
std::vector<std::string> PageContents(PDFDoc& document) {
    std::vector<std::string> pages;
    for (int p = 1; p <= document.getNumPages(); ++p) {
        // /Contents may be one stream or an array of streams; both end up in the list and are read
        // as one text, in array order.
        Object contents = document.getPage(p)->getContents();
        std::vector<Object> streams;
        if (contents.isArray()) {
            for (int i = 0; i < contents.arrayGetLength(); ++i) streams.push_back(contents.arrayGet(i));
        } else {
            streams.push_back(std::move(contents));
        }
        std::string text;
        for (Object& stream : streams) {
            // A page without a content stream still adds an empty string below, which keeps the
            // result in step with the pages.
            if (!stream.isStream()) continue;
            // The stream must be reset before its first byte is read. What comes out is decoded,
            // so two files that compress the same content differently compare equal. c is an int
            // because a data byte 0xFF must not be taken for EOF.
            stream.streamReset();
            for (int c; (c = stream.streamGetChar()) != EOF;) text += char(c);
            stream.streamClose();
        }
        pages.push_back(text);
    }
    return pages;
}

// One encryption that must open: options follow qpdf's --encrypt arguments, general comes before
// them. The owner password is kOwner in every case, so the table does not carry it.
struct Case {
    const char* name;
    const char* user;  // the user password qpdf encrypts with
    const char* bits;
    std::vector<std::string> options;
    // In order: the password to open with, the owner password, the PKCS#12 file.
    pdf_credentials credentials;
    std::vector<std::string> general = {};
};

const char kUser[] = "plate user";
const char kOwner[] = "plate owner";

// At 128 bits qpdf writes crypt filters (R4) when asked for AES or for clear metadata, and R3 for
// plain RC4; this is why the last RC4 case adds --cleartext-metadata. The case with a wrong owner
// password shows that the user password is still tried.
std::vector<Case> Cases() {
    return {
        {"R2 RC4-40, empty user password", "", "40", {}, {"", "", ""}},
        {"R3 RC4-128, user password", kUser, "128", {"--use-aes=n"}, {kUser, "", ""}},
        {"R4 AESV2, user password", kUser, "128", {"--use-aes=y"}, {kUser, "", ""}},
        {"R4 AESV2, owner password only", kUser, "128", {"--use-aes=y"}, {"", kOwner, ""}},
        {"R4 AESV2, wrong owner and right user password", kUser, "128", {"--use-aes=y"}, {kUser, "not it", ""}},
        {"R4 AESV2, metadata in the clear", kUser, "128", {"--use-aes=y", "--cleartext-metadata"}, {kUser, "", ""}},
        {"R4 AESV2, object streams", kUser, "128", {"--use-aes=y"}, {kUser, "", ""}, {"--object-streams=generate"}},
        {"R4 AESV2, linearized", kUser, "128", {"--use-aes=y"}, {kUser, "", ""}, {"--linearize"}},
        {"R4 RC4 crypt filters", kUser, "128", {"--use-aes=n", "--cleartext-metadata"}, {kUser, "", ""}},
    };
}

TEST(PdfPlainCopy, QpdfEncryptionsGiveBackThePlainDocument) {
    if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
    tess_test::TempDir dir;
    const std::string plain = dir.file("plain.pdf");
    WritePlainPdf(plain);
    int n = 0;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string encrypted = dir.file("enc" + std::to_string(n) + ".pdf");
        // n moves on here, after both names used it, so the first case has enc0.pdf and copy0.pdf.
        // PlainCopy creates its target with O_EXCL, so a name used twice would fail.
        const std::string copy = dir.file("copy" + std::to_string(n++) + ".pdf");
        ASSERT_TRUE(QpdfEncrypt(plain, encrypted, c.user, kOwner, c.bits, c.options, c.general));
        bool was_encrypted = false;
        ASSERT_EQ(PlainCopy(encrypted, copy, c.credentials, &was_encrypted), 0);
        EXPECT_TRUE(was_encrypted);
        auto document = OpenPlain(copy);
        ASSERT_TRUE(document->isOk());
        // A file with an empty user password opens in Poppler without one, so isOk() alone would
        // not show that the encryption is gone.
        EXPECT_FALSE(document->isEncrypted());
        ASSERT_EQ(document->getNumPages(), 1);
        EXPECT_EQ(PageContents(*document), std::vector<std::string>{std::string(kContent)});
        // The page covers the decryption of streams, the title that of strings. The caller owns
        // the returned string, which is null when the entry is missing.
        std::unique_ptr<GooString> title(document->getDocInfoStringEntry("Title"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->toStr(), kTitle);
    }
}

// The corpus file, encrypted with AES and with RC4, gives every page's content back.
TEST(PdfPlainCopy, ACorpusFileKeepsEveryPage) {
    if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
    const std::string original = tess_test::CorpusFile("text_graphic_image.pdf");
    auto reference = OpenPlain(original);
    // A missing file shows as a document that is not ok, which skips the test instead of failing
    // it.
    if (!reference->isOk()) GTEST_SKIP() << "no corpus file";
    const std::vector<std::string> pages = PageContents(*reference);
    tess_test::TempDir dir;
    for (const char* aes : {"--use-aes=y", "--use-aes=n"}) {
        SCOPED_TRACE(aes);
        const std::string encrypted = dir.file(std::string("enc") + aes + ".pdf");
        const std::string copy = dir.file(std::string("copy") + aes + ".pdf");
        ASSERT_TRUE(QpdfEncrypt(original, encrypted, kUser, kOwner, "128", {aes}));
        bool was_encrypted = false;
        ASSERT_EQ(PlainCopy(encrypted, copy, {kUser, "", ""}, &was_encrypted), 0);
        auto document = OpenPlain(copy);
        ASSERT_TRUE(document->isOk());
        EXPECT_EQ(PageContents(*document), pages);
    }
}

// A document that forbids printing opens only with the owner password, which
// grants every permission; a wrong password, AES-256 (revision 6) and a file
// without encryption are answered as the kit's reader needs.
TEST(PdfPlainCopy, PermissionsPasswordsAndRevisions) {
    if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
    tess_test::TempDir dir;
    const std::string plain = dir.file("plain.pdf");
    WritePlainPdf(plain);
    struct Refusal {
        const char* name;
        const char* user;
        const char* bits;
        std::vector<std::string> options;
        pdf_credentials credentials;
        int expected;
    };
    // Expected 0 means that the document opens. qpdf spells the ban on printing --print=n at 40
    // bits and --print=none at 128. The owner password lifts the ban even when it is given in the
    // first field, as the password to open with.
    const Refusal cases[] = {
        {"R2 without print, empty user password", "", "40", {"--print=n"}, {"", "", ""}, KIT_E_invalidaccess},
        {"R2 without print, owner password", "", "40", {"--print=n"}, {"", kOwner, ""}, 0},
        {"R4 without print, user password",
         kUser,
         "128",
         {"--use-aes=y", "--print=none"},
         {kUser, "", ""},
         KIT_E_invalidaccess},
        {"R4 without print, owner as open password",
         kUser,
         "128",
         {"--use-aes=y", "--print=none"},
         {kOwner, "", ""},
         0},
        {"R3 wrong password", kUser, "128", {"--use-aes=n"}, {"wrong", "also wrong", ""}, KIT_E_invalidaccess},
        {"R3 no password", kUser, "128", {"--use-aes=n"}, {"", "", ""}, KIT_E_invalidaccess},
        {"R6 AES-256", kUser, "256", {}, {kUser, "", ""}, KIT_E_invalidaccess},
    };
    int n = 0;
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string encrypted = dir.file("enc" + std::to_string(n) + ".pdf");
        const std::string copy = dir.file("copy" + std::to_string(n++) + ".pdf");
        ASSERT_TRUE(QpdfEncrypt(plain, encrypted, c.user, kOwner, c.bits, c.options));
        bool was_encrypted = false;
        EXPECT_EQ(PlainCopy(encrypted, copy, c.credentials, &was_encrypted), c.expected);
        EXPECT_TRUE(was_encrypted);
        // A refused document writes nothing of itself.
        EXPECT_EQ(std::filesystem::file_size(copy) > 0, c.expected == 0);
    }
    // Starts true here, to show that a plain file clears it. The call still succeeds and leaves
    // the copy empty, so the flag and not the return code tells a plain file from a decrypted one.
    bool was_encrypted = true;
    EXPECT_EQ(PlainCopy(plain, dir.file("none.pdf"), {}, &was_encrypted), 0);
    EXPECT_FALSE(was_encrypted);
    EXPECT_EQ(std::filesystem::file_size(dir.file("none.pdf")), 0u);
    EXPECT_EQ(PlainCopy(dir.file("missing.pdf"), dir.file("m.pdf"), {}, &was_encrypted), KIT_E_ioerror);
}

// A cross-reference entry of the /Encrypt dictionary that points elsewhere makes Poppler rebuild
// the table, and with it the trailer, while the dictionary is fetched: the trailer's entry read
// before must not be used after.
TEST(PdfPlainCopy, AnEncryptDictionaryFoundOnlyByRebuildingTheTableIsRead) {
    if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
    tess_test::TempDir dir;
    const std::string plain = dir.file("plain.pdf"), encrypted = dir.file("enc.pdf");
    WritePlainPdf(plain);
    // Without object streams qpdf writes a classic table of text lines, which the edit below can
    // find and change.
    ASSERT_TRUE(QpdfEncrypt(plain, encrypted, kUser, kOwner, "40", {}, {"--object-streams=disable"}));
    std::string bytes = tess_test::ReadFileBytes(encrypted);
    const size_t entry = bytes.find("/Encrypt ", bytes.rfind("trailer"));
    const size_t table = bytes.rfind("xref\n0 ");
    ASSERT_NE(entry, std::string::npos);
    ASSERT_NE(table, std::string::npos);
    // 9 is the length of "/Encrypt "; stoi stops at the blank, so "/Encrypt 7 0 R" gives 7.
    const int number = std::stoi(bytes.substr(entry + 9));
    // Steps over the line "xref" and the line with the object range to the first entry.
    const size_t first = bytes.find('\n', bytes.find('\n', table) + 1) + 1;
    // An entry is 20 bytes long and begins with a ten-digit offset. The table starts at object 0,
    // so object 7 has its entry at first + 140. Ten digits replace ten, so no other offset in the
    // file moves.
    bytes.replace(first + size_t(number) * 20, 10, "0000000000");
    tess_test::WriteFileBytes(encrypted, bytes);
    bool was_encrypted = false;
    EXPECT_EQ(PlainCopy(encrypted, dir.file("copy.pdf"), {kUser, "", ""}, &was_encrypted), 0);
    EXPECT_TRUE(was_encrypted);
    EXPECT_EQ(PageContents(*OpenPlain(dir.file("copy.pdf"))), std::vector<std::string>{kContent});
}

}  // namespace
