// The trackbar: a thumb that the user slides along a range, telling its parent by WM_HSCROLL
// (WM_VSCROLL with TBS_VERT).
#pragma once

#include "platform/mfc/CWnd.h"

class CSliderCtrl : public CWnd {
  public:
    // Moved by the program: no scroll message.
    void SetPos(int pos);
};
