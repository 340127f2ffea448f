/*
 * Sends raw documents to a print queue over one CUPS connection. OpenHandle connects and checks
 * that the queue exists, BeginDocument creates a job and starts its document, DoWrite streams the
 * bytes and EndDocument finishes it. m_http tells whether there is a connection and m_docStarted
 * whether bytes may be written. A failure to start or write cancels the job and closes the
 * printer, so further printing needs a new OpenHandle.
 */
#include "printers/VeltoWindowsPrinter.h"

#include <cups/cups.h>

namespace {

std::string LastCupsError() {
    const char* text = cupsLastErrorString();
    return text ? text : "";
}

}  // namespace

VeltoWindowsPrinter::~VeltoWindowsPrinter() { ClosePrinter(); }

// "Label" with tile "3" gives "Label (3)", and a null or empty tile adds nothing. Replacement goes
// byte by byte, so a two-byte UTF-8 character becomes two underscores.
std::string VeltoWindowsPrinter::DocumentName(const char* document, const char* tile) {
    std::string name = document ? document : "";
    if (tile && *tile) name += std::string(" (") + tile + ")";
    // Job names travel as plain ASCII; other characters are reduced.
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '_';
    return name;
}

bool VeltoWindowsPrinter::OpenHandle(const std::string& name) {
    // The queue name is only ever data of the protocol.
    m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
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
    m_jobId = cupsCreateJob(m_http, m_name.c_str(), m_document.c_str(), 0, nullptr);
    if (m_jobId > 0 && cupsStartDocument(m_http, m_name.c_str(), m_jobId, m_document.c_str(), CUPS_FORMAT_RAW, 1) ==
                           HTTP_STATUS_CONTINUE) {
        m_docStarted = true;
        return true;
    }
    // Reported before the clean-up, because cancelling the job can replace the last CUPS error.
    Error(("Problem starting document on '" + m_name + "': " + LastCupsError()).c_str(),
          static_cast<int>(cupsLastError()));
    AbortDocument();
    ClosePrinter();
    return false;
}

int VeltoWindowsPrinter::DoWrite(const char* bytes, int length) {
    if (!m_docStarted) {
        Error("Printer document not started.", -1);
        return -1;
    }
    if (cupsWriteRequestData(m_http, bytes, static_cast<size_t>(length)) == HTTP_STATUS_CONTINUE) return length;
    Error(("Problem writing to output: " + LastCupsError()).c_str(), static_cast<int>(cupsLastError()));
    // Clears m_docStarted as well, so that a DoClose after this does not finish the cancelled
    // document.
    AbortDocument();
    Close();
    return -1;
}

bool VeltoWindowsPrinter::EndDocument() {
    if (!m_docStarted) return true;
    // Cleared before the result is known, so that DoClose does not finish a failed document a
    // second time.
    m_docStarted = false;
    const ipp_status_t status = cupsFinishDocument(m_http, m_name.c_str());
    m_document.clear();
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE) return true;
    // The spooler did not take the document: the tile is not printed.
    Error(("Problem ending document on '" + m_name + "': " + LastCupsError()).c_str(), static_cast<int>(status));
    return false;
}

void VeltoWindowsPrinter::AbortDocument() {
    if (m_jobId > 0 && m_http) cupsCancelJob2(m_http, m_name.c_str(), m_jobId, 0);
    m_jobId = 0;
    m_docStarted = false;
}

void VeltoWindowsPrinter::ClosePrinter() {
    if (m_http) httpClose(m_http);
    m_http = nullptr;
    m_handle = INVALID_HANDLE_VALUE;
}

void VeltoWindowsPrinter::DoClose() {
    // Has to come before ClosePrinter, as finishing the document needs the connection.
    if (m_docStarted) EndDocument();
    ClosePrinter();
}
