// The public-key handler with a certificate, key, PKCS#12 file and enveloped
// seed made in the test with OpenSSL: the recipient that the certificate
// opens gives the key; a foreign certificate, a short seed and a wrong store
// password are refused.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <poppler/GlobalParams.h>
#include <poppler/Object.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/pdfsecurity/pdf_plain_copy.h"
#include "riplib/pdfsecurity/pdf_raw_document.h"
#include "riplib/pdfsecurity/pdf_security.h"
#include "tests/support/PdfObjects.h"
#include "tests/support/TempDir.h"

namespace {

// Protects the PKCS#12 file; the documents themselves have no password here.
const char kStorePassword[] = "store secret";

// A key with its self-signed certificate.
struct Identity {
    // Both are owned here and freed by the destructor, so an Identity must not be copied.
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;

    // The identities share one subject name, and a PKCS#7 recipient is found by issuer and serial
    // number, so the serial is what tells them apart. Two identities in one test need different
    // serials.
    explicit Identity(long serial) {
        key = EVP_RSA_gen(2048);
        certificate = X509_new();
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
        X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Tessaline test"),
                                   -1, -1, 0);
        // An issuer equal to the subject makes the certificate self-signed. The signature covers
        // the fields set so far, so signing has to come last.
        X509_set_issuer_name(certificate, name);
        X509_sign(certificate, key, EVP_sha256());
    }
    ~Identity() {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }

    void WritePkcs12(const std::string& path, const char* password) const {
        // The zeros leave the ciphers and iteration counts to OpenSSL's defaults. i2d_PKCS12
        // allocates the buffer because der starts out null, hence the OPENSSL_free.
        PKCS12* p12 = PKCS12_create(password, "test", key, certificate, nullptr, 0, 0, 0, 0, 0);
        unsigned char* der = nullptr;
        const int length = i2d_PKCS12(p12, &der);
        // The unnamed stream is destroyed, and so flushed and closed, at the end of this
        // statement; the file is complete when the method returns.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(der), length);
        OPENSSL_free(der);
        PKCS12_free(p12);
    }

    // The content enveloped for this identity, DER-encoded.
    std::string Envelope(const std::string& content) const {
        STACK_OF(X509)* recipients = sk_X509_new_null();
        // The list holds the bare pointer without a reference of its own, and sk_X509_free below
        // frees just the list, so the certificate stays with this object.
        sk_X509_push(recipients, certificate);
        BIO* in = BIO_new_mem_buf(content.data(), int(content.size()));
        // PKCS7_BINARY keeps the bytes as they are instead of translating line ends as for text.
        // The content key is random, so two envelopes of the same content differ: a test must use
        // one envelope for both the dictionary and FileKey.
        PKCS7* p7 = PKCS7_encrypt(recipients, in, EVP_aes_128_cbc(), PKCS7_BINARY);
        unsigned char* der = nullptr;
        const int length = i2d_PKCS7(p7, &der);
        std::string bytes(reinterpret_cast<const char*>(der), size_t(length));
        OPENSSL_free(der);
        PKCS7_free(p7);
        BIO_free(in);
        sk_X509_free(recipients);
        return bytes;
    }
};

// Gives a PDF hex string, brackets included: the byte 0xA5 becomes <A5>. The loop variable is
// unsigned so that the shift yields 0 to 15 for bytes from 0x80 up.
std::string Hex(const std::string& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text = "<";
    for (unsigned char c : bytes) {
        text += kHex[c >> 4];
        text += kHex[c & 15];
    }
    return text + ">";
}

const std::string kSeed = "0123456789abcdefghij";  // 20 bytes
// The permission word, high byte first: 0xFFFFFFFC. With the seed it makes the 24 bytes that are
// enveloped. The bit of value 4 allows printing; it is set in 0xFC and clear in 0xF8.
const std::string kPermissions = std::string("\xFF\xFF\xFF\xFC", 4);

// AES-128-CBC of an object's string or stream with the key of the PDF
// reference's algorithm, written here with OpenSSL's primitives.
std::string AesEncrypt(const std::string& file_key, int num, int gen, const std::string& plain) {
    std::string material = file_key;
    // The object number goes in as three bytes and the generation as two, low byte first: object 4
    // adds 04 00 00 00 00. With a 16-byte file key and the four bytes of salt, 25 bytes are
    // hashed, and the whole MD5 digest is the key.
    material += char(num & 0xFF);
    material += char((num >> 8) & 0xFF);
    material += char((num >> 16) & 0xFF);
    material += char(gen & 0xFF);
    material += char((gen >> 8) & 0xFF);
    material += "sAlT";
    unsigned char key[16], iv[16];
    unsigned int size = 0;
    EVP_Digest(material.data(), material.size(), key, &size, EVP_md5(), nullptr);
    RAND_bytes(iv, 16);
    std::string out(reinterpret_cast<const char*>(iv), 16);
    // Padding adds 1 to 16 bytes, so this is enough room. "a stream" has 8 bytes: n is 0, m is 16,
    // and the result is 32 bytes with the IV in front.
    std::string cipher(plain.size() + 16, '\0');
    int n = 0, m = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, iv);
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(cipher.data()), &n,
                      reinterpret_cast<const unsigned char*>(plain.data()), int(plain.size()));
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(cipher.data()) + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    return out + cipher.substr(0, size_t(n + m));
}

// The file key of one recipient list: SHA-1 over the seed and the recipients, cut to 16 bytes.
std::string FileKey(const std::string& recipient) {
    // The recipient goes in as its DER bytes, not as the hex text that stands in the dictionary.
    const std::string material = kSeed + recipient;
    unsigned char digest[20];
    unsigned int size = 0;
    EVP_Digest(material.data(), material.size(), digest, &size, EVP_sha1(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), 16);
}

// In the s5 form the recipients belong to a crypt filter, which /StmF and /StrF both name, so
// streams and strings share one file key.
std::string S5Encrypt(const std::string& recipient) {
    return "<< /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V 4 /Length 128 /CF << /DefaultCryptFilter << /CFM "
           "/AESV2 /Recipients [" +
           Hex(recipient) + "] /Length 16 >> >> /StmF /DefaultCryptFilter /StrF /DefaultCryptFilter >>";
}

// Its own name: in a unity batch with the handler tests, a file-local kContent would be the one
// those tests find before the shared fixture's.
const char kRecipientContent[] = "0 0 1 rg 10 10 80 40 re f\n";

// A one-page document encrypted for the recipient, its content stream and title by AESV2.
void WriteDocument(const std::string& path, const std::string& encrypt, const std::string& file_key) {
    // The object numbers are part of the key: 4 for the content here and 6 for the title below
    // must match the positions in the list, counted from 1. The /Encrypt dictionary, object 5, is
    // written in the clear.
    const std::string content = AesEncrypt(file_key, 4, 0, kRecipientContent);
    std::ofstream(path, std::ios::binary) << tess_test::PdfFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 60] /Contents 4 0 R >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream", encrypt,
         "<< /Title " + Hex(AesEncrypt(file_key, 6, 0, "certificate plates")) + " >>"},
        "/Encrypt 5 0 R /Info 6 0 R /ID [<00112233445566778899AABBCCDDEEFF> <00>]");
}

class PublicKey : public ::testing::Test {
  protected:
    // Runs the handler's setup on the raw document; -1 when the file does not open. The document
    // and both objects are gone at return while the tests go on using the handler, so it must not
    // depend on them.
    int OpenHandler(const std::string& path, const char* pkcs12, const char* password, pdf_security** handler) {
        pdf_raw_document document;
        if (!document.open(path)) return -1;
        Object encrypt = document.encrypt();
        Object id = document.id();
        pdf_security_context context;
        context.encrypt = &encrypt;
        context.id = &id;
        context.password = reinterpret_cast<const uint8_t*>(password);
        context.password_length = std::strlen(password);
        context.pkcs12_file = pkcs12;
        const int rc = pdf_security_setup(&context);
        *handler = context.handler;
        return rc;
    }

    tess_test::TempDir m_dir;
    Identity m_me{1001};
};

// Checks one document at two levels: first through the handler, then through the plain copy as
// Poppler reads it back.
TEST_F(PublicKey, TheRecipientsCertificateOpensTheDocument) {
    const std::string p12 = m_dir.file("me.p12");
    m_me.WritePkcs12(p12, kStorePassword);
    const std::string recipient = m_me.Envelope(kSeed + kPermissions);
    const std::string path = m_dir.file("s5.pdf");
    WriteDocument(path, S5Encrypt(recipient), FileKey(recipient));

    pdf_security* handler = nullptr;
    ASSERT_EQ(OpenHandler(path, p12.c_str(), kStorePassword, &handler), 0);
    EXPECT_EQ(pdf_security_permissions(handler), 0xFFFFFFFCu);
    std::string plain;
    // The same object number, 4 0, must be given to both sides; another would derive another key.
    EXPECT_EQ(pdf_security_decrypt_all(handler, 4, 0, PDF_SECURITY_STREAM, nullptr,
                                       AesEncrypt(FileKey(recipient), 4, 0, "a stream"), plain),
              0);
    EXPECT_EQ(plain, "a stream");
    pdf_security_release(handler);

    // The kit's reader takes the PKCS#12 file and its password from the load's credentials.
    bool encrypted = false;
    ASSERT_EQ(PlainCopy(path, m_dir.file("copy.pdf"), {kStorePassword, "", p12}, &encrypted), 0);
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    PDFDoc copy(std::make_unique<GooString>(m_dir.file("copy.pdf").c_str()));
    ASSERT_TRUE(copy.isOk());
    std::unique_ptr<GooString> title(copy.getDocInfoStringEntry("Title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->toStr(), "certificate plates");
    Object contents = copy.getPage(1)->getContents();
    std::string text;
    contents.streamReset();
    for (int c; (c = contents.streamGetChar()) != EOF;) text += char(c);
    EXPECT_EQ(text, kRecipientContent);
}

TEST_F(PublicKey, ForeignCertificatesShortSeedsAndWrongStoresAreRefused) {
    const std::string p12 = m_dir.file("me.p12");
    m_me.WritePkcs12(p12, kStorePassword);
    Identity other(2002);
    struct Case {
        const char* name;
        std::string recipient;
        const char* pkcs12;
        const char* password;
        int expected;
    };
    // The seed of 20 bytes with 3 permission bytes makes 23 instead of 24, and 0xF8 clears the
    // printing bit. The foreign envelope is well formed, but the store has no key that opens it.
    const Case cases[] = {
        {"a foreign certificate", other.Envelope(kSeed + kPermissions), p12.c_str(), kStorePassword,
         KIT_E_invalidaccess},
        {"a 23-byte seed", m_me.Envelope(kSeed + kPermissions.substr(0, 3)), p12.c_str(), kStorePassword,
         KIT_E_rangecheck},
        {"no print permission", m_me.Envelope(kSeed + std::string("\xFF\xFF\xFF\xF8", 4)), p12.c_str(), kStorePassword,
         KIT_E_invalidaccess},
        {"a wrong store password", m_me.Envelope(kSeed + kPermissions), p12.c_str(), "not it", KIT_E_invalidaccess},
        {"no PKCS#12 file named", m_me.Envelope(kSeed + kPermissions), nullptr, kStorePassword, KIT_E_invalidaccess},
        {"a missing PKCS#12 file", m_me.Envelope(kSeed + kPermissions), "/nonexistent/me.p12", kStorePassword,
         KIT_E_ioerror},
        {"a recipient that is no message", "not DER", p12.c_str(), kStorePassword, KIT_E_typecheck},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.file("case.pdf");
        std::remove(path.c_str());
        WriteDocument(path, S5Encrypt(c.recipient), FileKey(c.recipient));
        pdf_security* handler = nullptr;
        EXPECT_EQ(OpenHandler(path, c.pkcs12, c.password, &handler), c.expected);
        // A refusal leaves the handler null, so there is nothing to release.
        EXPECT_EQ(handler, nullptr);
    }
}

// "adbe.pkcs7.s4" keeps its recipients in the /Encrypt dictionary itself.
TEST_F(PublicKey, S4RecipientsInTheEncryptDictionary) {
    const std::string p12 = m_dir.file("me.p12");
    m_me.WritePkcs12(p12, kStorePassword);
    Identity other(3003);
    // The first recipient is another's: the search goes on to ours.
    const std::string theirs = other.Envelope(kSeed + kPermissions), mine = m_me.Envelope(kSeed + kPermissions);
    const std::string path = m_dir.file("s4.pdf");
    // Nothing is decrypted in this test, so the key for the content and title has no part in the
    // result; setup and the permissions are what counts.
    WriteDocument(path,
                  "<< /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s4 /V 2 /Length 128 /Recipients [" + Hex(theirs) +
                      " " + Hex(mine) + "] >>",
                  std::string(16, '\0'));
    pdf_security* handler = nullptr;
    ASSERT_EQ(OpenHandler(path, p12.c_str(), kStorePassword, &handler), 0);
    EXPECT_EQ(pdf_security_permissions(handler), 0xFFFFFFFCu);
    pdf_security_release(handler);
}

}  // namespace
