// Property sheets: pages from dialog templates under tabs, with OK, Cancel and Apply. A page is
// built when it is first shown; leaving a page asks it (OnKillActive), and a page that refuses
// keeps the sheet where it is.
#pragma once

#include <vector>

#include "platform/mfc/CDialog.h"

#define ID_APPLY_NOW 0x3021
#define PSH_NOAPPLYNOW 0x00000080u

class CPropertySheet;
class QTabBar;
class QStackedWidget;
class QPushButton;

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

    // A changed page turns Apply on.
    void SetModified(BOOL changed = TRUE);
    BOOL IsModified() const { return m_modified; }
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
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    void RemovePage(int index);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return m_active; }
    // False when the current page refuses to be left or the new one to be shown.
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page);
    void SetTitle(const char* title) { m_caption = title ? title : ""; }

    virtual INT_PTR DoModal();
    // The buttons, as the sheet's own buttons press them.
    BOOL PressButton(int button);
    void EndDialog(int result);
    void PageChanged();

    struct {
        DWORD dwFlags = 0;
    } m_psh;

    static constexpr int PSBTN_OK = 1, PSBTN_CANCEL = 2, PSBTN_APPLYNOW = 3;

  private:
    BOOL Apply();
    void Build();
    bool EnsurePage(int index);

    std::vector<CPropertyPage*> m_pages;
    std::string m_caption;
    CWnd* m_parentWnd;
    int m_active = -1;
    UINT m_selectPage;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    QPushButton* m_apply = nullptr;
    class QEventLoop* m_loop = nullptr;
    int m_result = IDCANCEL;
};
