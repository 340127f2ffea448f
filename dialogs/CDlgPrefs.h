#pragma once
#include "dialogs/CPagePrefsApp.h"
#include "dialogs/CPagePrefsProcess.h"
#include "platform/mfc/CDialog.h"

class ErrStack;
class Plugin;
class PluginManager;
class QBXOptsDb;

// The "Preferences" dialog: a tree of categories on the left, the page of the selected one on
// the right. It owns the application and process pages, which edit "Main.prf"; every other page
// is a plug-in's, loaded from and saved to the plug-in's own option file.
//
// How the shell opens it: CDlgPrefs(frame, &mainPrefs, &plugins, kFirstStart or kFromMenu)
// .DoModal(). The dialog loads "Main.prf" into the database itself; on the first start (the
// frame has just written the defaults) Cancel saves what the pages show, so that every
// preference file exists afterwards.
class CDlgPrefs : public CDialog {
  public:
    static constexpr UINT kTemplate = 783;
    static constexpr int kTree = 1561, kTitle = 1614, kPageFrame = 1608;
    enum Opening { kFirstStart = 0, kFromMenu = 1 };
    // DoModal's answer when "Main.prf" exists but cannot be read.
    static constexpr INT_PTR kUnreadable = 3;

    CDlgPrefs(CWnd* parent, QBXOptsDb* mainPrefs, PluginManager* plugins, int opening = kFromMenu);
    ~CDlgPrefs() override;

    // IDOK, IDCANCEL, or kUnreadable after the warning (the dialog is not shown).
    INT_PTR DoModal() override;

    // The saving of OK: 0, or the first failure (the dialog then stays on the page concerned).
    int SaveSettings();

    CTreeCtrl& GetTree() { return m_tree; }
    CPagePrefsApp& GetAppPage() { return m_pageApp; }
    CPagePrefsProcess& GetProcessPage() { return m_pageProcess; }
    HTREEITEM GetAppItem() const { return m_hAppItem; }
    HTREEITEM GetProcessItem() const { return m_hProcessItem; }
    HTREEITEM GetConfigTypesItem() const { return m_hConfigTypesItem; }
    bool CreatedDefaults() const { return m_bCreatedDefaults; }

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    void OnSelChanging(NMHDR* header, LRESULT* result);
    void OnSelChanged(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

  private:
    int CreateMainPages(ErrStack& errors, const CRect& pageRect);
    int LoadPluginPrefsPages(ErrStack& errors, const CRect& pageRect);
    // Depth first from item: the item, its children, then its following siblings. Each visit
    // with a page that fails selects the item and gives its code.
    int CheckPages(HTREEITEM item, ErrStack& errors);
    int SaveSettings_Plugins(HTREEITEM item, ErrStack& errors);
    CPagePrefs* PageOf(HTREEITEM item) const;
    void ShowErrors(const ErrStack& errors);

    CStatic m_title;
    CStatic m_pageFrame;
    CTreeCtrl m_tree;
    PluginManager* m_pPluginManager;
    QBXOptsDb* m_pMainPrefs;
    CPagePrefsApp m_pageApp;
    CPagePrefsProcess m_pageProcess;
    bool m_bCreatedDefaults = false;
    HTREEITEM m_hAppItem = nullptr;
    HTREEITEM m_hProcessItem = nullptr;
    HTREEITEM m_hConfigTypesItem = nullptr;
    CString m_strRipItem;
    CString m_strConfigTypes;
    CString m_strProductName;
    CString m_strGeneral;
};
