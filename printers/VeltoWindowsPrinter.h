#pragma once
#include "printers/VeltoHandlePrinter.h"

typedef struct _http_s http_t;

// A print queue of the system's spooler (CUPS): each tile of a job becomes one raw document.
class VeltoWindowsPrinter : public VeltoHandlePrinter {
  public:
    using VeltoHandlePrinter::VeltoHandlePrinter;
    ~VeltoWindowsPrinter() override;

    int GetType() override { return kWindowsPrinter; }
    bool IsOpen() override { return m_http != nullptr; }
    bool OpenHandle(const std::string& name) override;
    bool BeginDocument(const char* document, const char* tile) override;
    bool EndDocument() override;
    int DoWrite(const char* bytes, int length) override;
    void DoClose() override;

    // The spooler's document name of a tile: the document, then the tile in parentheses.
    static std::string DocumentName(const char* document, const char* tile);

  private:
    void AbortDocument();
    void ClosePrinter();

    http_t* m_http = nullptr;
    bool m_docStarted = false;
    int m_jobId = 0;
    std::string m_document;
};
