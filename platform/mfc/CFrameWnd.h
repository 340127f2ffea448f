// A frame window: a Qt main window with the menu and accelerators of a resource, a client area
// for its view, and the control bars (tool bars, status bar) docked around it. Menu commands
// arrive as WM_COMMAND and take the command route: the active view (then its document and
// template), the frame, the application. Before a menu opens each item asks the route for its
// state (CCmdUI), and an item nobody handles is disabled; bars are asked likewise while idle.
#pragma once

#include <QPointer>
#include <map>
#include <vector>

#include "platform/mfc/CWnd.h"
#include "platform/mfc/FrameworkIds.h"
#include "platform/mfc/WindowStyles.h"

class CControlBar;
class CDocument;
class CView;
class QMainWindow;
class QMenu;
class QMenuBar;
class QTimer;
struct CCreateContext;

#define FWS_ADDTOTITLE 0x00008000u

class CFrameWnd : public CWnd {
  public:
    ~CFrameWnd() override;

    // Builds the frame with the menu and accelerators of resourceId and the string
    // resourceId's first line as its title (the program's name when there is none);
    // PreCreateWindow may change the set-up first, WM_CREATE follows (-1 fails the load).
    // With a context, the client area gets the context's view.
    virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                           CCreateContext* context = nullptr);
    virtual BOOL PreCreateWindow(CREATESTRUCT&) { return TRUE; }
    BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui) override;
    BOOL DestroyWindow() override;

    // The status bar's first pane; null shows the idle message.
    void SetMessageText(const char* text);
    void SetMessageText(UINT id);
    // The fly-by prompt of a command: its string's text up to the first line feed.
    virtual void GetMessageString(UINT id, CString& text) const;
    UINT GetMenuId() const { return m_menuId; }

    CView* GetActiveView() const { return m_activeView; }
    void SetActiveView(CView* view, BOOL notify = TRUE);
    virtual CDocument* GetActiveDocument();
    virtual CFrameWnd* GetActiveFrame() { return this; }
    CFrameWnd* GetParentFrame() const;
    // Shows the frame (show as ShowWindow, -1 the usual way) and brings it forward.
    virtual void ActivateFrame(int show = -1);
    // Tells the frame's views (OnInitialUpdate) and shows it when makeVisible.
    virtual void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);

    // Control bars: docking sides (CBRS_ALIGN_*), where a bar docks, showing. The user drags a
    // bar off the frame to float it.
    void EnableDocking(DWORD dockStyle);
    void DockControlBar(CControlBar* bar, UINT dockBarId = 0, LPCRECT rect = nullptr);
    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
    CControlBar* GetControlBar(UINT id) const;
    void RecalcLayout(BOOL notify = TRUE);
    // Where the bars are, kept in the application's profile under profileName; a state saved
    // by another set of bars is not applied.
    void SaveBarState(const char* profileName) const;
    BOOL LoadBarState(const char* profileName);
    // Every bar's buttons and panes ask the command route (done while idle).
    void UpdateControlBars();

    DWORD m_dockStyle = 0;

  protected:
    // The frame's widget for the create structure, the widget of its client area and the
    // window it is a child of (none for a window of its own); a Qt main window by default.
    struct FrameParts {
        QWidget* widget;
        QWidget* client;
        CWnd* parent;
    };
    virtual FrameParts CreateFrameWidget(const CREATESTRUCT& cs, CWnd* parent);
    virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
    CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
    // The menu bar of menuId (the window's own when 0), with its accelerators.
    void SetMenuBar(UINT menuId);
    void RunAccelerator(UINT id);
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    void OnMenuSelect(UINT item, UINT flags, HMENU menu);
    // TTN_NEEDTEXTW and TTN_NEEDTEXTA (ToolTips.h): the tip part of the tool's command string.
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    QMainWindow* MainWindow() const;

    int OnCreate(LPCREATESTRUCT cs);
    void OnClose() override;
    void PostNcDestroy() override;
    BOOL OnBarCheck(UINT id);
    void OnUpdateControlBarMenu(CCmdUI* ui);

    DECLARE_MESSAGE_MAP()

  private:
    friend class CControlBar;
    friend class CDocTemplate;
    std::vector<CControlBar*> m_bars;
    std::map<UINT, QPointer<QMenuBar>> m_menuBars;  // by menu resource
    CView* m_activeView = nullptr;
    UINT m_menuId = 0;
    QTimer* m_idle = nullptr;
    bool m_autoDelete = false;  // made by a template: the frame deletes itself when destroyed
};
