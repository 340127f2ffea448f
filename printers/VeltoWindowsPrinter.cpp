#include "printers/VeltoWindowsPrinter.h"

#include <cups/cups.h>

namespace {

std::string LastCupsError() {
    const char* text = cupsLastErrorString();
    return text ? text : "";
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

bool VeltoWindowsPrinter::OpenHandle(const std::string& name) {
    // The queue name is only ever data of the protocol.
    m_pHttp = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    cups_dest_t* dest = m_pHttp ? cupsGetNamedDest(m_pHttp, name.c_str(), nullptr) : nullptr;
    if (!dest) {
        Error(("Problem opening printer '" + name + "': " + LastCupsError()).c_str(),
              static_cast<int>(cupsLastError()));
        ClosePrinter();
        return false;
    }
    cupsFreeDests(1, dest);
    // The handle is not used for writing; it only tells the base class that the queue is open.
    m_hHandle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(1));
    return true;
}

bool VeltoWindowsPrinter::BeginDocument(const char* document, const char* tile) {
    if (!m_pHttp) return false;
    m_strDocument = DocumentName(document, tile);
    m_nJobId = cupsCreateJob(m_pHttp, m_strName.c_str(), m_strDocument.c_str(), 0, nullptr);
    if (m_nJobId > 0 && cupsStartDocument(m_pHttp, m_strName.c_str(), m_nJobId, m_strDocument.c_str(), CUPS_FORMAT_RAW,
                                          1) == HTTP_STATUS_CONTINUE) {
        m_bDocStarted = true;
        return true;
    }
    Error(("Problem starting document on '" + m_strName + "': " + LastCupsError()).c_str(),
          static_cast<int>(cupsLastError()));
    AbortDocument();
    ClosePrinter();
    return false;
}

int VeltoWindowsPrinter::DoWrite(const char* bytes, int length) {
    if (!m_bDocStarted) {
        Error("Printer document not started.", -1);
        return -1;
    }
    if (cupsWriteRequestData(m_pHttp, bytes, static_cast<size_t>(length)) == HTTP_STATUS_CONTINUE) return length;
    Error(("Problem writing to output: " + LastCupsError()).c_str(), static_cast<int>(cupsLastError()));
    AbortDocument();
    Close();
    return -1;
}

bool VeltoWindowsPrinter::EndDocument() {
    if (!m_bDocStarted) return true;
    m_bDocStarted = false;
    const ipp_status_t status = cupsFinishDocument(m_pHttp, m_strName.c_str());
    m_strDocument.clear();
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE) return true;
    // The spooler did not take the document: the tile is not printed.
    Error(("Problem ending document on '" + m_strName + "': " + LastCupsError()).c_str(), static_cast<int>(status));
    return false;
}

void VeltoWindowsPrinter::AbortDocument() {
    if (m_nJobId > 0 && m_pHttp) cupsCancelJob2(m_pHttp, m_strName.c_str(), m_nJobId, 0);
    m_nJobId = 0;
    m_bDocStarted = false;
}

void VeltoWindowsPrinter::ClosePrinter() {
    if (m_pHttp) httpClose(m_pHttp);
    m_pHttp = nullptr;
    m_hHandle = INVALID_HANDLE_VALUE;
}

void VeltoWindowsPrinter::DoClose() {
    if (m_bDocStarted) EndDocument();
    ClosePrinter();
}
