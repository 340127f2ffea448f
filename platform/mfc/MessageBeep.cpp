/*
 * Records the type of each beep under a lock and then sounds the toolkit's beep, which is left out
 * when there is no application object.
 */
#include "platform/mfc/MessageBeep.h"

#include <QApplication>
#include <mutex>

namespace {
std::mutex g_lock;
std::vector<UINT> g_beeps;
}  // namespace

BOOL MessageBeep(UINT type) {
    {
        std::lock_guard guard(g_lock);
        g_beeps.push_back(type);
    }
    if (qApp) QApplication::beep();
    return TRUE;
}

namespace tess_mfc {
std::vector<UINT> TakeBeeps() {
    std::lock_guard guard(g_lock);
    return std::exchange(g_beeps, {});
}
}  // namespace tess_mfc
