// Control bars: tool bars and the status bar of a frame, over Qt's tool bars and status bar.
// A bar's items ask the command route for their state while the program is idle, as menu
// items do when their menu opens.
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/CImageList.h"
#include "platform/mfc/CWnd.h"
#include "platform/mfc/FrameworkIds.h"
#include "platform/mfc/OwnerDraw.h"
#include "platform/mfc/WindowStyles.h"

class CFrameWnd;
class CToolBar;
class QAction;
class QIcon;
class QLabel;
class QToolBar;
class QToolButton;

#define TB_ENABLEBUTTON (WM_USER + 1)
#define TB_CHECKBUTTON (WM_USER + 2)
#define TB_PRESSBUTTON (WM_USER + 3)
#define TB_HIDEBUTTON (WM_USER + 4)
#define TB_ISBUTTONENABLED (WM_USER + 9)
#define TB_ISBUTTONCHECKED (WM_USER + 10)
#define TB_ISBUTTONPRESSED (WM_USER + 11)
#define TB_SETIMAGELIST (WM_USER + 48)
#define TB_GETIMAGELIST (WM_USER + 49)
#define TB_SETHOTIMAGELIST (WM_USER + 52)
#define TB_GETHOTIMAGELIST (WM_USER + 53)

class CControlBar : public CWnd {
  public:
    ~CControlBar() override;

    // The sides of the frame the bar may dock to (CBRS_ALIGN_*); 0 keeps it where it is.
    void EnableDocking(DWORD dockStyle);
    DWORD GetBarStyle() const { return m_barStyle; }
    void SetBarStyle(DWORD style) { m_barStyle = style; }
    BOOL IsFloating() const;
    BOOL IsVisible() const { return IsWindowVisible(); }
    CFrameWnd* GetDockingFrame() const { return m_frame; }
    int GetCount() const;

    // Each item asks target's route for its state.
    virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) = 0;

  protected:
    friend class CFrameWnd;
    BOOL AttachBar(QWidget* widget, CFrameWnd* frame, DWORD style, UINT id);
    virtual int ItemCount() const = 0;

    CFrameWnd* m_frame = nullptr;
    DWORD m_barStyle = 0;
    DWORD m_dockStyle = 0;
};

// A button of a tool bar, as InsertButton takes it.
struct TBBUTTON {
    int iBitmap;  // image index, or -1 for none
    int idCommand;
    BYTE fsState;  // TBSTATE_*
    BYTE fsStyle;  // BTNS_*
    BYTE bReserved[6];
    DWORD_PTR dwData;
    INT_PTR iString;  // index into the strings added, or -1
};
typedef TBBUTTON* LPTBBUTTON;
typedef const TBBUTTON* LPCTBBUTTON;

// A tool bar's custom-drawing request (NM_CUSTOMDRAW to its owner, which reflects it to the
// bar). Each button paints on a device context of its own: at every stage rc is the button's
// rectangle in it; the item stage names the button by command (dwItemSpec) and carries its
// data word (lItemlParam).
struct NMTBCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
};
typedef NMTBCUSTOMDRAW* LPNMTBCUSTOMDRAW;

// The tool bar's buttons as a control.
class CToolBarCtrl {
  public:
    explicit CToolBarCtrl(CToolBar* bar) : m_bar(bar) {}
    BOOL InsertButton(int index, LPCTBBUTTON button);
    BOOL DeleteButton(int index);
    int GetButtonCount() const;
    BOOL GetButton(int index, LPTBBUTTON button) const;
    // Images cut from a PNG or BITMAP resource, count of them side by side; the first's index.
    int AddBitmap(int count, UINT bitmapId);
    // Strings ending in NUL, the last followed by a second NUL; the first's index.
    int AddStrings(const char* strings);
    BOOL EnableButton(int id, BOOL enable = TRUE);
    BOOL CheckButton(int id, BOOL check = TRUE);
    BOOL PressButton(int id, BOOL press = TRUE);
    BOOL HideButton(int id, BOOL hide = TRUE);
    BOOL IsButtonEnabled(int id) const;
    BOOL IsButtonChecked(int id) const;
    BOOL IsButtonPressed(int id) const;
    BOOL IsButtonHidden(int id) const;
    // The images of the buttons, and of the button under the mouse, by image index; the list
    // stays the caller's. Each returns the list set before.
    CImageList* SetImageList(CImageList* list);
    CImageList* GetImageList() const;
    CImageList* SetHotImageList(CImageList* list);
    CImageList* GetHotImageList() const;

  private:
    CToolBar* m_bar;
};

class CToolBar : public CControlBar {
  public:
    CToolBar();
    ~CToolBar() override;

    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
    BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = TBSTYLE_FLAT, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                  RECT borders = {0, 0, 0, 0}, UINT id = AFX_IDW_TOOLBAR);
    // The buttons of TOOLBAR resource id with the images of the bitmap of the same id.
    BOOL LoadToolBar(UINT resourceId);
    // Buttons by command (ID_SEPARATOR makes a separator); null makes count empty buttons.
    BOOL SetButtons(const UINT* ids, int count);
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    UINT GetButtonStyle(int index) const;  // TBBS_* with the button's state
    void SetButtonStyle(int index, UINT style);
    CString GetButtonText(int index) const;
    BOOL SetButtonText(int index, const char* text);
    CToolBarCtrl& GetToolBarCtrl() { return m_ctrl; }
    QToolBar* GetQToolBar() const;

    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
    // A button's paint event: the owner's custom drawing is asked first; true when it drew
    // the whole button.
    bool PaintButton(QToolButton* button);

  protected:
    int ItemCount() const override { return static_cast<int>(m_buttons.size()); }
    LRESULT OnButtonMessage(UINT message, WPARAM id, LPARAM value);
    LRESULT OnEnableButton(WPARAM id, LPARAM value) { return OnButtonMessage(TB_ENABLEBUTTON, id, value); }
    LRESULT OnCheckButton(WPARAM id, LPARAM value) { return OnButtonMessage(TB_CHECKBUTTON, id, value); }
    LRESULT OnPressButton(WPARAM id, LPARAM value) { return OnButtonMessage(TB_PRESSBUTTON, id, value); }
    LRESULT OnHideButton(WPARAM id, LPARAM value) { return OnButtonMessage(TB_HIDEBUTTON, id, value); }
    LRESULT OnIsButtonEnabled(WPARAM id, LPARAM value) { return OnButtonMessage(TB_ISBUTTONENABLED, id, value); }
    LRESULT OnIsButtonChecked(WPARAM id, LPARAM value) { return OnButtonMessage(TB_ISBUTTONCHECKED, id, value); }
    LRESULT OnIsButtonPressed(WPARAM id, LPARAM value) { return OnButtonMessage(TB_ISBUTTONPRESSED, id, value); }
    LRESULT OnSetImageList(WPARAM, LPARAM list);
    LRESULT OnGetImageList(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(m_imageList); }
    LRESULT OnSetHotImageList(WPARAM, LPARAM list);
    LRESULT OnGetHotImageList(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(m_hotImageList); }

    DECLARE_MESSAGE_MAP()

  private:
    friend class CToolBarCtrl;
    struct Button {
        UINT id;
        BYTE style;  // BTNS_*
        BYTE state;  // TBSTATE_*
        int image;
        DWORD_PTR data;
        std::string text;
        QAction* action;
    };
    QAction* MakeAction(const Button& button, int before);
    void Show(const Button& button);
    QIcon IconOf(const Button& button) const;
    void ShowImages();
    Button* Find(UINT id);
    void Clear();

    CToolBarCtrl m_ctrl;
    std::vector<Button> m_buttons;
    std::vector<QImage> m_images;
    std::vector<std::string> m_strings;
    HIMAGELIST m_imageList = nullptr;
    HIMAGELIST m_hotImageList = nullptr;
    int m_imageWidth = 16;
    int m_imageHeight = 15;
};

class CStatusBar : public CControlBar {
  public:
    ~CStatusBar() override;
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
    // One pane per id: ID_SEPARATOR is a pane for messages (the first stretches), any other id
    // shows its string and asks the command route whether to show it.
    BOOL SetIndicators(const UINT* ids, int count);
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    BOOL SetPaneText(int index, const char* text, BOOL update = TRUE);
    CString GetPaneText(int index) const;
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;

    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

  protected:
    int ItemCount() const override { return static_cast<int>(m_panes.size()); }

  private:
    struct Pane {
        UINT id;
        UINT style;
        std::string text;  // the indicator's own text
        QLabel* label;
    };
    std::vector<Pane> m_panes;
};

// The bars of a saved bar state, as LoadState reads them from the application's profile.
struct CControlBarInfo {
    UINT m_nBarID = 0;
    BOOL m_bVisible = TRUE;
    BOOL m_bFloating = FALSE;
};

class CDockState {
  public:
    ~CDockState() { Clear(); }
    void LoadState(const char* profileName);
    void Clear();
    std::vector<CControlBarInfo*> m_arrBarInfo;
};
