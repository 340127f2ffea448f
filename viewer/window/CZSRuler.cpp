/*
 * Feeds a ruler from status notices, taking the resolution of its own axis and skipping absent
 * values, and passes a unit picked in its menu on through ZoomerStatus.
 */
#include "viewer/window/CZSRuler.h"

#include "res/resource.h"

// This entry is found before the one in CRuler's map, so OnChosenUnit has to call OnUnitCommand
// itself.
BEGIN_MESSAGE_MAP(CZSRuler, CRuler)
ON_COMMAND_RANGE(ID_RULER_CENTIMETERS, ID_RULER_POINTS, OnChosenUnit)
END_MESSAGE_MAP()

void CZSRuler::OnOriginScreenPos(int x, int y) {
    if (x != kZoomerNoPosition) CRuler::SetOriginScreenPos(x, y);
}

void CZSRuler::OnResolution(const PResolution* x, const PResolution* y) {
    const PResolution* mine = IsHorizontal() ? x : y;
    if (mine) CRuler::SetResolution(*mine);
}

void CZSRuler::OnZoom(double zoom) {
    if (zoom > 0) CRuler::SetZoom(zoom);
}

void CZSRuler::OnChosenUnit(UINT id) {
    OnUnitCommand(id);
    ZoomerStatus::SetUnits(UnitOfCommand(id));
}
