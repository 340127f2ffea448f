#pragma once
#include "core/options/QBXOptsDb.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CPropertySheet.h"
#include "printers/connections/VeltoPrinter.h"
#include "widgets/CPNGButton.h"
#include "widgets/QPMTabCtrl.h"

class CPrintPropertyPage;

// The modal sheet in which the user sets a job's print options before it is queued. Besides
// its pages it prints (OK, after the printer and cassette check), loads and saves named
// configurations and saves the options as the print defaults (the Apply button). It paints
// itself black with light-grey pages, with the program's own tabs and picture buttons.
class CPrintPropertySheet : public CPropertySheet {
  public:
    static constexpr UINT kLoadConfigId = 2000;
    static constexpr UINT kSaveConfigId = 2001;
    static constexpr COLORREF kTabBackground = RGB(0, 0, 0);
    static constexpr COLORREF kPageColor = RGB(192, 192, 192);

    CPrintPropertySheet(QBXOptsDb* jobOpts, UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);

    // Adds the page, records its index and hands it the page colour and brush.
    void AddPage(CPrintPropertyPage* page);
    CPrintPropertyPage* GetPrintPage(int index) const;

    bool IsInitialized() const { return m_bInitialized; }
    bool IsLoadingPages() const { return m_bLoadingPages; }
    // The active page lets go, then every page takes its own keys from db; false when a page
    // refuses.
    bool LoadPagesFromDb(QBXOptsDb* db);
    // Whether the chosen printer can take the job; every problem is shown, and the user may go
    // on after most of them.
    bool CheckPrinter();

    // The connection chosen on the General page; the Advanced and Color pages enable their
    // cassette checks by it.
    VeltoPrinterPtr m_pPrinter;

    QPMTabCtrl& GetTabs() { return m_tabCtrl; }
    CPNGButton& GetButton(UINT id);

  protected:
    BOOL OnInitDialog() override;
    void OnPrint();
    void OnLoadConfig();
    void OnSaveConfig();
    void OnSaveDefaults();
    BOOL OnEraseBkgnd(CDC* dc);
    // The saved-configuration dialog of the commands, modal over the sheet; a test plays it.
    virtual INT_PTR RunConfigDialog(class CCfgDlg& dialog);

    DECLARE_MESSAGE_MAP()

  private:
    // Steps shared by the commands: the active page lets go and every page applies.
    bool ApplyAllPages();
    // A copy of the job options in m_cfgDb, each page removing what is this job's alone; true
    // when every page agreed. stopAtRefusal: the later pages are not asked.
    bool PrepareConfig(bool stopAtRefusal);
    // Loads every page; false when one could not be loaded (the sheet then closes).
    bool LoadPages();
    void SetUpButtons();
    void SetUpSaveDefaults();
    // Widens the Save defaults button to its caption, moving OK and Cancel left by as much.
    void FitSaveDefaultsCaption(CWnd* apply);

    bool m_bLoadingPages = false;
    bool m_bInitialized = false;
    QBXOptsDb m_cfgDb;
    QBXOptsDb* m_pJobOpts;
    CPNGButton m_btnLoadConfig, m_btnSaveConfig;
    CPNGButton m_btnPrint, m_btnCancel, m_btnSaveDefaults;
    COLORREF m_crTabBackground = kTabBackground;
    CBrush m_brSheet;
    COLORREF m_crPage = kPageColor;
    CBrush m_brPage;
    QPMTabCtrl m_tabCtrl;
};
