#include "riplib/kit/gsbridge/GsPdfOriginals.h"

#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/goo/GooString.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace gsbridge {

namespace {

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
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
                         const std::vector<std::string>& readableFiles, std::string& error) {
    std::string real = PermittedPath(path, readableFolders, readableFiles);
    if (real.empty()) {
        error = RealPath(path).empty() ? "undefinedfilename" : "invalidfileaccess";
        return 0;
    }
    // Poppler reads its settings through this global; whoever comes first makes it.
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    PDFDoc document(std::make_unique<GooString>(real.c_str()));
    if (!document.isOk()) {
        error = "ioerror";
        return 0;
    }
    Document entry{real, {}};
    for (int page = 1; page <= document.getNumPages(); ++page) entry.rotations.push_back(document.getPageRotate(page));
    m_documents.push_back(std::move(entry));
    return int(m_documents.size());
}

const GsPdfOriginals::Document* GsPdfOriginals::Find(int handle) const {
    return handle >= 1 && size_t(handle) <= m_documents.size() ? &m_documents[size_t(handle) - 1] : nullptr;
}

}  // namespace gsbridge
