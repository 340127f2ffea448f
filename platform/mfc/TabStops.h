// The Tab key steps through a dialog's controls that have WS_TABSTOP, in their order, and
// passes over the others; a click still gives any control the focus.
#pragma once

class CWnd;

namespace tess_mfc {

// Makes the window's widget (and the parts it is made of) a stop of the Tab key or not, as its
// WS_TABSTOP style says now.
void FollowTabStop(CWnd& wnd);

}  // namespace tess_mfc
