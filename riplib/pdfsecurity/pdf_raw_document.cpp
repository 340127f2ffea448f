/*
 * Opens a PDF file for reading its objects undecrypted, by path or by descriptor. Both ways end in
 * read, which stacks a file, a stream over it and a cross-reference table over the stream, each
 * using the one before through a plain pointer. The trailer accessors need an open that succeeded,
 * since they use the table unchecked.
 */
#include "riplib/pdfsecurity/pdf_raw_document.h"

#include <fcntl.h>
#include <unistd.h>

#include <poppler/Object.h>
#include <poppler/Stream.h>
#include <poppler/XRef.h>
#include <poppler/goo/gfile.h>

#include <cstdio>

namespace {

// The offset the last "startxref" of the file gives; 0 (the reader then
// rebuilds the table) when there is none.
Goffset start_xref(BaseStream* file, Goffset size) {
    // A file shorter than 1024 bytes is searched whole.
    const Goffset tail = size < 1024 ? size : 1024;
    std::string text(size_t(tail), '\0');
    file->setPos(size - tail);
    const int got = file->doGetChars(int(tail), reinterpret_cast<unsigned char*>(text.data()));
    text.resize(got > 0 ? size_t(got) : 0);
    const size_t at = text.rfind("startxref");
    if (at == std::string::npos) return 0;
    long long offset = 0;
    // The 9 skips the word "startxref" itself. An offset outside the file counts as none.
    return std::sscanf(text.c_str() + at + 9, "%lld", &offset) == 1 && offset >= 0 && offset < size ? offset : 0;
}

}  // namespace

// The caller's fd stays open and remains the caller's; the duplicate is closed here if no GooFile
// takes it over.
std::unique_ptr<GooFile> pdf_file_on(int fd) {
    const int own = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (own < 0) return nullptr;
    std::unique_ptr<GooFile> file = GooFile::open(own);
    if (!file) ::close(own);
    return file;
}

pdf_raw_document::pdf_raw_document() = default;

pdf_raw_document::~pdf_raw_document() {
    // The table reads from the stream, the stream from the file.
    m_xref.reset();
    m_stream.reset();
}

bool pdf_raw_document::open(const std::string& path) { return read(GooFile::open(path)); }

bool pdf_raw_document::open(int fd) { return read(pdf_file_on(fd)); }

bool pdf_raw_document::read(std::unique_ptr<GooFile> file) {
    m_file = std::move(file);
    if (!m_file) return false;
    const Goffset size = m_file->size();
    if (size <= 0) return false;
    m_stream = std::make_unique<FileStream>(m_file.get(), 0, false, size, Object(objNull));
    bool rebuilt = false;
    m_xref = std::make_unique<XRef>(m_stream.get(), start_xref(m_stream.get(), size), 0, &rebuilt);
    return m_xref->isOk();
}

Object pdf_raw_document::encrypt_entry() const { return m_xref->getTrailerDict()->dictLookupNF("Encrypt").copy(); }

Object pdf_raw_document::encrypt() const { return m_xref->getTrailerDict()->dictLookup("Encrypt"); }

Object pdf_raw_document::id() const { return m_xref->getTrailerDict()->dictLookup("ID"); }
