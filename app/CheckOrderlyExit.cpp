/*
 * Holds one process-wide atomic flag, false from the start, and shows an error box if the exit
 * check finds it unset.
 */
#include "app/CheckOrderlyExit.h"

#include <atomic>

#include "platform/win32/win32_messagebox.h"

namespace {
std::atomic<bool> g_orderly{false};
}  // namespace

void SetOrderlyExit(bool orderly) { g_orderly = orderly; }

bool IsOrderlyExit() { return g_orderly; }

void CheckOrderlyExit() {
    if (!g_orderly) ::MessageBoxA(nullptr, "Somebody called exit().", "Faulty programming error.", MB_ICONERROR);
}
