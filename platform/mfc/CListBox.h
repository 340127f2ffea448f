// The list box: a column of text entries, one of them selected.
#pragma once

#include "platform/mfc/CWnd.h"

#define LB_ERR (-1)

class CListBox : public CWnd {
  public:
    int AddString(const char* text);
    int DeleteString(UINT index);
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetText(int index, CString& text) const;
};
