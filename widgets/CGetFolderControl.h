#pragma once
#include <cstdint>

#include "platform/mfc/CString.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/DataExchange.h"
#include "widgets/PickerButton.h"

class CGetFolderControl;

// The "Browse..." button a folder edit puts beside itself; its tool tip reads "Modify".
class CDDXFolderModifyButton : public CPickerButton {
  public:
    static constexpr UINT kId = 100;

    void SetEdit(CGetFolderControl* edit) { m_edit = edit; }

  protected:
    void OnBrowse() override;
    CString TipText() const override;

  private:
    CGetFolderControl* m_edit = nullptr;
};

// A folder edit with a browse button: the first loading exchange of its dialog takes over the
// dialog's edit and makes room for the button at the edit's right end.
class CGetFolderControl : public CEdit {
  public:
    // Bit 0 of the flags: the old-style chooser (of DDX_FolderControl), and, for
    // DDV_FolderControl, that the folder must exist.
    static constexpr std::uint32_t kOldStyle = 1, kMustExist = 1;

    BOOL SubclassEdit(HWND edit);
    BOOL AddBrowseButton();
    // The chooser, starting at the edit's folder; a chosen folder replaces the text.
    void Browse();
    void HideBrowseButton(BOOL hide);
    // The text without one trailing separator; the file-system root "/" stays as it is.
    CString GetFolder() const;
    void SetFolder(const char* folder);

    void SetOptions(std::uint32_t flags, const char* title) {
        m_flags = flags;
        m_title = title ? title : "";
    }
    std::uint32_t GetFlags() const { return m_flags; }
    const CString& GetTitle() const { return m_title; }
    CDDXFolderModifyButton& GetButton() { return m_button; }

  private:
    CDDXFolderModifyButton m_button;
    std::uint32_t m_flags = 0;
    CString m_title;
    bool m_buttonHidden = false;
};

// Binds the control to the dialog's edit id at the first loading exchange (the exchange fails
// when it cannot) and keeps the flags and title; moves no text.
void DDX_FolderControl(CDataExchange* dx, int id, CGetFolderControl& control, std::uint32_t flags, const char* title);
void DDX_FolderControlText(CDataExchange* dx, CGetFolderControl& control, CString& folder);
// With kMustExist, saving refuses a folder that is not an existing directory.
void DDV_FolderControl(CDataExchange* dx, CGetFolderControl& control, std::uint32_t flags);

// The folder chooser: true when the user chose a folder, which folder then holds. The old
// style is the same chooser here: the system offers only the one folder dialog.
bool BrowseForFolder(CString& folder, CWnd* owner, bool oldStyle, const char* title);

// The folder without one trailing separator ("\\" or "/"), "/" itself kept.
CString StripOneTrailingSeparator(const char* folder);

// The reprint page's folder browser: IDOK with the chosen folder in the caller's string. The
// system's folder chooser takes the place of a file dialog turned into one; only one is open at
// a time, as the chooser is modal.
class CFolderDialog {
  public:
    CFolderDialog(CString* result, const char* title = nullptr);
    // The folder the browser opens at.
    void SetInitialFolder(const char* folder) { m_initial = folder ? folder : ""; }
    INT_PTR DoModal(CWnd* parent = nullptr);

  private:
    CString* m_result;
    CString m_title;
    CString m_initial;
};
