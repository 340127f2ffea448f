#pragma once
#include <string>
#include <vector>

#include "platform/mfc/CDialog.h"

class QBXOptsDb;

// The saved configurations of one kind: option files in the resource folder named "cfg" +
// kind + "_" + the configuration's name.
struct ConfigFileList {
    std::string folder;
    std::string prefix;
    std::vector<std::string> files;  // as the file system lists them
};

// The dialog through which named configurations are saved and loaded: it lists those of its
// kind, deletes one, and loads the chosen file into the caller's database (load mode) or saves
// the caller's database under the typed name (save mode).
class CCfgDlg : public CDialog {
  public:
    static constexpr UINT kTemplate = 827;
    static constexpr int kNameBox = 1853, kList = 1854, kDelete = 1852;
    static constexpr int kLoad = 1, kSave = 2;

    CCfgDlg(CWnd* owner, QBXOptsDb* db, const char* kind);

    void SetMode(int mode);
    int GetMode() const { return m_nMode; }
    const CString& GetName() const { return m_strName; }
    const std::string& GetPath() const { return m_strPath; }

    // 0 on success; a search error is shown and answers non-zero.
    static int FindConfigs(const char* kind, ConfigFileList& list);
    int FillList();

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDelete();
    void OnNameChange();
    void OnSelChange();
    void OnDblClk() { OnOK(); }

    DECLARE_MESSAGE_MAP()

  private:
    std::string PathOf(const CString& name) const { return m_strFolder + m_strPrefix + name.str(); }
    CEdit* NameBox() { return static_cast<CEdit*>(GetDlgItem(kNameBox)); }
    CListBox* List() { return static_cast<CListBox*>(GetDlgItem(kList)); }

    int m_nMode = 0;
    bool m_bUpdating = false;
    std::string m_strKind;
    std::string m_strPrefix;
    std::string m_strFolder;
    QBXOptsDb* m_pDb;
    CString m_strName;
    std::string m_strPath;
    CString m_strLoadCaption, m_strLoadTitle, m_strSaveCaption, m_strSaveTitle, m_strTitleEnd, m_strNoSelection,
        m_strDeleteQuestion, m_strConfirmation, m_strDeleteFailed, m_strNoName, m_strOverwrite, m_strSaveTitleBox;
};
