#pragma once

#include "viewer/engine/ZoomerStatus.h"
#include "viewer/window/CRuler.h"

// A ruler on the viewer's status broadcast: it follows the pane's cursor, origin, resolution,
// unit and zoom, and announces a unit chosen in its menu to everyone else.
class CZSRuler : public CRuler, public ZoomerStatus {
  public:
    CZSRuler(int orientation, ZoomerStatusMgr* manager) : CRuler(orientation), ZoomerStatus(manager) {}
    ~CZSRuler() override { Detach(); }

    void OnCursorPos(int x, int y) override { CRuler::SetCursorPos(x, y); }
    void OnOriginScreenPos(int x, int y) override;
    void OnResolution(const PResolution* x, const PResolution* y) override;
    void OnUnits(int unit) override { CRuler::SetUnits(unit); }
    void OnZoom(double zoom) override;

  protected:
    void OnChosenUnit(UINT id);
    DECLARE_MESSAGE_MAP()
};
