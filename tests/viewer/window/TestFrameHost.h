#pragma once

#include <string>
#include <vector>

#include "viewer/window/ZoomerFrameHost.h"

namespace viewer_test {

// The main window's side for viewer frames under test: a placement text, a log frame to tell
// apart, and what was shown or hidden.
class TestFrameHost : public ZoomerFrameHost {
  public:
    std::string& ViewerPlacement() override { return placement; }
    bool IsLogFrame(CMDIChildWnd* frame) override { return frame == logFrame; }
    void ShowInfoPalettes(bool show) override { palettes.push_back(show); }
    void ShowViewerToolBar(CControlBar*, bool show) override { toolBar.push_back(show); }
    bool GetPluginToolTip(UINT, NMHDR*, LRESULT*) override { return false; }

    std::string placement;
    CMDIChildWnd* logFrame = nullptr;
    std::vector<bool> palettes, toolBar;
};

}  // namespace viewer_test
