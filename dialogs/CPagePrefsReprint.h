/*
 * Declares a page that pairs a check box with a folder edit, whose handlers act on the controls
 * directly between exchanges.
 */
#pragma once
#include "dialogs/CPagePrefs.h"

// The reprint plug-in's page: where the ripped raster files to print again are looked for.
class CPagePrefsReprint : public CPagePrefs {
  public:
    static constexpr UINT kTemplate = 797;
    static constexpr int kUsePrintOutDir = 1718, kReprintDir = 1719, kBrowse = 1720;

    CPagePrefsReprint() : CPagePrefs(kTemplate) {}

    BOOL OnInitDialog() override;
    int LoadFromDb(QBXOptsDb* db) override;
    int SaveToDb(QBXOptsDb* db) override;
    int CheckPrefs(ErrStack* errors) override;
    void SetDefaults(QBXOptsDb* db) override;

    void OnUsePrintOutDir();
    void OnBrowse();

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()

  private:
    CEdit m_reprintDirEdit;
    CButton m_usePrintOutDirCheck;
    CString m_strReprintDir;
    // An int and not a bool because DDX_Check exchanges an int; it holds 0 or 1.
    int m_bUsePrintOutDir = 0;
};
