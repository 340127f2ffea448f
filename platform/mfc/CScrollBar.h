// The scroll bar control of a dialog template: it tells its parent of each step and drag by
// WM_HSCROLL (WM_VSCROLL with SBS_VERT); the program moves it through its messages.
#pragma once

#include "platform/mfc/CWnd.h"

class CScrollBar : public CWnd {};
