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
    m_workerThread = GetCurrentThreadId();
    int r = -1;
    try {
        r = Prepare();
        if (r != 0) {
            if (m_status == kOk) m_status = kFailed;
        } else if (m_status == kCancelled) {
            // Cancelled before it began: the job's work is not started at all.
        } else {
            r = Run();
            if (r != 0 && m_status == kOk) m_status = kFailed;
        }
    } catch (const Ostrel::SE_Exception& fault) {
        // A fault must not take the resources with it: the job fails, and later jobs still run.
        char text[96];
        std::snprintf(text, sizeof text, "Fault 0x%08X in the job's processing.", fault.GetCode());
        WriteLog(text);
        m_status = kFailed;
        r = -1;
    } catch (const std::exception& error) {
        WriteLog((std::string("Error in the job's processing: ") + error.what()).c_str());
        m_status = kFailed;
        r = -1;
    } catch (...) {
        WriteLog("Error in the job's processing.");
        m_status = kFailed;
        r = -1;
    }
    try {
        Finish();
    } catch (...) {
        // The finish of a failed job may fail too; the resources must still go back.
        WriteLog("Error finishing the job.");
        ReleaseAll();
        if (m_status == kOk) m_status = kFailed;
        if (r == 0) r = -1;
    }
    if (HANDLE pause = m_pause.exchange(nullptr)) CloseHandle(pause);
    m_workerThread = 0;
    if (m_progress) m_progress->PostFinished(this, r);
    return r;
}

bool Plugin::WaitForResume(PIProgressRow& row) {
    // The semaphore exists before the status says "waiting": the monitor resumes a job as soon as
    // it sees that status, and a release before the semaphore exists would be lost.
    if (!m_pause) {
        HANDLE pause = CreateSemaphoreA(nullptr, 0, 1, nullptr);
        if (!pause) {
            WriteLog(GetWin32ErrorText(int(GetLastError()), "Error creating semaphore"));
            m_status = kFailed;
            return false;
        }
        m_pause = pause;
    }
    m_status = kWaiting;
    if (m_progress) m_progress->PostRowUpdate(row);
    // Waits in slices, so that a cancel (of this job or of its channel) ends the wait.
    for (;;) {
        const DWORD result = WaitForSingleObject(m_pause, kPauseSliceMs);
        if (result == WAIT_OBJECT_0) {
            // A cancel made before the resume that woke us wins over it.
            const bool channelCancelled = m_progress && m_progress->GetStatus() == PIProgress::kCancel;
            int status = kWaiting;
            if (!channelCancelled && m_status.compare_exchange_strong(status, kOk)) return true;
            if (channelCancelled || status == kCancelled) {
                m_status = kCancelled;
                return false;
            }
            m_status = kOk;
            return true;
        }
        if (result == WAIT_TIMEOUT) {
            if (m_status == kCancelled || (m_progress && m_progress->GetStatus() == PIProgress::kCancel)) {
                m_status = kCancelled;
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
        m_status = kFailed;
        return false;
    }
}

void Plugin::Resume() {
    LONG previous = 0;
    HANDLE pause = m_pause;
    if (!pause || !ReleaseSemaphore(pause, 1, &previous) || previous != 0) WriteLog("Error releasing semaphore");
}
