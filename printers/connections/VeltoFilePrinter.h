#pragma once
#include "printers/connections/VeltoHandlePrinter.h"

// A print file: each open creates (or truncates) the file, making its missing folders. A file
// closed before its output is complete (a document begun and not ended, or nothing written and
// no document ended since the open) is removed: a failed job leaves no half print file under
// the output name.
class VeltoFilePrinter : public VeltoHandlePrinter {
  public:
    using VeltoHandlePrinter::VeltoHandlePrinter;
    int GetType() override { return kFile; }
    bool OpenHandle(const std::string& path) override;
    bool BeginDocument(const char* document, const char* tile) override;
    bool EndDocument() override;
    int WriteHandle(const char* bytes, int length) override;
    bool CloseHandle() override;

  private:
    bool m_documentOpen = false;
    bool m_documentEnded = false;
    bool m_written = false;
};
