/*
 * Carries the status from the window to the workers under a lock, and their reports back as posted
 * messages.
 */
#include "jobs/PIProgress.h"

#include <new>

#include "platform/win32/win32_env.h"

int PIProgress::GetStatus() {
    std::lock_guard guard(m_lock);
    return m_status;
}

void PIProgress::SetStatus(int status) {
    std::lock_guard guard(m_lock);
    m_status = status;
}

// Polls every 250 ms and sleeps without the lock, so SetStatus can get in to resume or cancel.
bool PIProgress::CheckContinue() {
    int status;
    while ((status = GetStatus()) == kPaused) Sleep(250);
    return status != kCancel;
}

bool PIProgress::PostRowCount(int count) { return PostMessageA(GetWindow(), WM_PI_ROWCOUNT, WPARAM(count), 0); }

bool PIProgress::PostRowUpdate(const PIProgressRow& row) {
    // The receiver reads the row later, when the worker may have changed its own.
    auto* copy = new (std::nothrow) PIProgressRow(row);
    if (!copy) return false;
    if (PostMessageA(GetWindow(), WM_PI_ROWUPDATE, reinterpret_cast<WPARAM>(copy), 0)) return true;
    delete copy;
    return false;
}

bool PIProgress::PostFinished(Plugin* plugin, int result) {
    return PostMessageA(GetWindow(), WM_PI_FINISHED, reinterpret_cast<WPARAM>(plugin), LPARAM(result));
}
