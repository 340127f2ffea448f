#include "printers/connections/VeltoWindowsPrinter.h"

#include "core/base/ErrStack.h"

#include <cups/cups.h>

namespace {

// How often a wait on the spooler asks whether to go on, in seconds.
constexpr double kSpoolerPoll = PrinterTimeouts::kCancelPollMs / 1000.0;

std::string LastCupsError() {
    const char* text = cupsLastErrorString();
    return text ? text : "";
}

// A connection to the spooler for one request that must end by a deadline, whatever happens.
struct SpoolerDeadline {
    int64_t atMs;
};

int BeforeDeadline(http_t*, void* data) {
    return SystemPrinterClock()->NowMs() < static_cast<const SpoolerDeadline*>(data)->atMs;
}

http_t* ConnectTo(int timeoutMs) {
    return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, timeoutMs, nullptr);
}

http_t* ConnectUntil(int timeoutMs, SpoolerDeadline& deadline) {
    deadline.atMs = SystemPrinterClock()->NowMs() + timeoutMs;
    http_t* http = ConnectTo(timeoutMs);
    if (http) httpSetTimeout(http, kSpoolerPoll, BeforeDeadline, &deadline);
    return http;
}

}  // namespace

VeltoWindowsPrinter::~VeltoWindowsPrinter() { ClosePrinter(); }

std::string VeltoWindowsPrinter::DocumentName(const char* document, const char* tile) {
    std::string name = document ? document : "";
    if (tile && *tile) name += std::string(" (") + tile + ")";
    // Job names travel as plain ASCII; other characters are reduced.
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '_';
    return name;
}

int VeltoWindowsPrinter::KeepWaiting(http_t*, void* self) {
    auto* printer = static_cast<VeltoWindowsPrinter*>(self);
    if (printer->IsCancelled()) return 0;
    return printer->Clock().NowMs() - printer->m_waitStartMs < printer->m_timeouts.writeStallMs;
}

http_t* VeltoWindowsPrinter::ConnectSpooler() {
    http_t* http = ConnectTo(m_timeouts.connectMs);
    if (http) httpSetTimeout(http, kSpoolerPoll, KeepWaiting, this);
    m_waitStartMs = Clock().NowMs();
    return http;
}

bool VeltoWindowsPrinter::OpenHandle(const std::string& name) {
    // The queue name is only ever data of the protocol.
    m_http = ConnectSpooler();
    cups_dest_t* dest = m_http ? cupsGetNamedDest(m_http, name.c_str(), nullptr) : nullptr;
    if (!dest) {
        Error(("Problem opening printer '" + name + "': " + LastCupsError()).c_str(),
              static_cast<int>(cupsLastError()));
        ClosePrinter();
        return false;
    }
    cupsFreeDests(1, dest);
    // The handle is not used for writing; it only tells the base class that the queue is open.
    m_handle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(1));
    return true;
}

bool VeltoWindowsPrinter::BeginDocument(const char* document, const char* tile) {
    if (!m_http) return false;
    m_document = DocumentName(document, tile);
    m_waitStartMs = Clock().NowMs();
    m_jobId = cupsCreateJob(m_http, m_name.c_str(), m_document.c_str(), 0, nullptr);
    if (m_jobId > 0 && cupsStartDocument(m_http, m_name.c_str(), m_jobId, m_document.c_str(), CUPS_FORMAT_RAW, 1) ==
                           HTTP_STATUS_CONTINUE) {
        m_docStarted = true;
        return true;
    }
    Error(("Problem starting document on '" + m_name + "': " + LastCupsError()).c_str(),
          static_cast<int>(cupsLastError()));
    CancelDocument();
    ClosePrinter();
    return false;
}

int VeltoWindowsPrinter::DoWrite(const char* bytes, int length) {
    if (!m_docStarted) {
        Error("Printer document not started.", -1);
        return -1;
    }
    // A spooler that stops taking the data holds the write only up to the time limit.
    m_waitStartMs = Clock().NowMs();
    if (cupsWriteRequestData(m_http, bytes, static_cast<size_t>(length)) == HTTP_STATUS_CONTINUE) return length;
    if (!IsCancelled())
        Error(("Problem writing to output: " + LastCupsError()).c_str(), static_cast<int>(cupsLastError()));
    CancelDocument();
    Close();
    return -1;
}

bool VeltoWindowsPrinter::EndDocument() {
    if (!m_docStarted) return true;
    m_docStarted = false;
    m_waitStartMs = Clock().NowMs();
    const ipp_status_t status = cupsFinishDocument(m_http, m_name.c_str());
    m_document.clear();
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE) return true;
    // The spooler did not take the document: the tile is not printed.
    Error(("Problem ending document on '" + m_name + "': " + LastCupsError()).c_str(), static_cast<int>(status));
    return false;
}

void VeltoWindowsPrinter::CancelDocument() {
    const int job = m_jobId;
    m_jobId = 0;
    m_docStarted = false;
    m_document.clear();
    // The document's request may be half sent: its connection goes first, so that no more of
    // it reaches the queue, and the job is cancelled over a connection of its own.
    ClosePrinter();
    if (job <= 0) return;
    SpoolerDeadline deadline;
    if (http_t* http = ConnectUntil(m_timeouts.connectMs, deadline)) {
        if (cupsCancelJob2(http, m_name.c_str(), job, 0) > IPP_STATUS_OK_EVENTS_COMPLETE)
            Error(("Problem cancelling the document on '" + m_name + "': " + LastCupsError()).c_str(),
                  static_cast<int>(cupsLastError()));
        httpClose(http);
    } else {
        Error(("Problem cancelling the document on '" + m_name + "': " + LastCupsError()).c_str(),
              static_cast<int>(cupsLastError()));
    }
}

void VeltoWindowsPrinter::ClosePrinter() {
    if (m_http) httpClose(m_http);
    m_http = nullptr;
    m_handle = INVALID_HANDLE_VALUE;
}

void VeltoWindowsPrinter::DoClose() {
    // Closed with its document still open, the job did not finish: the queue must not print it.
    if (m_docStarted) CancelDocument();
    ClosePrinter();
}

bool ListSystemPrintQueues(std::vector<std::string>& names, ErrStack* errs) {
    SpoolerDeadline deadline;
    http_t* http = ConnectUntil(PrinterTimeouts().connectMs, deadline);
    cups_dest_t* dests = nullptr;
    const int count = http ? cupsGetDests2(http, &dests) : 0;
    // No queue at all is an answer too, and so is no spooler (nothing listens where it would):
    // the cassette printers need none. A spooler that answers with a failure is reported.
    const ipp_status_t status = cupsLastError();
    const bool failed = http && count == 0 && status > IPP_STATUS_OK_EVENTS_COMPLETE &&
                        status != IPP_STATUS_ERROR_NOT_FOUND && status != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    if (failed && errs)
        errs->Push(static_cast<int>(status),
                   ("Error attempting to enumerate local printers: " + LastCupsError()).c_str());
    for (int i = 0; i < count; ++i) names.push_back(dests[i].name);
    cupsFreeDests(count, dests);
    if (http) httpClose(http);
    return !failed;
}
