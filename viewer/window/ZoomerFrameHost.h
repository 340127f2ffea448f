#pragma once

#include <string>

#include "platform/mfc/mfc_messages.h"

class CControlBar;
class CMDIChildWnd;

// What a viewer frame asks of the main window it lives in: the placement text that viewers
// share, whether a child frame is the log window's, the info palettes, the viewer tool bar's
// showing and the process commands' tool tips. The main window sets itself as the host.
class ZoomerFrameHost {
  public:
    virtual ~ZoomerFrameHost() = default;
    // "%d,%d,%d,%d,%d": show command, left, top, right, bottom; empty when none was saved.
    virtual std::string& ViewerPlacement() = 0;
    virtual bool IsLogFrame(CMDIChildWnd* frame) = 0;
    virtual void ShowInfoPalettes(bool show) = 0;
    virtual void ShowViewerToolBar(CControlBar* bar, bool show) = 0;
    // The tool tip of a process command; false when the host has none.
    virtual bool GetPluginToolTip(UINT id, NMHDR* header, LRESULT* result) = 0;
};
