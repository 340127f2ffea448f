#include "riplib/kit/gsbridge/GsPdfOriginals.h"

#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/gsbridge/GsPdfRepair.h"
#include "riplib/kit/gsbridge/GsPlainCopy.h"
#include "riplib/kit/pdfread/DescriptorStream.h"

namespace gsbridge {

namespace {

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// Whether the folder that holds path (links resolved) is one of the folders or
// lies below one; the file itself need not exist.
bool InsideFolders(const std::string& path, const std::vector<std::string>& folders) {
    const size_t slash = path.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return false;
    std::string real = RealPath(parent);
    if (real.empty()) return false;
    if (real.back() != '/') real += '/';
    for (const std::string& folder : folders) {
        std::string root = RealPath(folder);
        if (root.empty()) continue;
        if (root.back() != '/') root += '/';
        if (real.compare(0, root.size(), root) == 0) return true;
    }
    return false;
}

}  // namespace

std::string PermittedPath(const std::string& path, const std::vector<std::string>& folders,
                          const std::vector<std::string>& files) {
    std::string real = RealPath(path);
    if (real.empty()) return {};
    for (const std::string& file : files) {
        if (!file.empty() && RealPath(file) == real) return real;
    }
    for (const std::string& folder : folders) {
        std::string root = RealPath(folder);
        if (root.empty()) continue;
        if (root.back() != '/') root += '/';
        if (real.compare(0, root.size(), root) == 0) return real;
    }
    return {};
}

int GsPdfOriginals::Open(const std::string& path, const std::vector<std::string>& readableFolders,
                         const std::vector<std::string>& readableFiles, const std::string& copyFolder,
                         std::string& error, std::string& reason) {
    if (m_documents.size() >= kMaxDocuments) {
        error = "limitcheck";
        reason = "the job has opened " + std::to_string(kMaxDocuments) + " PDF files, as many as it may";
        return 0;
    }
    const std::string real = PermittedPath(path, readableFolders, readableFiles);
    if (real.empty()) {
        // Outside the readable folders a missing file and an existing one get the
        // same answer, so the job learns nothing of what lies there. Inside them
        // the job may know that a file is missing.
        error =
            InsideFolders(path, readableFolders) && RealPath(path).empty() ? "undefinedfilename" : "invalidfileaccess";
        return 0;
    }
    // What is read from now on is the file the path led to when it was
    // checked; a path that leads elsewhere by the time it is opened is refused
    // as one outside the folders.
    GsHeldFile file = GsHeldFile::OpenPlain(real);
    if (!file.ok() && errno == EINVAL) {
        error = "ioerror";
        reason = "it is not a plain file";
        return 0;
    }
    if (!file.NamedBy(real)) {
        error = "invalidfileaccess";
        return 0;
    }
    // A file in the job's own folder the job may rewrite while its pages are
    // drawn: what is read is a copy of it as it stood now. The copies have no
    // name, so the job can neither read nor change them.
    bool copy = false;
    if (InsideFolders(real, {copyFolder})) {
        GsHeldFile own = GsHeldFile::Unnamed(copyFolder);
        if (!CopyFileBytes(file.fd(), own.fd())) {
            error = "ioerror";
            reason = "no copy of it can be written";
            return 0;
        }
        file = std::move(own);
        copy = true;
    }
    // Poppler knows no security handler of ours: it reads the plain copy that the
    // installed handlers write with the load's credentials.
    GsHeldFile plain = GsHeldFile::Unnamed(copyFolder);
    bool encrypted = false;
    const int rc = PlainCopy(file.fd(), plain.fd(), &encrypted, &reason);
    // A table that only Poppler's fuller repair reads is left to it (below).
    if (rc != 0 && (encrypted || rc != KIT_E_ioerror)) {
        error = kit_error_name(rc);
        return 0;
    }
    if (encrypted) {
        file = std::move(plain);
        copy = true;
    }
    // Poppler reads its settings through this global; whoever comes first makes it.
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    std::unique_ptr<PDFDoc> opened = kitpdfread::OpenHeldPdf(file.fd());
    if (!opened || !opened->isOk()) {
        // What Poppler cannot repair (a file cut short, a trailer gone) is
        // repaired as Ghostscript repairs it, into a copy that is read instead.
        GsHeldFile repaired = GsHeldFile::Unnamed(copyFolder);
        std::string damage;
        if (RepairPdf(file.fd(), repaired.fd(), &damage) == 0) opened = kitpdfread::OpenHeldPdf(repaired.fd());
        if (damage.empty() && (!opened || !opened->isOk())) damage = "it cannot be repaired";
        if (!damage.empty()) {
            error = "ioerror";
            reason = "the file is damaged: " + damage;
            return 0;
        }
        file = std::move(repaired);
        copy = true;
    }
    PDFDoc& document = *opened;
    // Whatever is encrypted opens through our handlers or not at all.
    if (document.isEncrypted()) {
        error = "invalidaccess";
        return 0;
    }
    Document entry{std::move(file), copy, {}};
    for (int page = 1; page <= document.getNumPages(); ++page) entry.rotations.push_back(document.getPageRotate(page));
    m_documents.push_back(std::move(entry));
    return int(m_documents.size());
}

size_t GsPdfOriginals::CopyBytes() const {
    size_t bytes = 0;
    for (const Document& document : m_documents) bytes += document.copy ? document.file.DiskBytes() : 0;
    return bytes;
}

const GsPdfOriginals::Document* GsPdfOriginals::Find(int handle) const {
    return handle >= 1 && size_t(handle) <= m_documents.size() ? &m_documents[size_t(handle) - 1] : nullptr;
}

}  // namespace gsbridge
