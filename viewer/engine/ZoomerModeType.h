#pragma once

// The viewer's tool modes, as the mode notification and WM_ZOOMER_SETMODE carry them.
enum ZoomerModeType {
    ZoomerMode_None = 0,
    ZoomerMode_Measure = 1,
    ZoomerMode_Dropper = 2,
    ZoomerMode_Pan = 3,
    ZoomerMode_Dragging = 4,
    ZoomerMode_SetOrigin = 5,
    ZoomerMode_Zoom = 6
};
