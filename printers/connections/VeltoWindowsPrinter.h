#pragma once
#include "printers/connections/VeltoHandlePrinter.h"

#include <string>
#include <vector>

typedef struct _http_s http_t;
class ErrStack;

// A print queue of the system's spooler (CUPS): each tile of a job becomes one raw document.
// A document that is not ended when the queue closes (a failed or cancelled job) is cancelled
// in the queue, never printed in part.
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
    // A connection to the spooler whose every wait is bounded and sees the job's cancel.
    http_t* ConnectSpooler();
    // Stops the document's bytes and cancels its job in the queue.
    void CancelDocument();
    void ClosePrinter();
    static int KeepWaiting(http_t* http, void* self);

    http_t* m_http = nullptr;
    bool m_docStarted = false;
    int m_jobId = 0;
    std::string m_document;
    // When the current exchange with the spooler started (the clock's NowMs).
    int64_t m_waitStartMs = 0;
};

// Appends the names of the spooler's print queues (none without a spooler); false, with "Error
// attempting to enumerate local printers: %s" pushed onto errs, when the spooler fails to answer.
bool ListSystemPrintQueues(std::vector<std::string>& names, ErrStack* errs);
