#include "app/riplog/CRipLogView.h"

#include "app/riplog/CRipLogDoc.h"
#include "app/riplog/RipLogText.h"
#include "core/base/StringResource.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/mfc/ViewPrinting.h"
#include "res/resource.h"

IMPLEMENT_DYNCREATE(CRipLogView, CEditView)

BEGIN_MESSAGE_MAP(CRipLogView, CEditView)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_FILE_PRINT, CView::OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_DIRECT, CView::OnFilePrintDirect)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, CView::OnFilePrintPreview)
END_MESSAGE_MAP()

namespace {

constexpr UINT kWrap = DT_NOPREFIX | DT_WORDBREAK;
// Beyond any text's end: the caret goes to the end.
constexpr int kEnd = 0x7FFFFFFF;

// The toolkit's control breaks lines at "\n" alone.
std::string Shown(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) shown += text[i];
    return shown;
}

}  // namespace

CRipLogView::CRipLogView() : m_limit(RipLogText::kMaxLimit) {}

void CRipLogView::OnInitialUpdate() {
    GetEditCtrl().SetReadOnly(TRUE);
    // The edit control of this layer has no limit of its own: the log's limit stands.
    m_limit = RipLogText::kMaxLimit;
}

void CRipLogView::OnUpdate(CView*, LPARAM, CObject* hintObject) {
    const auto* hint = dynamic_cast<const CRipLogHint*>(hintObject);
    if (!hint) return;
    const size_t before = m_text.size();
    if (RipLogText::Append(m_text, hint->GetText(), m_limit)) {
        ShowText();
        return;
    }
    // Only the new text goes into the control: a long log is not laid out again for each line.
    CEdit& edit = GetEditCtrl();
    edit.SetSel(kEnd, kEnd);
    edit.ReplaceSel(Shown(m_text.substr(before)).c_str());
    edit.SetSel(kEnd, kEnd);
}

void CRipLogView::ClearText() {
    m_text.clear();
    ShowText();
}

void CRipLogView::ShowText() {
    CEdit& edit = GetEditCtrl();
    edit.SetWindowText(Shown(m_text).c_str());
    // The caret at the end, scrolled into view.
    edit.SetSel(kEnd, kEnd);
}

void CRipLogView::OnFileSave() {
    const std::string filter = LoadStringText(630, "Log files (*.txt)|*.txt|All Files (*.*)|*.*||");
    CFileDialog dialog(FALSE, ".txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.c_str(), this);
    if (dialog.DoModal() != IDOK) return;
    if (CDocument* doc = GetDocument()) doc->OnSaveDocument(dialog.GetPathName());
}

void CRipLogView::OnBeginPrinting(CDC*, CPrintInfo*) {
    m_printLines = RipLogText::Lines(m_text);
    m_printLine = 0;
}

void CRipLogView::OnPrepareDC(CDC*, CPrintInfo* info) {
    if (!info) return;
    m_page = info->m_rectDraw;
    info->m_bContinuePrinting = info->m_nCurPage == 1 || m_printLine < m_printLines.size();
}

void CRipLogView::OnDraw(CDC* dc) {
    CFont font;
    font.CreateFont(-(10 * tess_mfc::kPrintDpi + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                    "Sans");
    CFont* old = dc->SelectObject(&font);
    const int height = m_page.Height();
    // A page takes lines while they fit; the line that does not goes to the next page, and a
    // line taller than a page gets a page of its own.
    std::string gathered;
    const size_t first = m_printLine;
    for (; m_printLine < m_printLines.size(); ++m_printLine) {
        const std::string candidate =
            m_printLine == first ? m_printLines[m_printLine] : gathered + "\n" + m_printLines[m_printLine];
        CRect measured = m_page;
        dc->DrawText(candidate.c_str(), &measured, DT_CALCRECT | kWrap);
        if (measured.Height() > height && m_printLine > first) break;
        gathered = candidate;
    }
    CRect page = m_page;
    dc->DrawText(gathered.c_str(), &page, kWrap);
    dc->SelectObject(old);
}
