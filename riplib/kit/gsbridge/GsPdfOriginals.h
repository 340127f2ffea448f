#pragma once
#include <string>
#include <vector>

namespace gsbridge {

// The original PDF files that the job opened with PDFfile, read through Poppler
// for their page count and rotation; pdffront draws their pages later.
class GsPdfOriginals {
  public:
    struct Document {
        std::string path;            // the file Poppler reads: the original, or its plain copy
        std::vector<int> rotations;  // per page, degrees
    };

    // Opens the file when it is one of the readable files or lies in one of the
    // readable folders; returns its handle (from 1), or 0 with the PostScript
    // error name in error. An encrypted file is opened through the security
    // handlers with the load's credentials, and its plain copy, written into
    // plainFolder, stands in for it from then on; why a security handler refused
    // the file goes into reason.
    int Open(const std::string& path, const std::vector<std::string>& readableFolders,
             const std::vector<std::string>& readableFiles, const std::string& plainFolder, std::string& error,
             std::string& reason);
    // NULL for an unknown handle.
    const Document* Find(int handle) const;
    // The files the documents are read from.
    std::vector<std::string> Paths() const;

  private:
    std::vector<Document> m_documents;
};

// The real path of path when it is one of the files or lies inside one of the
// folders; empty otherwise.
std::string PermittedPath(const std::string& path, const std::vector<std::string>& folders,
                          const std::vector<std::string>& files = {});

}  // namespace gsbridge
