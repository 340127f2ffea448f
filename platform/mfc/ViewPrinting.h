// Printing of views through the desktop's printing: the view draws each page into a device
// context of the page's size, as it draws on screen, and the pages go to the printer, to the
// print preview or, in tests, into a PDF file.
#pragma once

#include <string>

#include "platform/mfc/GeometryTypes.h"
#include "platform/win32/win32_types.h"

class CView;
class CWnd;

struct CPrintInfo {
    BOOL m_bPreview = FALSE;
    BOOL m_bDirect = FALSE;
    // The view's OnPrepareDC ends the printout by clearing it; without a known last page only
    // the first page is printed unless the view keeps it set.
    BOOL m_bContinuePrinting = TRUE;
    UINT m_nCurPage = 1;
    UINT m_nMaxPage = 0xFFFF;  // unknown
    // The page's printable area in device pixels.
    CRect m_rectDraw;
    void SetMaxPage(UINT page) { m_nMaxPage = page; }
    UINT GetMaxPage() const { return m_nMaxPage; }
};

namespace tess_mfc {

enum class PrintMode { kDialog, kDirect, kPreview };

// The resolution at which views draw their pages.
constexpr int kPrintDpi = 150;
// A printout never runs past this many pages, whatever a view answers.
constexpr UINT kMaxPrintPages = 10000;

// Prints the view's pages: the print dialog chooses the printer, or the default printer is
// used, or the preview shows them. The number of pages printed; 0 when cancelled or failed.
int PrintView(CView& view, PrintMode mode);

// The print set-up: the printer the later printouts use, chosen in the desktop's print dialog
// (a running dialog script's chooser answers its name). False when cancelled.
bool PrintSetup(CWnd* parent);
// The printer the set-up chose; empty while none was chosen (the default printer is used).
std::string GetSetupPrinter();

// For tests: every printout goes into this PDF file without a dialog; empty restores the
// desktop's printing.
void SetPrintToFile(const std::string& pdfPath);

}  // namespace tess_mfc
