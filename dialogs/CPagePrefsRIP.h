#pragma once
#include "dialogs/CPagePrefs.h"
#include "platform/mfc/CSpinButtonCtrl.h"
#include "widgets/CFormattedButton.h"

// The RIP page ("PostScript/PDF"): the interpreter's memory and the default page size, shown in
// the length unit of the process page. Every RIP plug-in's page keeps RIP.prf.
class CPagePrefsRIP : public CPagePrefs {
  public:
    static constexpr UINT kTemplate = 773;
    static constexpr int kMemory = 1599, kSpin = 1601, kPageGroup = 1637, kWidth = 1638, kHeight = 1639;
    static constexpr int kMinMemoryMB = 32, kMaxMemoryMB = 256;

    CPagePrefsRIP() : CPagePrefs(kTemplate) {}

    BOOL OnInitDialog() override;
    int LoadFromDb(QBXOptsDb* db) override;
    int SaveToDb(QBXOptsDb* db) override;
    int CheckPrefs(ErrStack* errors) override;
    void SetDefaults(QBXOptsDb* db) override;
    void GetPrefsPath(char* out) override;

    // The most memory the page offers: the system's page file in MiB, at most 256, and never
    // below the 32 the page needs at least (a smaller page file would refuse every value).
    static int MemoryLimitMB();
    // The page size re-written in the process page's current length unit.
    void ConvertPageSizeUnits();
    int GetShownUnit() const { return m_nShownUnit; }

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnShowWindow(BOOL show, UINT status);
    DECLARE_MESSAGE_MAP()

  private:
    void ShowUnitName();

    CFormattedButton m_pageGroup;
    CEdit m_width;
    CEdit m_height;
    CSpinButtonCtrl m_spin;
    int m_nMemoryMB = 0;
    double m_dPageHeight = 0;
    double m_dPageWidth = 0;
    int m_nShownUnit = 0;
};
