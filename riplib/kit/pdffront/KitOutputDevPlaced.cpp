// Original PDF pages placed where PDFpage marked them.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <poppler/PDFDoc.h>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_interpreter.h"
#include "riplib/kit/pdffront/KitOutputDev.h"
#include "riplib/kit/pdffront/KitPdfConvert.h"
#include "riplib/kit/pdfread/DescriptorStream.h"

using kitpdf::multiply;

// PDFpage marks the place with the tag "QBXPDFPage.<index>".
// The placement maps the original page's user space to this page's default user
// space; the original is displayed from its media box origin, which is put back.
void KitOutputDev::beginMarkedContent(const char* name, Dict*) {
    static const char kTag[] = "QBXPDFPage.";
    if (m_placed == nullptr || name == nullptr || std::strncmp(name, kTag, sizeof kTag - 1) != 0 || m_error != 0)
        return;
    const char* digits = name + sizeof kTag - 1;
    char* end = nullptr;
    const long index = std::strtol(digits, &end, 10);
    if (end == digits || *end != '\0') return;
    const auto placed = std::find_if(m_placed->begin(), m_placed->end(),
                                     [&](const kitapi::PlacedPdfPage& p) { return p.index == index; });
    if (placed == m_placed->end()) return;
    // The original is read as the bridge checked or made it (through the
    // descriptor it holds for the load), never by a name the job could have
    // given to another file since.
    std::unique_ptr<PDFDoc> held = kitpdfread::OpenHeldPdf(placed->pdfFile);
    PDFDoc* document = held.get();
    // A page the page tree names may still be none that the reader can read.
    Page* page = document != nullptr && document->isOk() && placed->pageNumber >= 1 &&
                         placed->pageNumber <= document->getNumPages()
                     ? document->getPage(placed->pageNumber)
                     : nullptr;
    if (page == nullptr) {
        m_error = KIT_E_ioerror;
        return;
    }
    const PDFRectangle* media = page->getMediaBox();
    const auto& m = placed->matrix;
    const kit_matrix origin = {1, 0, 0, 1, media->x1, media->y1};
    const kit_matrix to_device = multiply(multiply(origin, {m[0], m[1], m[2], m[3], m[4], m[5]}), m_user_to_device);
    auto device = std::make_unique<KitOutputDev>(to_device, m_glyphs);
    device->startDoc(document);
    // The placement already turns the page as its /Rotate asks (the program
    // reads it through PDFpagerotation), so Poppler must not turn it again.
    const int unrotate = (360 - document->getPageRotate(placed->pageNumber) % 360) % 360;
    kit_gstate* gs = kit_current_gstate();
    kit_font* font = gs->font;
    device->BeginPageGroup(page);
    document->displayPage(device.get(), placed->pageNumber, 72, 72, unrotate, true, false, true,
                          KitOutputDev::AbortCheck, nullptr);
    device->EndPageGroup();
    m_error = device->error();
    if (m_error == 0 && kit_interrupt_pending() != 0) m_error = KIT_E_interrupt;
    // The placed page set the chain's colour and font: this page's next paint
    // sends its own colour again, and its font is the current one again.
    m_sent_any = false;
    gs->font = font;
    m_placed_devices.push_back(std::move(device));
    m_placed_documents.push_back(std::move(held));
}
