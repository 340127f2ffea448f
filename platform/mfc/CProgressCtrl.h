// The progress bar: a position within 0 to 100.
#pragma once

#include "platform/mfc/CWnd.h"

class CProgressCtrl : public CWnd {
  public:
    // Answers the position before; the bar holds pos within its range.
    int SetPos(int pos);
    int GetPos() const;
};
