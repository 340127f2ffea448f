// Multiple-document frames over QMdiArea. The main frame's client area is the MDI client, a
// window of its own (so the program may take it over with SubclassWindow) that answers the
// WM_MDI* messages; child frames live in it as sub-windows. The active child sees commands
// first, and its menu, when its resource has one, replaces the main frame's while it is active.
#pragma once

#include <memory>

#include "platform/mfc/CFrameWnd.h"

class CMDIChildWnd;
class QMdiArea;
class QMdiSubWindow;

class CMDIFrameWnd : public CFrameWnd {
  public:
    CMDIFrameWnd();
    ~CMDIFrameWnd() override;

    CMDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
    void MDIActivate(CWnd* child);
    void MDIMaximize(CWnd* child);
    void MDIRestore(CWnd* child);
    void MDINext();
    void MDICascade();
    void MDITile(int how = MDITILE_HORIZONTAL);
    void MDIIconArrange();

    CFrameWnd* GetActiveFrame() override;
    BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui) override;
    QMdiArea* GetMdiArea() const;
    HWND ActiveChildHandle() const;

    HWND m_hWndMDIClient = nullptr;

  protected:
    FrameParts CreateFrameWidget(const CREATESTRUCT& cs, CWnd* parent) override;
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;

  private:
    friend class CMDIChildWnd;
    void OnSubWindowActivated(QMdiSubWindow* sub);
    void ChildGone(CMDIChildWnd* child);

    std::unique_ptr<CWnd> m_client;
    HWND m_activeChild = nullptr;
};

class CMDIChildWnd : public CFrameWnd {
  public:
    // Loads the child into the MDI client of parent (the main window when null).
    BOOL LoadFrame(UINT resourceId, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* parent = nullptr, CCreateContext* context = nullptr) override;
    CMDIFrameWnd* GetMDIFrame() const { return m_mdiFrame; }
    void MDIActivate();
    void MDIDestroy() { DestroyWindow(); }
    void MDIMaximize();
    void MDIRestore();
    void ActivateFrame(int show = -1) override;
    BOOL DestroyWindow() override;

  protected:
    FrameParts CreateFrameWidget(const CREATESTRUCT& cs, CWnd* parent) override;

  private:
    CMDIFrameWnd* m_mdiFrame = nullptr;
};
