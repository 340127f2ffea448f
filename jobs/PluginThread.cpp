// The worker of a job and the pause handshake between the worker and the window.
#include <cstdio>
#include <exception>

#include "core/base/SETranslator.h"
#include "core/base/Win32ErrorText.h"
#include "jobs/Plugin.h"
#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_sync.h"

namespace {

// How often a paused job looks whether it was cancelled meanwhile.
constexpr DWORD kPauseSliceMs = 250;

}  // namespace

Plugin* Plugin::StartThread(Plugin* plugin) {
    HANDLE thread = CreateThread(nullptr, 0, &Plugin::ThreadProc, plugin, 0, nullptr);
    if (!thread) return nullptr;
    CloseHandle(thread);  // the job's end is its WM_PI_FINISHED, not the thread's handle
    return plugin;
}

DWORD WINAPI Plugin::ThreadProc(LPVOID parameter) {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    return static_cast<Plugin*>(parameter)->ThreadMain() != 0 ? 1 : 0;
}

int Plugin::ThreadMain() {
    SETranslator translator;
    m_dwWorkerThread = GetCurrentThreadId();
    int r = -1;
    try {
        r = Prepare();
        if (r != 0) {
            if (m_nStatus == kOk) m_nStatus = kFailed;
        } else {
            r = Run();
            if (r != 0 && m_nStatus == kOk) m_nStatus = kFailed;
        }
    } catch (const Ostrel::SE_Exception& fault) {
        // A fault must not take the resources with it: the job fails, and later jobs still run.
        char text[96];
        std::snprintf(text, sizeof text, "Fault 0x%08X in the job's processing.", fault.GetCode());
        WriteLog(text);
        m_nStatus = kFailed;
        r = -1;
    } catch (const std::exception& error) {
        WriteLog((std::string("Error in the job's processing: ") + error.what()).c_str());
        m_nStatus = kFailed;
        r = -1;
    } catch (...) {
        WriteLog("Error in the job's processing.");
        m_nStatus = kFailed;
        r = -1;
    }
    try {
        Finish();
    } catch (...) {
        // The finish of a failed job may fail too; the resources must still go back.
        WriteLog("Error finishing the job.");
        ReleaseAll();
        if (m_nStatus == kOk) m_nStatus = kFailed;
        if (r == 0) r = -1;
    }
    if (HANDLE pause = m_hPause.exchange(nullptr)) CloseHandle(pause);
    m_dwWorkerThread = 0;
    if (m_pProgress) m_pProgress->PostFinished(this, r);
    return r;
}

bool Plugin::WaitForResume(PIProgressRow& row) {
    // The semaphore exists before the status says "waiting": the monitor resumes a job as soon as
    // it sees that status, and a release before the semaphore exists would be lost.
    if (!m_hPause) {
        HANDLE pause = CreateSemaphoreA(nullptr, 0, 1, nullptr);
        if (!pause) {
            WriteLog(GetWin32ErrorText(int(GetLastError()), "Error creating semaphore"));
            m_nStatus = kFailed;
            return false;
        }
        m_hPause = pause;
    }
    m_nStatus = kWaiting;
    if (m_pProgress) m_pProgress->PostRowUpdate(row);
    // Waits in slices, so that a cancel (of this job or of its channel) ends the wait.
    for (;;) {
        const DWORD result = WaitForSingleObject(m_hPause, kPauseSliceMs);
        if (result == WAIT_OBJECT_0) {
            m_nStatus = kOk;
            return true;
        }
        if (result == WAIT_TIMEOUT) {
            if (m_nStatus == kCancelled || (m_pProgress && m_pProgress->GetStatus() == PIProgress::kCancel)) {
                m_nStatus = kCancelled;
                return false;
            }
            continue;
        }
        char text[64];
        if (result == WAIT_FAILED) {
            WriteLog((std::string(GetWin32ErrorText(int(GetLastError()), "")) + " WAIT_FAILED").c_str());
        } else {
            std::snprintf(text, sizeof text, "Error waiting for semaphore: %u", result);
            WriteLog(text);
        }
        m_nStatus = kFailed;
        return false;
    }
}

void Plugin::Resume() {
    LONG previous = 0;
    HANDLE pause = m_hPause;
    if (!pause || !ReleaseSemaphore(pause, 1, &previous) || previous != 0) WriteLog("Error releasing semaphore");
}
