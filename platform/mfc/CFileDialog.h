// The file chooser and the folder chooser. Both take their answers from a running DialogScript
// when there is one.
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/CWnd.h"
#include "platform/win32/win32_messagebox.h"  // IDOK and IDCANCEL, which DoModal returns

#define OFN_READONLY 0x00000001u
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_NOCHANGEDIR 0x00000008u
#define OFN_ALLOWMULTISELECT 0x00000200u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u
#define OFN_EXPLORER 0x00080000u

typedef struct tagPOSITION* POSITION;

struct OPENFILENAMEA {
    DWORD Flags = 0;
    const char* lpstrInitialDir = nullptr;
    const char* lpstrTitle = nullptr;
    DWORD nFilterIndex = 1;
};

class CFileDialog : public CWnd {
  public:
    // filter: "Name|*.ps;*.eps|All files|*.*||", as the callers write it.
    CFileDialog(BOOL openFileDialog, const char* defaultExt = nullptr, const char* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                CWnd* parent = nullptr);

    virtual INT_PTR DoModal();
    // The text of a control of the dialog; IDOK names its accept button.
    void SetControlText(int id, const char* text);

    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;

    OPENFILENAMEA m_ofn;

  protected:
    // Asked once the user accepted a name (GetPathName gives it): non-zero keeps the dialog open
    // for another choice.
    virtual BOOL OnFileNameOK() { return FALSE; }

  private:
    BOOL m_open;
    std::string m_defaultExt, m_fileName, m_filter;
    CWnd* m_parentWnd;
    std::vector<std::string> m_chosen;
    std::string m_acceptText;
};

// The folder chooser: IDOK with the folder in result, or IDCANCEL.
INT_PTR AfxChooseFolder(CWnd* parent, const char* title, const char* initialFolder, CString& result);
