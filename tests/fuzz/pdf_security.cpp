// An encrypted PDF is outside input to the security handlers: whatever its bytes (its /Encrypt
// dictionary, its strings and streams), the plain copy that the kit's readers open may not
// crash or leak, and a copy made is a document without encryption.
#include <sys/mman.h>
#include <unistd.h>

#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "riplib/pdfsecurity/pdf_plain_copy.h"

namespace {

// The passwords the seeds were encrypted with (the owner's opens what the user's would not), and
// the identity of the public-key seeds' recipient: a key made for this fuzzer alone, its store
// opened by the user's password.
const pdf_credentials& Credentials() {
    static const pdf_credentials credentials{"user", "owner", TESS_FUZZ_PKCS12};
    return credentials;
}

struct Memfd {
    int fd = ::memfd_create("pdf_security", MFD_CLOEXEC);
    ~Memfd() {
        if (fd >= 0) ::close(fd);
    }
    bool Fill(const uint8_t* data, size_t size) const {
        for (size_t at = 0; at < size;) {
            const ssize_t n = ::write(fd, data + at, size - at);
            if (n <= 0) return false;
            at += size_t(n);
        }
        return ::lseek(fd, 0, SEEK_SET) == 0;
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Memfd input, copy;
    if (input.fd < 0 || copy.fd < 0 || !input.Fill(data, size)) return 0;
    bool encrypted = false;
    std::string reason;
    const int rc = pdf_plain_copy(input.fd, copy.fd, Credentials(), &encrypted, &reason);
    if (rc != 0 || !encrypted || ::lseek(copy.fd, 0, SEEK_END) <= 0) return 0;
    // The copy is read as the page interpreter reads it.
    PDFDoc plain(std::make_unique<GooString>("/proc/self/fd/" + std::to_string(copy.fd)));
    if (plain.isOk() && plain.isEncrypted()) std::abort();
    return 0;
}
