#pragma once

#include "viewer/engine/ZoomerStatus.h"
#include "widgets/CNoXToolbar.h"

// The viewer's tool bar in the main window: Measure, Pan, Zoom and Dropper, the button of the
// present tool shown pressed whatever changed the tool.
class CZSToolBar : public CNoXToolbar, public ZoomerStatus {
  public:
    explicit CZSToolBar(ZoomerStatusMgr* manager) : ZoomerStatus(manager) {}
    ~CZSToolBar() override { Detach(); }

    void OnMode(ZoomerModeType mode) override;
    ZoomerModeType GetCurrentMode() const { return m_nMode; }
    // The command of a tool's button; 0 for a tool without one.
    static UINT CommandOfMode(ZoomerModeType mode);

  private:
    ZoomerModeType m_nMode = ZoomerMode_None;
};
