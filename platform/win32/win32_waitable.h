// Objects that WaitForSingleObject and WaitForMultipleObjects wait on. All of them keep their
// state under one lock, so that a wait for several objects can take them all at once.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>

#include "platform/win32/win32_handles.h"

namespace tess_win32 {

class Waitable : public HandleObject {
  public:
    using HandleObject::HandleObject;
    // Both are called with WaitLock() held; thread is the kernel id of the waiting thread.
    virtual bool Signaled(pid_t thread) const = 0;
    virtual void Acquire(pid_t /*thread*/) {}
};

std::mutex& WaitLock();
// Notified (with WaitLock() held) whenever an object may have become signalled.
std::condition_variable& WaitChanged();

}  // namespace tess_win32
