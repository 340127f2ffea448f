#pragma once
#include "platform/mfc/CMDIFrameWnd.h"

// The RIP log's MDI child frame: it opens where it was closed ("logWindowState" of Main.prf),
// maximized when it was closed maximized; the process commands' tool tips are the main
// window's.
class CChildFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CChildFrame)

  protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy() override;
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

  private:
    int m_showCommand = SW_SHOWNORMAL;
};
