#pragma once
#include <cstdint>

#include "platform/mfc/CString.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/DataExchange.h"
#include "widgets/PickerButton.h"

class CGetFilenameControl;

// The browse button a file-name edit puts beside itself; its tool tip reads "Modify".
class CModifyButton : public CPickerButton {
  public:
    static constexpr UINT kId = 100;

    void SetEdit(CGetFilenameControl* edit) { m_edit = edit; }

  protected:
    void OnBrowse() override;
    CString TipText() const override;

  private:
    CGetFilenameControl* m_edit = nullptr;
};

// A file-name edit with a browse button: the first loading exchange of its dialog takes over the
// dialog's edit and makes room for the button at the edit's right end.
class CGetFilenameControl : public CEdit {
  public:
    // The flags: ask before an existing file is replaced, require an existing file, the old-style
    // dialog (the system has only the one file dialog).
    static constexpr std::uint32_t kAskReplace = 1, kMustExist = 2, kOldStyle = 4;

    BOOL SubclassEdit(HWND edit);
    BOOL AddBrowseButton();
    // The file dialog, starting at the edit's name; a chosen file replaces the text.
    void Browse();

    void SetDialogTitle(const char* title) { m_title = title ? title : ""; }
    void SetButtonCaption(const char* caption) { m_caption = caption ? caption : ""; }
    void SetFilter(const char* filter) { m_filter = filter ? filter : ""; }
    void SetFlags(std::uint32_t flags) { m_flags = flags; }
    std::uint32_t GetFlags() const { return m_flags; }
    const CString& GetDialogTitle() const { return m_title; }
    CModifyButton& GetButton() { return m_button; }

  protected:
    // The button follows the edit's enabling.
    void OnEnable(BOOL enable);
    DECLARE_MESSAGE_MAP()

  private:
    CModifyButton m_button;
    std::uint32_t m_flags = 0;
    CString m_title;
    CString m_caption;
    CString m_filter;
};

// Binds the control to the dialog's edit id at the first loading exchange (the exchange fails
// when it cannot) with the caption of string captionId ("Browse..." without one), and keeps the
// flags, title and filter; moves no text.
void DDX_FilenameControl(CDataExchange* dx, int id, CGetFilenameControl& control, std::uint32_t flags,
                         const char* title, const char* filter, unsigned captionId);
void DDX_FilenameControlText(CDataExchange* dx, CEdit& edit, CString& name);
// Saving: with kMustExist the text must name an existing file, and with kAskReplace an existing
// file is taken only when the user agrees to replace it.
void DDV_FilenameControl(CDataExchange* dx, CGetFilenameControl& control);
