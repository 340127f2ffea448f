#pragma once

#include "platform/mfc/CFileDialog.h"

// The file dialog of the file-name pickers: its OK button reads "OK", and with
// OFN_OVERWRITEPROMPT it asks before an existing file is taken; anything but Yes keeps the dialog
// open.
class CGetFileNameDialog : public CFileDialog {
  public:
    using CFileDialog::CFileDialog;
    INT_PTR DoModal() override;

  protected:
    BOOL OnFileNameOK() override;
};

// Asks "%1\nThis file already exists.\nReplace existing file?" (question, Yes and No, captioned
// caption, or the program's name for null) when path names an existing file that is not a folder. True when the file
// may be taken: there is none, or the user said Yes.
bool MayReplaceFile(const char* path, CWnd* owner, const char* caption);

namespace Ostrel {
// The path control's file dialog is the pickers' one.
using MyFileDialog = CGetFileNameDialog;
}  // namespace Ostrel
