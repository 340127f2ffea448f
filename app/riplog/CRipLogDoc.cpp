/*
 * Keeps the log as a document whose text lives in its view. Get finds the document or makes it
 * with its frame; AppendText then passes new text to the views as a hint, while ClearLog and
 * Serialize reach the text through the first view. Without a view these calls change nothing and
 * only bring up the warning.
 */
#include "app/riplog/CRipLogDoc.h"

#include "app/riplog/CChildFrame.h"
#include "app/riplog/CRipLogView.h"
#include "platform/mfc/CDocTemplate.h"
#include "platform/mfc/MessageBoxes.h"
#include "res/resource.h"

IMPLEMENT_DYNCREATE(CRipLogDoc, CDocument)

CDocTemplate* CRipLogDoc::NewTemplate() {
    return new CMultiDocTemplate(IDR_RIPLOG, RUNTIME_CLASS(CRipLogDoc), RUNTIME_CLASS(CChildFrame),
                                 RUNTIME_CLASS(CRipLogView));
}

CRipLogDoc* CRipLogDoc::Get(CWinApp* app, bool create, bool activate) {
    CDocTemplate* logs = FindDocTemplate(app, "RipLog");
    if (!logs) return nullptr;
    POSITION docs = logs->GetFirstDocPosition();
    if (auto* doc = docs ? dynamic_cast<CRipLogDoc*>(logs->GetNextDoc(docs)) : nullptr) {
        if (activate)
            if (CFrameWnd* frame = doc->GetLogFrame()) frame->ActivateFrame(-1);
        return doc;
    }
    if (!create) return nullptr;
    auto* doc = dynamic_cast<CRipLogDoc*>(logs->CreateNewDocument());
    if (!doc) return nullptr;
    doc->SetPathName("Log.txt", FALSE);
    CFrameWnd* frame = logs->CreateNewFrame(doc, nullptr);
    if (!frame) {
        // No frame took the document over, so nothing else would close it.
        delete doc;
        return nullptr;
    }
    logs->InitialUpdateFrame(frame, doc, activate);
    return doc;
}

CFrameWnd* CRipLogDoc::GetLogFrame() {
    POSITION pos = GetFirstViewPosition();
    CView* view = pos ? GetNextView(pos) : nullptr;
    return view ? view->GetParentFrame() : nullptr;
}

void CRipLogDoc::AppendText(const std::string& text) {
    if (!GetLogView()) return;
    // The hint holds only a reference to the text. That suffices because the views are updated
    // before UpdateAllViews returns.
    CRipLogHint hint(text);
    UpdateAllViews(nullptr, 0, &hint);
}

CRipLogView* CRipLogDoc::GetLogView() {
    POSITION pos = GetFirstViewPosition();
    if (auto* view = pos ? dynamic_cast<CRipLogView*>(GetNextView(pos)) : nullptr) return view;
    AfxMessageBox("Error getting LogView.", MB_ICONWARNING);
    return nullptr;
}

void CRipLogDoc::ClearLog() {
    if (CRipLogView* view = GetLogView()) view->ClearText();
}

void CRipLogDoc::AppendSeparator() {
    // The first call only clears the flag; the second and later calls append the two line feeds.
    if (m_nothingAppended) m_nothingAppended = false;
    else AppendText("\n\n");
}

void CRipLogDoc::Serialize(CArchive& archive) {
    if (!archive.IsStoring()) return;
    if (CRipLogView* view = GetLogView()) {
        // The characters go out with no length in front, so the file is plain text.
        const std::string& text = view->GetText();
        archive.Write(text.data(), static_cast<UINT>(text.size()));
    }
}
