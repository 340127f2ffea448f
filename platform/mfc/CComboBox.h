// The combo box: a list of entries, each with a word of data, below an edit (or, with
// CBS_DROPDOWNLIST, a choice only).
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/mfc/ControlWindows.h"

#define CB_ERR (-1)

class CComboBox : public CWnd {
  public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CreateControlWindow(*this, "ComboBox", "", style, rect, parent, id);
    }
    int AddString(const char* text);
    int InsertString(int index, const char* text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetLBText(int index, CString& text) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    int FindStringExact(int startAfter, const char* text) const;
    int SelectString(int startAfter, const char* text);

  protected:
    void SetWidgetText(const char* text) override;
    CString GetWidgetText() const override;
};
