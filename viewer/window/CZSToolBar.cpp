/*
 * Maps tool modes to button commands and, when a mode is announced, releases the old tool's button
 * before pressing the new one.
 */
#include "viewer/window/CZSToolBar.h"

#include "res/resource.h"

UINT CZSToolBar::CommandOfMode(ZoomerModeType mode) {
    switch (mode) {
    case ZoomerMode_Measure: return ID_ZOOMER_MEASURE;
    case ZoomerMode_Pan: return ID_ZOOMER_PAN;
    case ZoomerMode_Zoom: return ID_ZOOMER_ZOOM;
    case ZoomerMode_Dropper: return ID_ZOOMER_DROPPER;
    default: return 0;
    }
}

void CZSToolBar::OnMode(ZoomerModeType mode) {
    // Must run before m_nMode changes, while it still names the old button.
    if (GetSafeHwnd()) SendMessage(TB_PRESSBUTTON, CommandOfMode(m_nMode), FALSE);
    m_nMode = mode;
    if (GetSafeHwnd()) SendMessage(TB_PRESSBUTTON, CommandOfMode(m_nMode), TRUE);
}
