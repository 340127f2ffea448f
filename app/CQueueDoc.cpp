/*
 * Ties closing the queue to its monitor view: the document and its frames ask the monitor first,
 * and without one they close freely.
 */
#include "app/CQueueDoc.h"

#include "app/CDlgHFMonitor.h"
#include "core/base/ResourceFolderPath.h"

IMPLEMENT_DYNCREATE(CQueueDoc, CDocument)

CQueueDoc::CQueueDoc() {
    // Without a readable "Main.prf" the queue runs on the defaults its readers take.
    if (m_prefs.Load((ResourceFolderPath() + "Main.prf").c_str()) != 0) m_prefs.Create();
}

CQueueDoc::~CQueueDoc() = default;

CDlgHFMonitor* CQueueDoc::GetMonitor() const {
    POSITION pos = GetFirstViewPosition();
    // The cast also gives null when the first view is of another class.
    return pos ? dynamic_cast<CDlgHFMonitor*>(GetNextView(pos)) : nullptr;
}

BOOL CQueueDoc::IsModified() { return m_manager.CountRunning() != 0; }

BOOL CQueueDoc::SaveModified() {
    CDlgHFMonitor* monitor = GetMonitor();
    return !monitor || monitor->AskClose(nullptr);
}

BOOL CQueueDoc::CanCloseFrame(CFrameWnd* frame) {
    CDlgHFMonitor* monitor = GetMonitor();
    return !monitor || monitor->AskClose(frame);
}
