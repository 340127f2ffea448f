#pragma once

#include "platform/mfc/mfc_messages.h"

// The viewer window's private messages. A message that carries a heap record owns it: its
// handler deletes the record, and so does whoever removes such a message unhandled.
//
// WM_ZOOMER_SUBIMAGE: wParam 0, lParam the window's pending request (a ZSubImageInfo) whose
// tile is ready in the source's cache.
#define WM_ZOOMER_SUBIMAGE (WM_USER + 200)
// WM_ZOOMER_SETMODE: wParam a ZoomerModeType to switch to.
#define WM_ZOOMER_SETMODE (WM_USER + 201)
// WM_ZOOMER_PROGRESS: wParam a whole percentage of a render (0 to 99 running, 100 done, -1
// failed, -99 no longer wanted), lParam null or a ZoomerProgressRecord with the error text.
#define WM_ZOOMER_PROGRESS (WM_USER + 300)
