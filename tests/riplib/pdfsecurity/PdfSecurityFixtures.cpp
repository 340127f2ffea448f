/*
 * Builds the input documents of these tests and runs the plain copy on them. A small PDF is
 * written from fixed strings, the qpdf program is started as a child process to encrypt it, and
 * the copy routine is then called on file descriptors opened here. The strings are shared so that
 * a test can compare a decrypted copy with what went in. A caller checks first that qpdf is
 * present and gives each copy a new file name.
 */
#include "tests/riplib/pdfsecurity/PdfSecurityFixtures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "riplib/pdfsecurity/pdf_plain_copy.h"
#include "tests/support/PdfObjects.h"

extern char** environ;

namespace pdfsecurity_test {

// The extern declarations in the header give these const arrays external linkage; without them
// they would be local to this file.
const char kContent[] = "0 0 1 rg 10 10 80 40 re f\n1 0 0 RG 2 w 5 5 m 95 55 l S\n";
const char kTitle[] = "Tessaline plates";
const char kAuthor[] = "plates";

void WritePlainPdf(const std::string& path) {
    const std::string content = kContent;
    std::ofstream(path, std::ios::binary) << tess_test::PdfFromObjects(
        {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 60] /Contents 4 0 R >>",
            "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
            "<< /Title (" + std::string(kTitle) + ") /Author (" + std::string(kAuthor) + ") >>",
        },
        "/Info 5 0 R");
}

int Run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawn needs the null at the end. It does not search PATH, so the first argument must
    // be a path.
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A child killed by a signal gives -1 as well.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool QpdfEncrypt(const std::string& in, const std::string& out, const std::string& user, const std::string& owner,
                 const std::string& bits, const std::vector<std::string>& options,
                 const std::vector<std::string>& general) {
    std::vector<std::string> argv = {"/usr/bin/qpdf", "--allow-weak-crypto"};
    argv.insert(argv.end(), general.begin(), general.end());
    // The three values after --encrypt go by position; "--" ends the encryption options.
    argv.insert(argv.end(), {"--encrypt", user, owner, bits});
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"--", in, out});
    // qpdf exits with 3 for warnings, the file written all the same.
    const int status = Run(argv);
    return status == 0 || status == 3;
}

bool HaveQpdf() { return access("/usr/bin/qpdf", X_OK) == 0; }

int PlainCopy(const std::string& path, const std::string& copy_path, const pdf_credentials& credentials,
              bool* encrypted) {
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // O_EXCL makes an existing copy_path fail, which leaves out at -1. The copy is called even
    // then, and its answer is returned.
    const int out = ::open(copy_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const int rc = pdf_plain_copy(in, out, credentials, encrypted);
    for (const int fd : {in, out}) {
        if (fd >= 0) ::close(fd);
    }
    return rc;
}

}  // namespace pdfsecurity_test
