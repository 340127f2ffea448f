#pragma once
#include <string>
#include <vector>

#include "platform/mfc/CFileDialog.h"

// A multiple-selection file dialog that still delivers the selection when the names do not fit
// its name buffer: it then keeps the folder and the selection text itself and hands out the
// names from them.
class CFECFileDialog : public CFileDialog {
  public:
    CFECFileDialog(BOOL openFileDialog, const char* defaultExt = nullptr, const char* fileName = nullptr,
                   DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ALLOWMULTISELECT,
                   const char* filter = nullptr, CWnd* parent = nullptr)
        : CFileDialog(openFileDialog, defaultExt, fileName, flags | OFN_ALLOWMULTISELECT, filter, parent) {}

    // A selection that overflowed: its folder and its text of names as the dialog shows them.
    void HoldSelection(std::string folder, std::string text);
    bool HoldsSelection() const { return m_held; }

    POSITION GetStartPosition();
    CString GetNextPathName(POSITION& position);

    // The names of a selection text: each in double quotes, separated by blanks; a single name
    // may stand bare.
    static std::vector<std::string> SplitSelection(const std::string& text);

  private:
    bool m_held = false;
    bool m_namesSplit = false;
    std::string m_folder;
    std::string m_selection;
    std::vector<std::string> m_names;
};
