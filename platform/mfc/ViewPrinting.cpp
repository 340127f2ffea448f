/*
 * Draws a view page by page into a memory bitmap the size of the printable area and copies each
 * finished page onto a QPrinter. PrintView picks the target (a PDF file, a printer or the preview)
 * and hands it to PrintPages, which leads the view through its printing callbacks. The PDF path
 * and the set-up's printer name are kept for the whole process and consulted anew by each
 * printout.
 */
#include "platform/mfc/ViewPrinting.h"

#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/mfc/CDC.h"
#include "platform/mfc/CView.h"
#include "platform/mfc/DialogScript.h"
#include "platform/mfc/MessageBoxes.h"
#include "platform/win32/win32_gdi.h"

namespace {

std::string& PrintFile() {
    static std::string file;
    return file;
}

std::string& SetupPrinter() {
    static std::string name;
    return name;
}

// The set-up's printer when it is still installed, else the default printer.
QPrinterInfo ChosenPrinter() {
    // Looked up by name on each call, so a printer removed since the set-up gives way to the
    // default. The result is null when there is no default either, which callers must test.
    const QPrinterInfo chosen = QPrinterInfo::printerInfo(QString::fromStdString(SetupPrinter()));
    return SetupPrinter().empty() || chosen.isNull() ? QPrinterInfo::defaultPrinter() : chosen;
}

// Draws every page of the view onto the printer; the number of pages.
int PrintPages(CView& view, QPrinter& printer, bool preview, bool direct) {
    // The page's size in pixels follows the resolution: at 150 dpi a printable area of 8 x 10
    // inches gives 1200 x 1500.
    const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
    const int width = area.width(), height = area.height();
    if (width <= 0 || height <= 0) return 0;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    // QImage below reads the rows from the top; a positive height would print each page upside
    // down.
    bi.bmiHeader.biHeight = -height;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) return 0;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    HGDIOBJ old = dc.SelectObject(bitmap);
    QPainter painter;
    int pages = 0;
    if (painter.begin(&printer)) {
        CPrintInfo info;
        info.m_bPreview = preview;
        info.m_bDirect = direct;
        // The view can set its last page here, before the loop first reads m_nMaxPage.
        view.OnBeginPrinting(&dc, &info);
        for (info.m_nCurPage = 1; info.m_nCurPage <= tess_mfc::kMaxPrintPages; ++info.m_nCurPage) {
            info.m_rectDraw = CRect(0, 0, width, height);
            // Worked out afresh for each page before OnPrepareDC, which may overrule it: a last
            // page of 3 gives true for pages 1 to 3 and false for 4. With the last page unknown
            // only page 1 gets true, so the view must set it again on each further page.
            info.m_bContinuePrinting =
                info.m_nMaxPage != 0xFFFF ? info.m_nCurPage <= info.m_nMaxPage : info.m_nCurPage == 1;
            view.OnPrepareDC(&dc, &info);
            if (!info.m_bContinuePrinting) break;
            // Asked for only once another page is certain, so the printout neither starts nor ends
            // with a blank sheet.
            if (pages > 0) printer.newPage();
            // One bitmap serves all pages; without the fill the previous page would show through.
            dc.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
            view.OnPrint(&dc, &info);
            painter.drawImage(QPoint(0, 0),
                              QImage(static_cast<const uchar*>(bits), width, height, width * 4, QImage::Format_RGB32));
            ++pages;
        }
        view.OnEndPrinting(&dc, &info);
        painter.end();
    }
    // The bitmap must leave the device context before it can be deleted.
    dc.SelectObject(old);
    DeleteObject(bitmap);
    return pages;
}

}  // namespace

namespace tess_mfc {

void SetPrintToFile(const std::string& pdfPath) { PrintFile() = pdfPath; }

bool PrintSetup(CWnd* parent) {
    if (DialogScript* script = DialogScript::Current()) {
        const auto answer = script->TakeChooserAnswer("Print Setup");
        if (!answer || answer->empty()) return false;
        // Stored unchecked; ChosenPrinter falls back to the default if no such printer is
        // installed.
        SetupPrinter() = answer->front();
        return true;
    }
    QPrinter printer(QPrinter::ScreenResolution);
    if (const QPrinterInfo chosen = ChosenPrinter(); !chosen.isNull()) printer.setPrinterName(chosen.printerName());
    QPrintDialog dialog(&printer, parent ? parent->GetWidget() : nullptr);
    dialog.setWindowTitle("Print Setup");
    if (dialog.exec() != QDialog::Accepted) return false;
    SetupPrinter() = printer.printerName().toStdString();
    return true;
}

std::string GetSetupPrinter() { return SetupPrinter(); }

int PrintView(CView& view, PrintMode mode) {
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setResolution(kPrintDpi);
    // A PDF path wins over every mode; the mode then only sets the flags the view sees.
    if (!PrintFile().empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(PrintFile()));
        return PrintPages(view, printer, mode == PrintMode::kPreview, mode == PrintMode::kDirect);
    }
    switch (mode) {
    case PrintMode::kDirect:
        if (ChosenPrinter().isNull()) {
            AfxMessageBox("No printers are installed.", MB_ICONEXCLAMATION);
            return 0;
        }
        printer.setPrinterName(ChosenPrinter().printerName());
        return PrintPages(view, printer, false, true);
    case PrintMode::kDialog: {
        if (const QPrinterInfo chosen = ChosenPrinter(); !chosen.isNull()) printer.setPrinterName(chosen.printerName());
        QPrintDialog dialog(&printer, view.GetWidget());
        if (dialog.exec() != QDialog::Accepted) return 0;
        return PrintPages(view, printer, false, false);
    }
    case PrintMode::kPreview: {
        QPrintPreviewDialog dialog(&printer, view.GetWidget());
        int pages = 0;
        // The preview may ask for its pages repeatedly, each time running the whole printout
        // again, so the count is replaced, not added to. The captured locals stay valid because
        // exec() returns only after the dialog closes.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                         [&](QPrinter* target) { pages = PrintPages(view, *target, true, false); });
        dialog.exec();
        return pages;
    }
    }
    return 0;
}

}  // namespace tess_mfc
