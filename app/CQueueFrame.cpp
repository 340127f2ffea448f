/*
 * Carries the frame's placement between sessions through one text entry in the preferences.
 * Creation reads it into the create structure and m_restored, the first activation moves the
 * window there, and destruction writes the current placement back. Each step loads the file
 * afresh, so saving changes just this entry.
 */
#include "app/CQueueFrame.h"

#include "core/base/ResourceFolderPath.h"
#include "core/options/QBXOptsDb.h"
#include "platform/mfc/WindowPlacement.h"

#include <cstdio>
#include <string>

namespace {

constexpr const char* kStateKey = "hotFolderMonitorState";

std::string MainPrefsPath() { return ResourceFolderPath() + "Main.prf"; }

}  // namespace

IMPLEMENT_DYNCREATE(CQueueFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CQueueFrame, CMDIChildWnd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CQueueFrame::PreCreateWindow(CREATESTRUCT& cs) {
    QBXOptsDb prefs;
    if (prefs.Load(MainPrefsPath().c_str()) != 0) return CMDIChildWnd::PreCreateWindow(cs);
    // show command, left, top, right, bottom: all five or none.
    int show = 0, left = 0, top = 0, right = 0, bottom = 0;
    // "1,10,20,410,320" gives x 10, y 20, width 400 and height 300; show only counts towards the
    // five and is not applied.
    if (std::sscanf(prefs.GetString(kStateKey, ""), "%d,%d,%d,%d,%d", &show, &left, &top, &right, &bottom) == 5) {
        cs.x = left, cs.y = top, cs.cx = right - left, cs.cy = bottom - top;
        m_restored = {left, top, right, bottom};
        m_placementRestored = true;
    }
    return CMDIChildWnd::PreCreateWindow(cs);
}

void CQueueFrame::ActivateFrame(int show) {
    // Moves once only, so later activations leave the frame where the user has put it.
    if (m_placementRestored && !m_placed) {
        m_placed = true;
        MoveWindow(m_restored.left, m_restored.top, m_restored.right - m_restored.left,
                   m_restored.bottom - m_restored.top);
    }
    CMDIChildWnd::ActivateFrame(show);
}

void CQueueFrame::OnDestroy() {
    WINDOWPLACEMENT placement{};
    QBXOptsDb prefs;
    const std::string path = MainPrefsPath();
    // If the load fails nothing is saved, so the file is not replaced by this one entry.
    if (GetWindowPlacement(&placement) && prefs.Load(path.c_str()) == 0) {
        // A minimised frame comes back as a normal one.
        const UINT show = placement.showCmd == SW_SHOWMINIMIZED ? SW_SHOWNORMAL : placement.showCmd;
        const RECT& r = placement.rcNormalPosition;
        char state[96];
        std::snprintf(state, sizeof state, "%u,%d,%d,%d,%d", show, int(r.left), int(r.top), int(r.right),
                      int(r.bottom));
        prefs.SetString(kStateKey, state);
        prefs.Save(path.c_str());
    }
    CMDIChildWnd::OnDestroy();
}
