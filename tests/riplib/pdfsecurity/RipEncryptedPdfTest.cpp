// Encrypted PDF files through the host tool and the real library: one the user
// may print rips to the plates of its plain file; one that forbids printing is
// refused.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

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

}  // namespace
