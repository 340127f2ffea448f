// Property sheets: pages from dialog templates over a tab control, with OK, Cancel and Apply.
// The tab control and the buttons are child windows of the sheet with the system's ids (the tab
// control AFX_IDC_TAB_CONTROL, OK 1, Cancel 2, Apply 12321), so a derived sheet finds, moves,
// renames and handles them like any control; its map's entries for their commands come before
// the sheet's own. A page is built when it is first shown; leaving a page asks it
// (OnKillActive), and a page that refuses keeps the sheet where it is.
#pragma once

#include <memory>
#include <vector>

#include "platform/mfc/CDialog.h"

#define ID_APPLY_NOW 0x3021
#define AFX_IDC_TAB_CONTROL 0x3020
#define PSH_NOAPPLYNOW 0x00000080u

#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_QUERYSIBLINGS (WM_USER + 108)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)

class CPropertySheet;

class CPropertyPage : public CDialog {
  public:
    explicit CPropertyPage(UINT templateId, UINT captionId = 0);

    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    virtual void OnReset() {}
    virtual BOOL OnQueryCancel() { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}

    // A changed page turns Apply on (PSM_CHANGED to the sheet).
    void SetModified(BOOL changed = TRUE);
    BOOL IsModified() const { return m_modified; }
    // PSM_QUERYSIBLINGS through the sheet to every page that has been built; the first
    // non-zero answer, or 0.
    LRESULT QuerySiblings(WPARAM wParam, LPARAM lParam);
    CPropertySheet* GetSheet() const { return m_sheet; }
    CString GetCaption() const;

  private:
    friend class CPropertySheet;
    CPropertySheet* m_sheet = nullptr;
    UINT m_captionId;
    BOOL m_modified = FALSE;
    bool m_firstSetActive = true;
};

class CPropertySheet : public CWnd {
  public:
    explicit CPropertySheet(const char* caption = "", CWnd* parent = nullptr, UINT selectPage = 0);
    CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    void RemovePage(int index);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(const CPropertyPage* page) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return m_active; }
    // False when the current page refuses to be left or the new one to be shown.
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page);
    void SetTitle(const char* title);
    CTabCtrl* GetTabControl() const { return m_tabs; }

    virtual INT_PTR DoModal();
    // Run once the sheet's window, its tab control, its buttons and its first page exist and
    // before it is shown.
    virtual BOOL OnInitDialog() { return TRUE; }
    // The buttons, as a click on them does (the command goes through the sheet's map).
    BOOL PressButton(int button);
    void EndDialog(int result);
    // Apply is on while a page is modified.
    void PageChanged();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    struct {
        DWORD dwFlags = 0;
    } m_psh;

    static constexpr int PSBTN_OK = 1, PSBTN_CANCEL = 2, PSBTN_APPLYNOW = 3;

  protected:
    // The standard buttons: OK applies every page and ends with IDOK, Apply applies, Cancel asks
    // the pages and ends with IDCANCEL.
    void OnOK();
    void OnCancel();
    void OnApplyNow();
    void OnClose() override { OnCancel(); }
    // Every built page applies; the first that refuses is shown and stops the rest.
    BOOL Apply();

    DECLARE_MESSAGE_MAP()

  private:
    void Build();
    bool EnsurePage(int index);
    void PlacePage(CPropertyPage* page);

    std::vector<CPropertyPage*> m_pages;
    std::string m_caption;
    CWnd* m_parentWnd;
    int m_active = -1;
    UINT m_selectPage;
    CTabCtrl* m_tabs = nullptr;
    std::vector<std::unique_ptr<CWnd>> m_controls;  // the tab control and the buttons
    class QEventLoop* m_loop = nullptr;
    int m_result = IDCANCEL;
    bool m_ended = false;
};
