// The edit control: one line, or with ES_MULTILINE many, whose lines end with CR LF.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/mfc/ControlWindows.h"

class CEdit : public CWnd {
  public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CreateControlWindow(*this, "Edit", "", style, rect, parent, id);
    }
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    // The selection (the caret at both ends when nothing is selected).
    void GetSel(int& start, int& end) const;
    DWORD GetSel() const;
    void SetReadOnly(BOOL readOnly = TRUE);
    void ReplaceSel(const char* text);

  protected:
    void SetWidgetText(const char* text) override;
    CString GetWidgetText() const override;
};
