// The static control: a label, a frame, a picture (SS_BITMAP, SS_ICON) or, with SS_OWNERDRAW, a
// face its owner draws.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/mfc/ControlWindows.h"

class QImage;

class CStatic : public CWnd {
  public:
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF) {
        return CreateControlWindow(*this, "Static", text, style, rect, parent, id);
    }
    // Static pictures (SS_BITMAP, SS_ICON): shows image; null clears it.
    void SetImage(const QImage* image);
    // An SS_OWNERDRAW static's face.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  protected:
    void SetWidgetText(const char* text) override;
    CString GetWidgetText() const override;
};
