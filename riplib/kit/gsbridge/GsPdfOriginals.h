#pragma once
#include <string>
#include <vector>

#include "riplib/kit/gsbridge/GsHeldFile.h"

namespace gsbridge {

// The original PDF files that the job opened with PDFfile, read through Poppler
// for their page count and rotation; pdffront draws their pages later. Each is
// held open from the moment it was checked: the job's interpreter may put
// something else under the file's name before its pages are drawn.
class GsPdfOriginals {
  public:
    struct Document {
        // What Poppler reads: the original, or the copy made of it.
        GsHeldFile file;
        bool copy = false;
        std::vector<int> rotations;  // per page, degrees
    };

    // The documents a load may hold open at once: each takes a descriptor of
    // the host until the load ends.
    static constexpr size_t kMaxDocuments = 256;

    // Opens the file when it is one of the readable files or lies in one of the
    // readable folders; returns its handle (from 1), or 0 with the PostScript
    // error name in error. copyFolder is the job's own folder: a file there is
    // read from a copy of it as it stood when it was opened. An encrypted file
    // is opened through the security handlers with the load's credentials, and
    // its plain copy stands in for it from then on, as does the repaired copy
    // of a damaged one; every copy is an unnamed file in copyFolder. Why the
    // file is refused goes into reason.
    int Open(const std::string& path, const std::vector<std::string>& readableFolders,
             const std::vector<std::string>& readableFiles, const std::string& copyFolder, std::string& error,
             std::string& reason);
    // NULL for an unknown handle.
    const Document* Find(int handle) const;
    // The bytes the copies take on disk, which no folder shows.
    size_t CopyBytes() const;

  private:
    std::vector<Document> m_documents;
};

// The real path of path when it is one of the files or lies inside one of the
// folders; empty otherwise.
std::string PermittedPath(const std::string& path, const std::vector<std::string>& folders,
                          const std::vector<std::string>& files = {});

}  // namespace gsbridge
