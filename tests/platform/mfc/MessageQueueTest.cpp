/*
 * Checks posted and sent messages and timers on a window owned by the UI thread, with worker
 * threads as senders. The window records what it receives and on which thread. Nothing posted or
 * sent by a worker is handled until the test runs the event loop, so each test controls when
 * delivery happens and can look at the state before and after.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/mfc/CWnd.h"
#include "tests/support/QtTestApp.h"

namespace {

constexpr UINT WM_ROW = WM_APP + 1;

class RecordingWnd : public CWnd {
  public:
    std::vector<std::pair<WPARAM, LPARAM>> rows;
    std::vector<bool> onUiThread;
    std::vector<UINT_PTR> ticks;

  protected:
    // Doubling the parameter gives senders a result they can check: 21 comes back as 42.
    LRESULT OnRow(WPARAM w, LPARAM l) {
        rows.emplace_back(w, l);
        onUiThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        return static_cast<LRESULT>(w * 2);
    }
    void OnTimer(UINT_PTR id) override {
        ticks.push_back(id);
        // Killed from within its own third tick, so the count must stay at three.
        if (ticks.size() == 3) KillTimer(id);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RecordingWnd, CWnd)
ON_MESSAGE(WM_ROW, OnRow)
ON_WM_TIMER()
END_MESSAGE_MAP()

class MessageQueue : public testing::Test {
  protected:
    void SetUp() override {
        tess_test::EnsureQtApp();
        wnd.AttachWidget(new QWidget, nullptr, 0);
    }
    RecordingWnd wnd;
};

TEST_F(MessageQueue, PostsFromAWorkerArriveInOrderOnTheUiThread) {
    HWND hwnd = wnd.GetSafeHwnd();
    std::thread worker([hwnd] {
        for (int i = 0; i < 200; ++i) ASSERT_TRUE(::PostMessage(hwnd, WM_ROW, static_cast<WPARAM>(i), -i));
    });
    // All 200 posts are queued before the loop starts, so the order seen later is that of the
    // queue.
    worker.join();
    EXPECT_TRUE(wnd.rows.empty());  // nothing runs before the loop does
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return wnd.rows.size() == 200; }));
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(wnd.rows[static_cast<size_t>(i)], std::make_pair(static_cast<WPARAM>(i), static_cast<LPARAM>(-i)));
        EXPECT_TRUE(wnd.onUiThread[static_cast<size_t>(i)]);
    }
}

TEST_F(MessageQueue, PostsToAWindowDestroyedMeanwhileAreDropped) {
    auto* other = new RecordingWnd;
    other->AttachWidget(new QWidget, nullptr, 0);
    ASSERT_TRUE(other->PostMessage(WM_ROW, 1, 0));
    // Posted after the other window's message, so once this one arrives the dropped one has had
    // its turn.
    wnd.PostMessage(WM_ROW, 2, 0);
    delete other;
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return wnd.rows.size() == 1; }));
}

TEST_F(MessageQueue, SendFromAWorkerWaitsForTheUiThreadAndGetsTheResult) {
    HWND hwnd = wnd.GetSafeHwnd();
    // Atomic because the worker writes them while this thread reads.
    std::atomic<LRESULT> result{-1};
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        result = ::SendMessage(hwnd, WM_ROW, 21, 0);
        returned = true;
    });
    QThread::msleep(50);
    EXPECT_FALSE(returned);  // the UI thread has not run its loop yet
    // The loop must run before join(): the worker waits in SendMessage for this thread, and
    // joining first would block both for good.
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_EQ(result, 42);
    ASSERT_EQ(wnd.onUiThread.size(), 1u);
    EXPECT_TRUE(wnd.onUiThread[0]);
}

TEST_F(MessageQueue, ASendThatTimesOutIsNeverHandledLater) {
    HWND hwnd = wnd.GetSafeHwnd();
    // Starting values the call must change or leave: a timeout turns the answer to FALSE and keeps
    // the 7. Plain variables suffice, as they are read only after join().
    BOOL answered = TRUE;
    LRESULT result = 7;
    std::thread worker([&] { answered = SendMessageTimeout(hwnd, WM_ROW, 1, 0, SMTO_ABORTIFHUNG, 50, &result); });
    worker.join();  // the UI thread is "hung": it runs no loop
    EXPECT_FALSE(answered);
    EXPECT_EQ(result, 7);
    // The condition never holds, so the loop runs to its limit and a message still queued would
    // show up in rows.
    tess_test::RunEventsUntil([] { return false; }, 100);
    EXPECT_TRUE(wnd.rows.empty());
}

TEST_F(MessageQueue, ATimerTicksUntilKilled) {
    wnd.SetTimer(5, 10);
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return wnd.ticks.size() == 3; }));
    // Runs on past the third tick; a timer still alive at its 10 ms interval would add more.
    tess_test::RunEventsUntil([] { return false; }, 80);
    EXPECT_EQ(wnd.ticks, (std::vector<UINT_PTR>{5, 5, 5}));
    // OnTimer has already killed it, so there is nothing left to kill.
    EXPECT_FALSE(wnd.KillTimer(5));
}

}  // namespace
