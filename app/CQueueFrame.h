#pragma once
#include "platform/mfc/CMDIFrameWnd.h"

// The child window of the processing queue, around its monitor. It comes back where the user
// left it: its placement is kept in "Main.prf" as "hotFolderMonitorState".
class CQueueFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CQueueFrame)

  public:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void ActivateFrame(int show = -1) override;
    // True when a kept placement sized and placed the frame; the monitor fits it otherwise.
    bool IsPlacementRestored() const { return m_placementRestored; }

  protected:
    void OnDestroy() override;
    DECLARE_MESSAGE_MAP()

  private:
    bool m_placementRestored = false;
    bool m_placed = false;
    RECT m_restored{};
};
