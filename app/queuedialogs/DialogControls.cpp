/*
 * Finds where a child control lies in its parent and rewrites a control's text only when it has
 * changed, ignoring a null control.
 */
#include "app/queuedialogs/DialogControls.h"

#include <cstring>

RECT ChildRect(CWnd* parent, int id) {
    RECT r{};
    if (CWnd* child = parent->GetDlgItem(id)) {
        child->GetWindowRect(&r);
        parent->ScreenToClient(&r);
    }
    return r;
}

void SetTextIfChanged(CWnd* control, const std::string& text) {
    if (!control) return;
    CString now;
    control->GetWindowText(now);
    if (std::strncmp(now, text.c_str(), 100) != 0) control->SetWindowText(text.c_str());
}
