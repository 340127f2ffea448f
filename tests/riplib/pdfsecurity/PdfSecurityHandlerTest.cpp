// The security handlers at their interface: the checks of the /Encrypt
// dictionary, and decryption of strings and streams piece by piece.
#include <gtest/gtest.h>

#include <poppler/Object.h>
#include <poppler/Stream.h>
#include <poppler/XRef.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/pdfsecurity/pdf_raw_document.h"
#include "riplib/pdfsecurity/pdf_security.h"
#include "tests/riplib/pdfsecurity/PdfSecurityFixtures.h"
#include "tests/support/PdfObjects.h"
#include "tests/support/TempDir.h"

namespace {

using namespace pdfsecurity_test;

// 64 hex digits make 32 bytes, the length of a well-formed /O or /U; the <0011> case below is too
// short.
const std::string kHex32 = "<" + std::string(64, 'A') + ">";
const char kStdCF[] = "/Filter /Standard /V 4 /R 4 /Length 128 ";

struct DictCase {
    const char* encrypt;
    int expected;
};

// Every case fails before or at the password check with the code the handler gives.
TEST(PdfSecuritySetup, TheEncryptDictionaryIsChecked) {
    const std::string std_o_u = " /O " + kHex32 + " /U " + kHex32;
    // Complete but for the crypt filters, so the cases built on it differ just in what follows.
    const std::string cf = std::string(kStdCF) + std_o_u + " /P -4 ";
    // Several dictionaries also lack /O, /U and /P, yet expect the code for the entry under test:
    // that entry has to be checked first. /Length 44 is no multiple of 8, and 136 is over 128. The
    // cases with a bad filter and no /StmF show that the filters in /CF are checked even when
    // nothing names them.
    const std::vector<std::pair<std::string, int>> cases = {
        {"/V 1 /R 2" + std_o_u + " /P -4", KIT_E_invalidaccess},  // no /Filter
        {"/Filter /Standard /V (one) /R 2", KIT_E_typecheck},
        {"/Filter /Standard /V 2 /Length 44 /R 3", KIT_E_rangecheck},
        {"/Filter /Standard /V 2 /Length 136 /R 3", KIT_E_rangecheck},
        {"/Filter /Standard /V 2 /Length (128) /R 3", KIT_E_typecheck},
        {"/Filter /Standard /V 3 /R 3", KIT_E_invalidaccess},
        {"/Filter /Standard /V 5 /R 6", KIT_E_invalidaccess},
        {"/Filter /Standard /SubFilter /adbe.x509.rsa_sha1 /V 1 /R 2", KIT_E_invalidaccess},
        {"/Filter /Standard /V 2 /R 5" + std_o_u + " /P -4", KIT_E_invalidaccess},
        {"/Filter /Standard /V 2" + std_o_u + " /P -4", KIT_E_typecheck},  // no /R
        {"/Filter /Standard /V 2 /R 3 /O <0011> /U " + kHex32 + " /P -4", KIT_E_typecheck},
        {"/Filter /Standard /V 2 /R 3" + std_o_u + " /P (all)", KIT_E_typecheck},
        {"/Filter /Standard /V 2 /R 3" + std_o_u, KIT_E_invalidaccess},             // no /P
        {"/Filter /Standard /V 2 /R 3" + std_o_u + " /P -4", KIT_E_invalidaccess},  // not the password
        {cf, KIT_E_invalidaccess},                                                  // no /CF
        {cf + "/CF 5", KIT_E_typecheck},
        {cf + "/CF << >>", KIT_E_rangecheck},
        {cf + "/CF << /StdCF 3 >>", KIT_E_typecheck},
        {cf + "/CF << /StdCF << /CFM /AESV3 >> >>", KIT_E_invalidaccess},
        {cf + "/CF << /StdCF << /CFM 2 >> >>", KIT_E_typecheck},
        {cf + "/CF << /StdCF << /CFM /AESV2 >> >> /StmF /Other", KIT_E_invalidaccess},
        {cf + "/CF << /StdCF << /CFM /AESV2 >> >> /StrF 7", KIT_E_typecheck},
        {cf + "/CF << /StdCF << /CFM /AESV2 >> >> /EncryptMetadata 1", KIT_E_typecheck},
        {"/Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V 2", KIT_E_typecheck},
        {"/Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s4 /V 2 /Length 128", KIT_E_invalidaccess},
        {"/Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s4 /V 2 /Recipients 5", KIT_E_typecheck},
        {"/Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s4 /V 2 /Recipients [<3000>]", KIT_E_invalidaccess},
    };
    tess_test::TempDir dir;
    for (const auto& [entries, expected] : cases) {
        SCOPED_TRACE(entries);
        const std::string path = dir.file("case.pdf");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << tess_test::PdfFromObjects(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>", "<< " + entries + " >>"},
            "/Encrypt 3 0 R /ID [<00112233445566778899AABBCCDDEEFF> <00>]");
        pdf_raw_document document;
        ASSERT_TRUE(document.open(path));
        Object encrypt = document.encrypt();
        Object id = document.id();
        // No password is set, so a dictionary that passes the other checks ends at the password
        // check.
        pdf_security_context context;
        context.encrypt = &encrypt;
        context.id = &id;
        EXPECT_EQ(pdf_security_setup(&context), expected);
        EXPECT_EQ(context.handler, nullptr);
        // A failed password gives the same code, so error_info is what proves that the unknown
        // /CFM caused this one.
        if (entries.find("AESV3") != std::string::npos) {
            EXPECT_EQ(context.error_info, "/CFM /AESV3");
        }
    }
}

// The raw objects of a file that qpdf encrypted with AESV2 (R4, /CF).
class AesDocument : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
        WritePlainPdf(m_dir.file("plain.pdf"));
        // Uncompressed streams make the decrypted bytes equal to kContent without a further
        // decoding step.
        ASSERT_TRUE(QpdfEncrypt(m_dir.file("plain.pdf"), m_dir.file("aes.pdf"), "user", "owner", "128", {"--use-aes=y"},
                                {"--compress-streams=n"}));
        ASSERT_TRUE(m_document.open(m_dir.file("aes.pdf")));
        // These locals end with SetUp while the handler stays in use until TearDown, so the
        // handler must not depend on them.
        Object encrypt = m_document.encrypt();
        Object id = m_document.id();
        pdf_security_context context;
        context.encrypt = &encrypt;
        context.id = &id;
        context.password = reinterpret_cast<const uint8_t*>("user");
        context.password_length = 4;
        ASSERT_EQ(pdf_security_setup(&context), 0);
        m_handler = context.handler;
        EXPECT_EQ(pdf_security_permissions(m_handler) & 4, 4u);
    }
    // Runs after a skipped or failed SetUp too, with m_handler still null, so the release has to
    // accept null.
    void TearDown() override { pdf_security_release(m_handler); }

    // The page's content stream as stored, with its object number.
    std::string Content(Ref* ref) {
        XRef* xref = m_document.xref();
        Object pages = xref->getCatalog().dictLookup("Pages");
        Object page = pages.dictLookup("Kids").arrayGet(0);
        // Looked up without fetching, because the object number and generation are needed to
        // derive the key.
        const Object& contents = page.dictLookupNF("Contents");
        *ref = contents.getRef();
        Object stream = xref->fetch(*ref);
        // Takes off the stream's filters to get the bytes as they stand in the file, IV first.
        Stream* raw = stream.getStream()->getUndecodedStream();
        raw->reset();
        std::string bytes;
        for (int c; (c = raw->getChar()) != EOF;) bytes += char(c);
        return bytes;
    }
    // An /Info string as stored, with the object number of the dictionary.
    std::string InfoString(const char* key, Ref* ref) {
        // A string has no number of its own and is encrypted under that of the object that
        // contains it. The key passed in must name a string entry of /Info.
        const Object& info = m_document.xref()->getTrailerDict()->dictLookupNF("Info");
        *ref = info.getRef();
        Object dict = m_document.xref()->fetch(*ref);
        return dict.dictLookup(key).getString()->toStr();
    }
    // No crypt filter is named, so the document's own choice for the kind applies.
    int Decrypt(Ref ref, int kind, const std::string& in, std::string* out) {
        return pdf_security_decrypt_all(m_handler, ref.num, ref.gen, kind, nullptr, in, *out);
    }

    tess_test::TempDir m_dir;
    pdf_raw_document m_document;
    pdf_security* m_handler = nullptr;
};

TEST_F(AesDocument, AStreamDecryptsInPiecesIntoASmallBuffer) {
    Ref ref;
    const std::string raw = Content(&ref);
    std::string whole;
    ASSERT_EQ(Decrypt(ref, PDF_SECURITY_STREAM, raw, &whole), 0);
    EXPECT_EQ(whole, kContent);
    // Seven bytes in at a time, five out: the handler holds what does not fit.
    pdf_security_request r;
    r.handler = m_handler;
    r.object = ref.num;
    r.generation = ref.gen;
    r.kind = PDF_SECURITY_STREAM;
    std::string pieces;
    uint8_t buffer[5];
    size_t at = 0;
    int calls = 0;
    // The state is tested after the call, where null means that the input is used up and the
    // output delivered.
    do {
        // The stored stream has 72 bytes: 16 of IV, 55 of content and 1 of padding. It goes in as
        // ten pieces of 7 and one of 2; after that n is 0 and the calls just drain the handler,
        // with end_of_data still set.
        const size_t n = std::min(raw.size() - at, size_t(7));
        r.input = reinterpret_cast<const uint8_t*>(raw.data()) + at;
        r.input_length = n;
        at += n;
        r.end_of_data = at == raw.size();
        r.output = buffer;
        r.output_size = sizeof buffer;
        ASSERT_EQ(pdf_security_decrypt(&r), 0);
        // This may add nothing: the first two calls bring 14 bytes, less than the IV.
        pieces.append(reinterpret_cast<const char*>(buffer), r.written);
        // A handler that never finished would keep the loop going; the limit ends the test
        // instead.
        ASSERT_LT(++calls, 1000);
    } while (r.state != nullptr);
    EXPECT_EQ(pieces, kContent);
}

// The first 16 bytes are the initialisation vector; the padding of the last
// block is checked before it shortens the data.
TEST_F(AesDocument, StringsTruncatedOrWronglyPaddedFailCleanly) {
    Ref ref;
    std::string title = InfoString("Title", &ref), author = InfoString("Author", &ref), out;
    ASSERT_EQ(Decrypt(ref, PDF_SECURITY_STRING, title, &out), 0);
    EXPECT_EQ(out, kTitle);
    ASSERT_EQ(author.size(), 32u);  // IV and one block
    ASSERT_EQ(Decrypt(ref, PDF_SECURITY_STRING, author, &out), 0);
    EXPECT_EQ(out, kAuthor);
    // An IV with no block after it is accepted as an empty string, not refused as truncated.
    ASSERT_EQ(Decrypt(ref, PDF_SECURITY_STRING, author.substr(0, 16), &out), 0);
    EXPECT_EQ(out, "");
    // The title fills its block, so a whole block of padding (16 x 16) follows:
    // changing the block before it changes the pad.
    ASSERT_EQ(title.size(), 48u);
    for (uint8_t flip : {0x10, 0x01, 0x30}) {
        SCOPED_TRACE(int(flip));
        std::string bad = title;
        // Byte 31 is the last of the first cipher block, and CBC xors it into the last byte of the
        // next plain block, the pad count 16. The flips turn 0x10 into 0x00, 0x11 and 0x20, which
        // all lie outside 1 to 16.
        bad[31] = char(bad[31] ^ flip);
        EXPECT_EQ(Decrypt(ref, PDF_SECURITY_STRING, bad, &out), KIT_E_invalidaccess);
        EXPECT_EQ(out, "");
    }
    // 10 bytes are less than an IV, 20 are an IV and part of a block, and 47 cut the last block
    // short.
    for (size_t cut : {size_t(10), size_t(20), title.size() - 1}) {
        EXPECT_EQ(Decrypt(ref, PDF_SECURITY_STRING, title.substr(0, cut), &out), KIT_E_invalidaccess) << cut;
    }
    Ref content;
    const std::string raw = Content(&content);
    EXPECT_EQ(Decrypt(content, PDF_SECURITY_STREAM, raw.substr(0, raw.size() - 5), &out), KIT_E_invalidaccess);
    // A crypt filter the document does not have, and a kind that is neither string nor stream.
    EXPECT_EQ(pdf_security_decrypt_all(m_handler, content.num, content.gen, PDF_SECURITY_STREAM, "Missing", raw, out),
              KIT_E_invalidaccess);
    // Identity needs no entry in /CF; it passes the bytes through, IV and padding included.
    EXPECT_EQ(pdf_security_decrypt_all(m_handler, content.num, content.gen, PDF_SECURITY_STREAM, "Identity", raw, out),
              0);
    EXPECT_EQ(out, raw);
    EXPECT_EQ(pdf_security_decrypt_all(m_handler, content.num, content.gen, 9, nullptr, raw, out), KIT_E_invalidaccess);
}

// The kit hears the permissions of every document that opens (message 15, the
// word as its data); a non-zero reply refuses the document.
TEST_F(AesDocument, TheKitIsToldThePermissionsAndMayRefuse) {
    struct Heard {
        int reply = 0;
        std::vector<uintptr_t> words;
    } heard;
    device_procs procs{};
    // The lambda captures nothing, so it converts to a plain function pointer; the test's state
    // comes through priv, set from the &heard given to kit_install.
    procs.user = [](kit_device* self, uint32_t number, void* data, int length) {
        auto* h = static_cast<Heard*>(self->priv);
        if (number != 15 || length != 0) return 0;
        // The pointer value itself is the permission word and must not be followed.
        h->words.push_back(reinterpret_cast<uintptr_t>(data));
        return h->reply;
    };
    kit_chain chain{};
    kit_device* device = nullptr;
    ASSERT_EQ(kit_install(&chain, &procs, &heard, &device), 0);
    // SetUp has already run, so its own setup is not recorded. The new chain lives on this stack,
    // so the former one must be current again before the test ends.
    kit_chain* before = kit_current_chain();
    kit_set_current_chain(&chain);
    Object encrypt = m_document.encrypt();
    Object id = m_document.id();
    for (int reply : {0, int(KIT_E_invalidaccess)}) {
        heard.reply = reply;
        pdf_security_context context;
        context.encrypt = &encrypt;
        context.id = &id;
        context.password = reinterpret_cast<const uint8_t*>("owner");
        context.password_length = 5;
        // The device's reply comes back unchanged as the result of the setup, and a refusal leaves
        // no handler.
        EXPECT_EQ(pdf_security_setup(&context), reply);
        EXPECT_EQ(context.handler != nullptr, reply == 0);
        pdf_security_release(context.handler);
    }
    kit_set_current_chain(before);
    kit_remove_all(&chain);
    // The owner password grants every permission.
    EXPECT_EQ(heard.words, (std::vector<uintptr_t>{0xFFFFFFFFu, 0xFFFFFFFFu}));
}

}  // namespace
