/*
 * Checks the Win32 layer's events, mutexes, semaphores, threads and critical sections, with
 * standard threads playing the other party. A test typically brings an object into a known state,
 * waits on it with a zero or short timeout to read that state, and then lets another thread change
 * it. Long timeouts of 5000 ms are limits for a hang and not expected durations. The last error is
 * read right after the call that set it and on the same thread, because it is kept per thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/win32/win32.h"

namespace {

using Clock = std::chrono::steady_clock;

// Cuts off fractions: 49.9 ms counts as 49. The timeout test therefore compares with 49 and
// tolerates a 50 ms wait that ends a moment early.
long ElapsedMs(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

TEST(Events, WaitTimesOutThenIsSignalledFromAnotherThread) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    auto start = Clock::now();
    EXPECT_EQ(WaitForSingleObject(event, 50), WAIT_TIMEOUT);
    EXPECT_GE(ElapsedMs(start), 49);

    std::thread setter([&] {
        Sleep(20);
        SetEvent(event);
    });
    // It does not matter whether the setter runs before or after this wait begins: an auto-reset
    // event stays signalled until one wait takes it.
    EXPECT_EQ(WaitForSingleObject(event, 5000), WAIT_OBJECT_0);
    setter.join();
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);  // auto reset: the wait took it
    EXPECT_TRUE(CloseHandle(event));
}

TEST(Events, ManualResetStaysSignalled) {
    // The first TRUE asks for manual reset, the second for a signalled start. Two waits in a row
    // succeed because a wait does not clear such an event.
    HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST(Mutexes, RecursiveOwnershipAndRelease) {
    // Created already owned by this thread. The wait below raises the ownership to two levels, so
    // two releases succeed further down and the third fails.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // the owner enters again
    DWORD otherResult = 0;
    std::thread([&] { otherResult = WaitForSingleObject(mutex, 20); }).join();
    EXPECT_EQ(otherResult, WAIT_TIMEOUT);
    BOOL otherRelease = TRUE;
    DWORD otherError = 0;
    // The error code is fetched inside the thread, since the main thread would see its own last
    // error instead.
    std::thread([&] {
        otherRelease = ReleaseMutex(mutex);
        otherError = GetLastError();
    }).join();
    EXPECT_FALSE(otherRelease);
    EXPECT_EQ(otherError, DWORD(ERROR_NOT_OWNER));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    // Whoever takes the mutex must also release it, so both calls run in this one thread. The
    // result still holds WAIT_TIMEOUT from before, so success here is a fresh answer.
    std::thread([&] {
        otherResult = WaitForSingleObject(mutex, 0);
        ReleaseMutex(mutex);
    }).join();
    EXPECT_EQ(otherResult, WAIT_OBJECT_0);
    CloseHandle(mutex);
}

TEST(NamedObjects, SameNameGivesTheSameObject) {
    HANDLE first = CreateEventA(nullptr, TRUE, FALSE, "TessWin32TestEvent");
    // Creating by name reports through the last error even when it succeeds: no error for a new
    // object, "already exists" for a second handle to an old one.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    HANDLE second = CreateEventA(nullptr, TRUE, FALSE, "TessWin32TestEvent");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_NE(first, second);
    // Set through one handle and seen through the other: the handles differ, the event behind them
    // is the same.
    SetEvent(first);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "TessWin32TestEvent"), nullptr);  // one name space
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    CloseHandle(first);
    CloseHandle(second);
}

TEST(Semaphores, CountAndLimits) {
    // A starting count of 3 above a limit of 2 is refused.
    EXPECT_EQ(CreateSemaphoreA(nullptr, 3, 2, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    HANDLE semaphore = CreateSemaphoreA(nullptr, 2, 3, nullptr);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    LONG previous = -1;
    // Two waits have taken the count from 2 to 0, so the previous count is 0 and adding 3 just
    // reaches the limit. One more would make 4 and is refused.
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 3, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TOO_MANY_POSTS));
    CloseHandle(semaphore);
}

TEST(WaitForMultipleObjects, AnyAndAll) {
    // Both events are manual reset, so the successful waits below do not use up their signals and
    // the later steps can build on them.
    HANDLE events[2] = {CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 10), WAIT_TIMEOUT);
    SetEvent(events[1]);
    // The result carries the index of the signalled handle, here 1. Waiting for both still times
    // out, as the first event is not set yet.
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 10), WAIT_TIMEOUT);
    std::thread setter([&] {
        Sleep(20);
        SetEvent(events[0]);
    });
    EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 5000), WAIT_OBJECT_0);
    setter.join();

    HANDLE twice[2] = {events[0], events[0]};
    // The event is signalled by now, so the failure comes from the same handle being listed twice
    // in a wait for all.
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(WaitForMultipleObjects(0, events, TRUE, 0), WAIT_FAILED);
    HANDLE withBad[2] = {events[0], reinterpret_cast<HANDLE>(0x777)};
    // The first handle could satisfy the wait at once, yet the unknown second one makes the whole
    // call fail.
    EXPECT_EQ(WaitForMultipleObjects(2, withBad, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    CloseHandle(events[0]);
    CloseHandle(events[1]);
}

TEST(Waits, BadHandlesFail) {
    // The casts give the three list elements one type, without which the loop's list could not be
    // deduced.
    for (HANDLE bad : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(0x4321)}) {
        EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(SetEvent(bad));
        EXPECT_FALSE(ReleaseMutex(bad));
        EXPECT_FALSE(ReleaseSemaphore(bad, 1, nullptr));
        EXPECT_FALSE(SetThreadPriority(bad, THREAD_PRIORITY_NORMAL));
    }
    // A handle of another kind is no event.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    EXPECT_FALSE(SetEvent(mutex));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    CloseHandle(mutex);
}

// Adds one to the caller's counter after a short sleep and returns the new value, 42 when it
// starts from 41. The counter must outlive the thread, so the caller waits for the end before
// leaving its scope.
DWORD WINAPI CountUp(LPVOID parameter) {
    auto* counter = static_cast<std::atomic<int>*>(parameter);
    Sleep(20);
    return static_cast<DWORD>(++*counter);
}

TEST(Threads, HandleIsSignalledWhenTheThreadEnds) {
    std::atomic<int> counter{41};
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, CountUp, &counter, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(counter.load(), 42);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // stays signalled
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
}

TEST(Threads, PriorityIsBestEffort) {
    // Runs in a thread of its own, so the changed priority ends with that thread and does not stay
    // on the one running the tests.
    std::thread([] {
        EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL));
        EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST));  // refusal ignored
        EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 7));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }).join();
    EXPECT_TRUE(CloseHandle(GetCurrentThread()));
}

TEST(CriticalSections, RecursiveAndExclusive) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    BOOL otherEntered = TRUE;
    std::thread([&] { otherEntered = TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(otherEntered);
    // Entered twice by this thread, so it takes two leaves before another thread can get in.
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    std::thread([&] {
        otherEntered = TryEnterCriticalSection(&section);
        // Left by the thread that entered it, and before the section is deleted below.
        if (otherEntered) LeaveCriticalSection(&section);
    }).join();
    EXPECT_TRUE(otherEntered);
    DeleteCriticalSection(&section);
}

}  // namespace
