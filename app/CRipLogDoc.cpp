/*
 * Routes log text to the document's view, which holds it; clearing and storing therefore work on
 * the view's text.
 */
#include "app/CRipLogDoc.h"

#include "app/CRipLogView.h"
#include "platform/mfc/MessageBoxes.h"

IMPLEMENT_DYNCREATE(CRipLogDoc, CDocument)

void CRipLogDoc::AppendText(const std::string& text) {
    if (!GetLogView()) return;
    CRipLogHint hint(text);
    UpdateAllViews(nullptr, 0, &hint);
}

CRipLogView* CRipLogDoc::GetLogView() {
    POSITION pos = GetFirstViewPosition();
    // A missing view and a first view of another class both end in the warning and null.
    if (auto* view = pos ? dynamic_cast<CRipLogView*>(GetNextView(pos)) : nullptr) return view;
    AfxMessageBox("Error getting LogView.", MB_ICONWARNING);
    return nullptr;
}

void CRipLogDoc::ClearLog() {
    if (CRipLogView* view = GetLogView()) view->ClearText();
}

void CRipLogDoc::AppendSeparator() {
    // The first call only clears the flag, so no blank lines are added before the first section.
    if (m_nothingAppended) m_nothingAppended = false;
    else AppendText("\n\n");
}

void CRipLogDoc::Serialize(CArchive& archive) {
    if (!archive.IsStoring()) return;
    if (CRipLogView* view = GetLogView()) {
        const std::string& text = view->GetText();
        archive.Write(text.data(), static_cast<UINT>(text.size()));
    }
}
