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

class pdf_raw_document {
  public:
    pdf_raw_document();
    ~pdf_raw_document();
    pdf_raw_document(const pdf_raw_document&) = delete;
    pdf_raw_document& operator=(const pdf_raw_document&) = delete;

    // False when the file cannot be opened or holds no readable table.
    bool open(const std::string& path);

    XRef* xref() const { return m_xref.get(); }
    // The trailer's /Encrypt as it stands (a reference, a dictionary or null).
    const Object& encrypt_entry() const;
    // The /Encrypt dictionary and the /ID array.
    Object encrypt() const;
    Object id() const;

  private:
    std::unique_ptr<GooFile> m_file;
    std::unique_ptr<FileStream> m_stream;
    std::unique_ptr<XRef> m_xref;
};
