#pragma once

#include "platform/mfc/CString.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/ToolTips.h"

// The browse button a picker puts beside its edit or combo box: a click browses, and its tool
// tip is made at the first message that reaches the button, once it has a window.
class CPickerButton : public CButton {
  public:
    BOOL PreTranslateMessage(MSG* msg) override;
    void SetTipText(const char* text) { m_tipText = text ? text : ""; }
    const CToolTipCtrl& GetToolTip() const { return m_toolTip; }

  protected:
    virtual void OnBrowse() = 0;
    // The tool tip's text, asked for when the tip is made.
    virtual CString TipText() const { return m_tipText; }
    void OnClicked() { OnBrowse(); }
    DECLARE_MESSAGE_MAP()

  private:
    CToolTipCtrl m_toolTip;
    CString m_tipText;
    bool m_first = true;
};

// Makes room for a browse button of caption at the right end of control: the button is as wide
// as four blanks and the caption on a context of the dialog (8/10 of the control's height
// without one), and the control is narrowed to end one pixel before it. The button's rectangle
// in the dialog's client space.
CRect MakeRoomForBrowseButton(CWnd& control, const char* caption);
