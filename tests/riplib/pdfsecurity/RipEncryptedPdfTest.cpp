// Encrypted PDF files through the host tool and the real library: one the user
// may print rips to the plates of its plain file; one that forbids printing is
// refused, as is every other the library cannot open, each saying why.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/options/qbxopt.h"
#include "tests/riplib/kit/gsbridge/ProgramPostScript.h"
#include "tests/riplib/library/KelvLoad.h"
#include "tests/riplib/pdfsecurity/PdfSecurityFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/TempDir.h"
#include "tests/tools/riptool/RipPlates.h"

namespace {

using namespace pdfsecurity_test;

constexpr double kDpi = 150;
const char kOneBit[] = "--bits 1";

std::string Text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(RipEncryptedPdf, AesWithAUserPasswordRipsToThePlainFilesPlates) {
    if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
    const std::string original = tess_test::CorpusFile("text_graphic_image.pdf");
    if (!std::ifstream(original)) GTEST_SKIP() << "no corpus file";
    tess_test::TempDir dir;
    const std::string encrypted = dir.file("encrypted.pdf");
    ASSERT_TRUE(QpdfEncrypt(original, encrypted, "plate-user", "plate-owner", "128", {"--use-aes=y"}));
    ASSERT_EQ(rip_test::Rip(original, kDpi, {}, dir.file("plain.tif"), dir.file("plain.log"), kOneBit), 0)
        << Text(dir.file("plain.log"));
    ASSERT_EQ(rip_test::Rip(encrypted, kDpi, {}, dir.file("enc.tif"), dir.file("enc.log"),
                            std::string(kOneBit) + " --password plate-user"),
              0)
        << Text(dir.file("enc.log"));
    // The log never shows the password.
    EXPECT_EQ(Text(dir.file("enc.log")).find("plate-user"), std::string::npos);
    for (int plate = 0; plate < 4; ++plate) {
        rip_test::Plane plain, decrypted;
        ASSERT_TRUE(rip_test::ReadPlane(dir.file("plain.tif"), plate, false, &plain));
        ASSERT_TRUE(rip_test::ReadPlane(dir.file("enc.tif"), plate, false, &decrypted));
        EXPECT_EQ(decrypted.width, plain.width);
        EXPECT_EQ(decrypted.height, plain.height);
        EXPECT_TRUE(decrypted.ink == plain.ink) << "plate " << plate;
    }
}

// The host opens it (its user password is empty); the library refuses it.
TEST(RipEncryptedPdf, ADocumentThatForbidsPrintingIsRefused) {
    if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
    tess_test::TempDir dir;
    const std::string plain = dir.file("plain.pdf");
    WritePlainPdf(plain);
    const std::string encrypted = dir.file("noprint.pdf");
    ASSERT_TRUE(QpdfEncrypt(plain, encrypted, "", "plate-owner", "128", {"--use-aes=y", "--print=none"}));
    EXPECT_NE(rip_test::Rip(encrypted, kDpi, {}, dir.file("out.tif"), dir.file("out.log"), kOneBit), 0);
    EXPECT_NE(Text(dir.file("out.log")).find("invalidaccess"), std::string::npos) << Text(dir.file("out.log"));
}

// A document the library refuses says why in the job's error text, whatever
// the host knows of it: one that needs a password it did not get, a wrong
// password, one that forbids printing, one encrypted with AES-256 (the Standard
// handler's revision 6, not built here).
TEST(RipEncryptedPdf, ARefusedDocumentSaysWhy) {
    if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
    struct Case {
        const char* name;
        const char* user;
        std::vector<std::string> options;
        const char* bits;
        const char* password;  // given to the library
        const char* reason;
    };
    const Case cases[] = {
        {"no password", "plate-user", {"--use-aes=y"}, "128", "", "it is protected by a password, and none was given"},
        {"a wrong password", "plate-user", {"--use-aes=y"}, "128", "not-it", "the password given does not open it"},
        {"printing not allowed",
         "",
         {"--use-aes=y", "--print=none"},
         "128",
         "",
         "its security settings do not allow printing"},
        {"AES-256",
         "",
         {},
         "256",
         "",
         "it is encrypted with a method that cannot be opened here (the Standard security handler, version 5, "
         "revision 6)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tess_test::TempDir dir;
        const std::string plain = dir.file("plain.pdf"), encrypted = dir.file("encrypted.pdf");
        WritePlainPdf(plain);
        ASSERT_TRUE(QpdfEncrypt(plain, encrypted, c.user, "plate-owner", c.bits, c.options));
        std::unique_ptr<QBXopt_db, int (*)(QBXopt_db*)> options(qbxopt_initialize(nullptr, 0), qbxopt_free);
        qbxopt_put(options.get(), "openpassword", c.password);
        kelv_config record = kelv_test::KelvLoad::BandRecord(dir.path().c_str(), 72);
        record.optdb = options.get();
        record.psfile = encrypted.c_str();
        kelv_test::KelvLoad load;
        ASSERT_TRUE(load.ok());
        ASSERT_EQ(load.Start(record), 0) << load.out << load.err;
        EXPECT_EQ(load.Input(gsbridge_test::PdfFileText(encrypted) +
                             gsbridge_test::PdfPageText(0, {100, 100, 0, 0, 1, 1}) + "pop\n"),
                  5);
        EXPECT_NE(load.err.find(std::string("The PDF file cannot be opened: ") + c.reason), std::string::npos)
            << load.err;
        EXPECT_NE(load.err.find("invalidaccess"), std::string::npos) << load.err;
        EXPECT_TRUE(load.streams.empty());
    }
}

}  // namespace
