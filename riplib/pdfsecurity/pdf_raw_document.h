#pragma once
// A PDF file's objects as the file stores them: its cross-reference table read
// by Poppler without any decryption, so that strings and streams come back
// encrypted, for our handlers to decrypt.
#include <memory>
#include <string>

class FileStream;
class GooFile;
class Object;
class XRef;

// A Poppler file that reads through a duplicate of fd, which it closes; NULL
// when there is none to be had.
std::unique_ptr<GooFile> pdf_file_on(int fd);

class pdf_raw_document {
  public:
    pdf_raw_document();
    ~pdf_raw_document();
    pdf_raw_document(const pdf_raw_document&) = delete;
    pdf_raw_document& operator=(const pdf_raw_document&) = delete;

    // False when the file cannot be opened or holds no readable table.
    bool open(const std::string& path);
    // The same, the file read through a duplicate of fd.
    bool open(int fd);

    XRef* xref() const { return m_xref.get(); }
    // A copy of the trailer's /Encrypt as it stands (a reference, a dictionary or null): fetching
    // an object can make Poppler rebuild the table, and the trailer with it.
    Object encrypt_entry() const;
    // The /Encrypt dictionary and the /ID array.
    Object encrypt() const;
    Object id() const;

  private:
    bool read(std::unique_ptr<GooFile> file);

    std::unique_ptr<GooFile> m_file;
    std::unique_ptr<FileStream> m_stream;
    std::unique_ptr<XRef> m_xref;
};
