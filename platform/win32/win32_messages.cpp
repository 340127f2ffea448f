// Window handles and their posted-message queues.
#include "platform/win32/win32_messages.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "platform/win32/win32_env.h"
#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_sync.h"

namespace tess_win32 {
namespace {

// A message together with its posting number, which lets messages from different windows be
// compared.
struct Queued {
    MSG msg;
    uint64_t order;  // across windows, the order of posting
};

// Hooks left zero mean no procedure, wake or discard call. The queue is in ascending order, since
// posting appends under the lock.
struct Window {
    WIN32_WINDOW_HOOKS hooks{};
    std::deque<Queued> queue;
};

struct Windows {
    std::mutex lock;
    std::condition_variable posted;
    std::map<uint32_t, Window> windows;
    uint32_t next = 0x10010;  // 32-bit values, as on Windows; never reused
    uint64_t posts = 0;
};

Windows& All() {
    static Windows* all = new Windows;  // never destroyed: workers may post during exit
    return *all;
}

// Only the low 32 bits count. Handles are made by widening such a key, so nothing is lost on the
// way back.
uint32_t Key(HWND hwnd) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd)); }

using QueueAt = std::deque<Queued>::iterator;

// Both limits zero means no filter, as on Windows; otherwise both ends are included.
bool InRange(const MSG& msg, UINT low, UINT high) {
    return (low == 0 && high == 0) || (msg.message >= low && msg.message <= high);
}

// The queue position of the first matching message; under the lock.
bool FindQueued(Windows& all, HWND hwnd, UINT low, UINT high, Window** window, QueueAt* at) {
    // A null hwnd searches all windows. If one queue holds orders 3 and 7 and another holds 5,
    // repeated removal yields 3, 5, 7.
    const Queued* oldest = nullptr;
    for (auto& [key, w] : all.windows) {
        if (hwnd && key != Key(hwnd)) continue;
        for (auto it = w.queue.begin(); it != w.queue.end(); ++it) {
            if (!InRange(it->msg, low, high)) continue;
            if (!oldest || it->order < oldest->order) {
                oldest = &*it;
                *window = &w;
                *at = it;
            }
            // Later entries of this queue are newer, so its first match is the only candidate.
            break;
        }
    }
    return oldest != nullptr;
}

}  // namespace
}  // namespace tess_win32

using namespace tess_win32;

extern "C" {

// The hooks record is copied, so it need not outlive the call, but its context pointer is kept as
// given. Allocation failure becomes a null result because no exception may cross the C interface.
HWND Win32CreateWindowHandle(const WIN32_WINDOW_HOOKS* hooks) {
    Windows& all = All();
    try {
        std::lock_guard guard(all.lock);
        uint32_t key = all.next;
        all.next += 4;
        Window& window = all.windows[key];
        if (hooks) window.hooks = *hooks;
        return reinterpret_cast<HWND>(static_cast<uintptr_t>(key));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

// Null stands both for an unknown window and for one created without a context.
void* Win32GetWindowContext(HWND hWnd) {
    Windows& all = All();
    std::lock_guard guard(all.lock);
    auto it = all.windows.find(Key(hWnd));
    return it == all.windows.end() ? nullptr : it->second.hooks.context;
}

// The window leaves the map under the lock, and its undelivered messages go to discard afterwards,
// oldest first. The hook may therefore call back into these functions, where the handle is already
// invalid.
BOOL WINAPI DestroyWindow(HWND hWnd) {
    Windows& all = All();
    Window gone;
    {
        std::lock_guard guard(all.lock);
        auto it = all.windows.find(Key(hWnd));
        if (it == all.windows.end()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        gone = std::move(it->second);
        all.windows.erase(it);
    }
    if (gone.hooks.discard)
        for (const Queued& queued : gone.queue) gone.hooks.discard(&queued.msg, gone.hooks.context);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd) {
    Windows& all = All();
    std::lock_guard guard(all.lock);
    return all.windows.count(Key(hWnd)) ? TRUE : FALSE;
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    Windows& all = All();
    WIN32_WINDOW_HOOKS hooks;
    {
        std::lock_guard guard(all.lock);
        auto it = all.windows.find(Key(hWnd));
        if (it == all.windows.end()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        try {
            // The number is drawn under the lock, so it agrees with the queue order. A gap after a
            // failed push does no harm, as numbers are only compared.
            it->second.queue.push_back(Queued{MSG{hWnd, Msg, wParam, lParam, GetTickCount()}, all.posts++});
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
        hooks = it->second.hooks;
    }
    // Wakes all waiters, since they may wait for different windows and a single wake-up could
    // reach the wrong one.
    all.posted.notify_all();
    // Called without the lock, so the hook may itself peek or post.
    if (hooks.wake) hooks.wake(hWnd, hooks.context);
    return TRUE;
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Windows& all = All();
    std::lock_guard guard(all.lock);
    Window* window = nullptr;
    QueueAt at;
    if (!FindQueued(all, hWnd, wMsgFilterMin, wMsgFilterMax, &window, &at)) return FALSE;
    *lpMsg = at->msg;
    // The position is still valid because the lock has been held since the search. Without
    // PM_REMOVE the same message is found again next time.
    if (wRemoveMsg & PM_REMOVE) window->queue.erase(at);
    return TRUE;
}

// The procedure runs outside the lock, so it may post, peek or destroy its own window. A window
// that is gone or has no procedure gives 0.
LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
    if (!lpMsg) return 0;
    WNDPROC proc = nullptr;
    {
        Windows& all = All();
        std::lock_guard guard(all.lock);
        auto it = all.windows.find(Key(lpMsg->hwnd));
        if (it != all.windows.end()) proc = it->second.hooks.proc;
    }
    return proc ? proc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam) : 0;
}

// Reports that a message is queued but leaves it there; until it is removed, further waits return
// at once. A timeout of 0 merely polls.
DWORD Win32WaitForMessage(HWND hWnd, DWORD dwMilliseconds) {
    Windows& all = All();
    std::unique_lock lock(all.lock);
    // Checked before sleeping and after each wake-up, so earlier posts count and posts to other
    // windows do not end the wait.
    auto queued = [&] {
        Window* window = nullptr;
        QueueAt at;
        return FindQueued(all, hWnd, 0, 0, &window, &at);
    };
    // Handled apart because as a number of milliseconds INFINITE would end after about 49.7 days.
    if (dwMilliseconds == INFINITE) {
        all.posted.wait(lock, queued);
        return WAIT_OBJECT_0;
    }
    return all.posted.wait_for(lock, std::chrono::milliseconds(dwMilliseconds), queued) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

}  // extern "C"
