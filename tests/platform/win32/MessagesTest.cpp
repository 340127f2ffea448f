/*
 * Exercises the message queue of window handles: posting, filtered peeking, dispatching,
 * destroying and waiting. NewWindow ties each window to a Recorder through the hook context, and
 * the hooks write down what was dispatched, discarded or announced by a wake. A Recorder must
 * outlive its window, so the tests declare it first and destroy the window before returning.
 */
#include "platform/win32/win32_messages.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_sync.h"

namespace {

struct Recorder {
    std::vector<MSG> dispatched;
    std::vector<MSG> discarded;
    int wakes = 0;
};

// Reaches the Recorder through the window's context, so the same procedure can serve several
// windows. The fixed 7 lets a test see that DispatchMessageA hands the procedure's result back.
LRESULT CALLBACK RecordProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* recorder = static_cast<Recorder*>(Win32GetWindowContext(hwnd));
    recorder->dispatched.push_back(MSG{hwnd, message, wParam, lParam, 0});
    return 7;
}

HWND NewWindow(Recorder& recorder) {
    WIN32_WINDOW_HOOKS hooks{};
    hooks.proc = RecordProc;
    hooks.wake = [](HWND, void* context) { ++static_cast<Recorder*>(context)->wakes; };
    hooks.discard = [](const MSG* msg, void* context) { static_cast<Recorder*>(context)->discarded.push_back(*msg); };
    hooks.context = &recorder;
    return Win32CreateWindowHandle(&hooks);
}

// Removes and dispatches until a peek finds nothing more for this window, so it ends on an empty
// queue instead of waiting. Returns the number of messages handled.
int Pump(HWND hwnd) {
    int n = 0;
    for (MSG msg; PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE); ++n) DispatchMessageA(&msg);
    return n;
}

TEST(Win32Messages, PostedMessagesArriveInOrderFromAnyThread) {
    Recorder recorder;
    HWND hwnd = NewWindow(recorder);
    ASSERT_NE(hwnd, nullptr);
    // The handle's value must fit in 32 bits even where pointers are wider.
    EXPECT_LE(reinterpret_cast<uintptr_t>(hwnd), 0xFFFFFFFFu);
    EXPECT_TRUE(IsWindow(hwnd));
    std::thread worker([hwnd] {
        for (int i = 0; i < 100; ++i) PostMessageA(hwnd, WM_USER + 1, WPARAM(i), LPARAM(-i));
    });
    // The counter is a plain int, so it is read only after the posting thread has ended.
    worker.join();
    EXPECT_EQ(recorder.wakes, 100);
    EXPECT_EQ(Pump(hwnd), 100);
    ASSERT_EQ(recorder.dispatched.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(recorder.dispatched[size_t(i)].wParam, WPARAM(i));
        EXPECT_EQ(recorder.dispatched[size_t(i)].lParam, LPARAM(-i));
    }
    EXPECT_TRUE(DestroyWindow(hwnd));
}

TEST(Win32Messages, PeekFiltersByWindowAndNumberAndCanLeaveTheMessage) {
    Recorder a, b;
    HWND first = NewWindow(a), second = NewWindow(b);
    PostMessageA(first, WM_USER, 1, 0);
    PostMessageA(second, WM_APP, 2, 0);
    PostMessageA(first, WM_APP + 5, 3, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));  // the oldest of every window
    EXPECT_EQ(msg.wParam, 1u);
    // Both filters matter here: message 1 belongs to this window but its number lies below WM_APP,
    // and message 2 has a fitting number but belongs to the other window. That leaves message 3,
    // although it was posted last.
    ASSERT_TRUE(PeekMessageA(&msg, first, WM_APP, WM_APP + 10, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    // Message 1 is still queued because the first peek used PM_NOREMOVE.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(DispatchMessageA(&msg), 7);
    EXPECT_FALSE(PeekMessageA(&msg, first, 0, 0, PM_REMOVE));
    EXPECT_EQ(Pump(second), 1);
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST(Win32Messages, DestroyedWindowDiscardsItsQueueAndRefusesPosts) {
    Recorder recorder;
    HWND hwnd = NewWindow(recorder);
    PostMessageA(hwnd, WM_USER + 2, 42, 0);
    // The posted message was never pumped, so destroying the window must pass it to the discard
    // hook.
    ASSERT_TRUE(DestroyWindow(hwnd));
    ASSERT_EQ(recorder.discarded.size(), 1u);
    EXPECT_EQ(recorder.discarded[0].wParam, 42u);
    EXPECT_FALSE(IsWindow(hwnd));
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(hwnd, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(DestroyWindow(hwnd));
    MSG msg{};
    EXPECT_EQ(DispatchMessageA(&msg), 0);
}

TEST(Win32Messages, WaitReturnsWhenAMessageIsPostedOrTimesOut) {
    Recorder recorder;
    HWND hwnd = NewWindow(recorder);
    EXPECT_EQ(Win32WaitForMessage(hwnd, 20), DWORD(WAIT_TIMEOUT));
    std::thread worker([hwnd] { PostMessageA(hwnd, WM_USER, 0, 0); });
    // Holds whether the post lands before or during the wait; 10000 is only an upper limit. The
    // wait leaves the message queued, as the pump afterwards still finds it.
    EXPECT_EQ(Win32WaitForMessage(hwnd, 10000), DWORD(WAIT_OBJECT_0));
    worker.join();
    EXPECT_EQ(Pump(hwnd), 1);
    DestroyWindow(hwnd);
}

}  // namespace
