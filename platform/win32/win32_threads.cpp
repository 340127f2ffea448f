// Threads: creation with a waitable handle, ids and best-effort priorities.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_sync.h"
#include "platform/win32/win32_waitable.h"

namespace tess_win32 {
namespace {

// CreateThread shares this object between the handle and the running thread's lambda, so it lives
// until both have let go, whichever ends first. Both fields are written under WaitLock().
class ThreadObject : public Waitable {
  public:
    ThreadObject() : Waitable(HandleKind::Thread) {}
    bool Signaled(pid_t) const override { return finished; }
    pid_t id = 0;  // set before CreateThread returns
    bool finished = false;
};

// SetThreadPriority compares with this value before it looks a handle up, because it is no entry
// made by AddHandle.
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

struct PriorityStep {
    int priority;
    int niceOffset;
};

// One Windows step is five nice levels (below normal: +5). Raising needs privileges that a
// user rarely has; the attempt is made and a refusal ignored.
constexpr PriorityStep kPrioritySteps[] = {
    {THREAD_PRIORITY_IDLE, 19},           {THREAD_PRIORITY_LOWEST, 10},       {THREAD_PRIORITY_BELOW_NORMAL, 5},
    {THREAD_PRIORITY_NORMAL, 0},          {THREAD_PRIORITY_ABOVE_NORMAL, -5}, {THREAD_PRIORITY_HIGHEST, -10},
    {THREAD_PRIORITY_TIME_CRITICAL, -15},
};

// The base is read once and kept, so each priority is an absolute offset from it and repeated
// calls do not add up.
int ProcessNice() {
    static const int base = [] {
        // getpriority may return -1 as a real nice value, so only errno, cleared beforehand, tells
        // a failure.
        errno = 0;
        int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
        return errno ? 0 : nice;
    }();
    return base;
}

}  // namespace
}  // namespace tess_win32

using namespace tess_win32;

extern "C" {

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                           DWORD dwCreationFlags, LPDWORD lpThreadId) {
    // A flag such as CREATE_SUSPENDED is refused, because the new thread starts running at once.
    if (!lpStartAddress || (dwCreationFlags & ~0x00010000u)) {  // only STACK_SIZE_PARAM_IS_A_RESERVATION
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto thread = std::make_shared<ThreadObject>();
    try {
        std::thread([thread, lpStartAddress, lpParameter] {
            {
                std::lock_guard guard(WaitLock());
                thread->id = ::gettid();
                WaitChanged().notify_all();
            }
            // WaitLock() is not held here, since the routine may itself wait on objects or signal
            // them.
            lpStartAddress(lpParameter);
            std::lock_guard guard(WaitLock());
            thread->finished = true;
            WaitChanged().notify_all();
        }).detach();
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    {
        // The id must be known before the caller gets the handle (for the id and priorities).
        std::unique_lock lock(WaitLock());
        // The condition variable is shared by all waitable objects, so the predicate sorts out
        // foreign wake-ups. It also covers a thread that stored its id before this wait began.
        WaitChanged().wait(lock, [&] { return thread->id != 0; });
    }
    if (lpThreadId) *lpThreadId = static_cast<DWORD>(thread->id);
    return AddHandle(std::move(thread));
}

HANDLE WINAPI GetCurrentThread(void) { return kCurrentThread; }

DWORD WINAPI GetCurrentThreadId(void) { return static_cast<DWORD>(::gettid()); }

BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority) {
    pid_t id = 0;
    if (hThread == kCurrentThread) {
        id = ::gettid();
    } else {
        auto thread = LookUp<ThreadObject>(hThread, HandleKind::Thread);
        if (!thread) return FALSE;
        id = thread->id;
    }
    // Only the listed priorities are accepted; 3, for instance, ends in ERROR_INVALID_PARAMETER.
    auto step = std::find_if(std::begin(kPrioritySteps), std::end(kPrioritySteps),
                             [&](const PriorityStep& s) { return s.priority == nPriority; });
    if (step == std::end(kPrioritySteps)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // With a process nice of 5, THREAD_PRIORITY_HIGHEST gives -5, while THREAD_PRIORITY_IDLE gives
    // 24, which is cut to 19.
    int nice = std::clamp(ProcessNice() + step->niceOffset, -20, 19);
    // On Linux a thread id here changes that thread alone. ESRCH means the thread has already
    // ended, which counts as success like a refused raise.
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(id), nice) != 0 && errno != EACCES && errno != EPERM &&
        errno != ESRCH) {
        Win32SetLastErrorFromErrno(errno, nullptr);
        return FALSE;
    }
    return TRUE;
}

}  // extern "C"
