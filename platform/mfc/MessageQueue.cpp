/*
 * Brings messages and work from other threads to the thread of the Qt application. Posted messages
 * go to the Win32 queue of their window, while plain work travels as an event to a dispatcher
 * object living on that thread. A send runs the window procedure directly when already there;
 * otherwise it posts the call as work and waits on a state shared by both sides.
 */
#include "platform/mfc/MessageQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>

#include "platform/mfc/CWnd.h"
#include "platform/mfc/mfc_messages.h"
#include "platform/win32/win32_messages.h"

namespace tess_mfc {
namespace {

const QEvent::Type kWorkEvent = static_cast<QEvent::Type>(QEvent::User + 0x51);

// Qt owns a posted event and deletes it after delivery, and the work it carries goes with it.
class WorkEvent : public QEvent {
  public:
    explicit WorkEvent(std::function<void()> work) : QEvent(kWorkEvent), m_work(std::move(work)) {}
    void Run() { m_work(); }

  private:
    std::function<void()> m_work;
};

// Lives on the application's thread, whichever thread first asked for it.
class Dispatcher : public QObject {
  public:
    bool event(QEvent* e) override {
        if (e->type() != kWorkEvent) return QObject::event(e);
        static_cast<WorkEvent*>(e)->Run();
        return true;
    }
};

Dispatcher* TheDispatcher() {
    static std::mutex lock;
    static Dispatcher* dispatcher = nullptr;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return nullptr;
    std::lock_guard guard(lock);
    if (!dispatcher) {
        dispatcher = new Dispatcher;
        // The move must come before the parent is set: Qt does not move an object that has a
        // parent, and parent and child must share a thread.
        dispatcher->moveToThread(app->thread());
        dispatcher->setParent(app);  // goes with the application
        // Forgetting the pointer lets a later application object get a dispatcher of its own.
        QObject::connect(app, &QObject::destroyed, [] { dispatcher = nullptr; });
    }
    return dispatcher;
}

// known tells a missing window from a handler that returned 0.
LRESULT Deliver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool* known) {
    CWnd* wnd = CWnd::FromHandle(hwnd);
    *known = wnd != nullptr;
    return wnd ? wnd->WindowProc(message, wParam, lParam) : 0;
}

// A send from another thread: the waiter may give up, and then the handler must not run on
// data the waiter has already released.
struct SendState {
    // The posted work holds this during the whole handler call, so a waiter that timed out is held
    // up here until the handler is done.
    std::mutex lock;
    bool abandoned = false;
    bool done = false;
    bool known = false;
    LRESULT result = 0;
    std::promise<void> finished;
};

}  // namespace

bool OnUiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool PostToUiThread(std::function<void()> work) {
    Dispatcher* dispatcher = TheDispatcher();
    if (!dispatcher) return false;
    QCoreApplication::postEvent(dispatcher, new WorkEvent(std::move(work)));
    return true;
}

bool PostWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Quitting concerns the event loop and no window, so hwnd is ignored and wParam becomes the
    // exit code.
    if (message == WM_QUIT) return PostToUiThread([wParam] { QCoreApplication::exit(static_cast<int>(wParam)); });
    // The window's queue keeps it; the window's wake-up brings it to the event loop.
    return PostMessageA(hwnd, message, wParam, lParam) != FALSE;
}

bool SendWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, int timeoutMs, LRESULT* result) {
    if (OnUiThread() || !QCoreApplication::instance()) {
        bool known;
        LRESULT r = Deliver(hwnd, message, wParam, lParam, &known);
        if (known && result) *result = r;
        return known;
    }
    // Only an early way out: the window can still go before the work runs, so the final answer
    // comes from state->known.
    if (!IsLiveHandle(hwnd)) return false;
    // Shared, because the work may still sit in the queue after the sender has given up and
    // returned.
    auto state = std::make_shared<SendState>();
    std::future<void> finished = state->finished.get_future();
    bool posted = PostToUiThread([=] {
        std::lock_guard guard(state->lock);
        if (state->abandoned) return;
        state->result = Deliver(hwnd, message, wParam, lParam, &state->known);
        state->done = true;
        state->finished.set_value();
    });
    if (!posted) return false;
    if (timeoutMs < 0) finished.wait();
    else if (finished.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready) {
        // A handler already running finishes first; one not yet started never runs.
        std::lock_guard guard(state->lock);
        // The handler may have finished while this thread waited for the lock. With a limit of 100
        // ms and a handler running from 90 to 140, the wait ends at 100, the lock comes at 140,
        // done is set and the result counts.
        if (!state->done) {
            state->abandoned = true;
            return false;
        }
    }
    std::lock_guard guard(state->lock);
    if (state->known && result) *result = state->result;
    return state->known;
}

}  // namespace tess_mfc
