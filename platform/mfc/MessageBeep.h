// The warning sound of the window code. A beep is an answer the user hears (a command with
// nothing to act on), so the sounds made are kept for tests to read.
#pragma once

#include <vector>

#include "platform/win32/win32_messagebox.h"  // MB_*
#include "platform/win32/win32_types.h"

// type: MB_OK, MB_ICONEXCLAMATION, ... or 0xFFFFFFFF for the simple beep.
BOOL MessageBeep(UINT type);

namespace tess_mfc {
// The types of the beeps since the last call, oldest first; the record is emptied.
std::vector<UINT> TakeBeeps();
}  // namespace tess_mfc
