#pragma once
#include "dialogs/CPagePrefs.h"
#include "widgets/CGetFolderControl.h"

// The application page: the folder for temporary files ("temp" of the main preferences).
class CPagePrefsApp : public CPagePrefs {
  public:
    static constexpr UINT kTemplate = 780;
    static constexpr int kTempFolder = 1592;

    CPagePrefsApp() : CPagePrefs(kTemplate) {}

    BOOL OnInitDialog() override;
    int LoadFromDb(QBXOptsDb* db) override;
    int SaveToDb(QBXOptsDb* db) override;
    int CheckPrefs(ErrStack* errors) override;

    // A folder that does not exist passes only when the user accepts it: 0, or -1.
    int CheckFolder();
    const CString& GetTempFolder() const { return m_strTemp; }
    CGetFolderControl& GetFolderControl() { return m_tempControl; }

  protected:
    void DoDataExchange(CDataExchange* dx) override;

  private:
    CString m_strTemp;
    CGetFolderControl m_tempControl;
    CString m_strBrowseTitle;
};
