// The button control: push buttons, check boxes, radio buttons and group boxes. A BS_OWNERDRAW
// button is drawn by its owner (WM_DRAWITEM, reflected to DrawItem); the others ask their owner
// at each custom-draw stage first.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/mfc/ControlWindows.h"

#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define BST_INDETERMINATE 2

class CButton : public CWnd {
  public:
    BOOL Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CreateControlWindow(*this, "Button", caption, style, rect, parent, id);
    }
    int GetCheck() const;
    void SetCheck(int check);
    UINT GetButtonStyle() const;
    // A BS_OWNERDRAW button's face: the owner's WM_DRAWITEM comes here unless the owner draws it.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  protected:
    void SetWidgetText(const char* text) override;
    CString GetWidgetText() const override;
};
