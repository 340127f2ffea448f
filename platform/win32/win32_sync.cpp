// Critical sections, mutexes, events, semaphores and the waits on them.
#include "platform/win32/win32_sync.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_waitable.h"

namespace tess_win32 {

// Builds Win32 waiting on one process-wide mutex and one condition variable. The state of mutexes,
// events and semaphores is changed under WaitLock: ChangeState alters one object and wakes the
// waiters, and WaitForMultipleObjects then checks its objects again and acquires them without
// letting go of the lock in between. Handles are turned into shared pointers first, so an object
// outlasts a wait even if its handle is closed meanwhile. Critical sections stand apart, on
// recursive pthread mutexes.
std::mutex& WaitLock() {
    static std::mutex* lock = new std::mutex;  // never destroyed: threads may still wait at exit
    return *lock;
}

// One condition serves all objects because a thread waiting on several can sleep in only one
// place. Any change that could end a wait must be made under WaitLock and followed by a notify, or
// a sleeper may miss it.
std::condition_variable& WaitChanged() {
    static std::condition_variable* changed = new std::condition_variable;
    return *changed;
}

namespace {

class MutexObject : public Waitable {
  public:
    MutexObject() : Waitable(HandleKind::Mutex) {}
    // The owner sees its own mutex as signaled, so it can wait on it again without blocking; each
    // such wait raises count and needs its own ReleaseMutex.
    bool Signaled(pid_t thread) const override { return owner == 0 || owner == thread; }
    void Acquire(pid_t thread) override {
        owner = thread;
        ++count;
    }
    pid_t owner = 0;
    unsigned count = 0;
};

class EventObject : public Waitable {
  public:
    EventObject(bool manual, bool signaled) : Waitable(HandleKind::Event), manual(manual), signaled(signaled) {}
    bool Signaled(pid_t) const override { return signaled; }
    // A manual-reset event stays signaled for all waiters; an auto-reset one goes off as the first
    // waiter takes it.
    void Acquire(pid_t) override { signaled = manual; }
    const bool manual;
    bool signaled;
};

class SemaphoreObject : public Waitable {
  public:
    SemaphoreObject(LONG count, LONG maximum) : Waitable(HandleKind::Semaphore), count(count), maximum(maximum) {}
    bool Signaled(pid_t) const override { return count > 0; }
    // Call only after Signaled was true under the same hold of WaitLock; that keeps count from
    // going below 0.
    void Acquire(pid_t) override { --count; }
    LONG count;
    const LONG maximum;
};

// Waits cast what they find to Waitable without a check, so a kind may be listed here only if its
// objects derive from Waitable.
constexpr std::initializer_list<HandleKind> kWaitableKinds = {HandleKind::Event, HandleKind::Mutex,
                                                              HandleKind::Semaphore, HandleKind::Thread};

pid_t ThisThread() { return ::gettid(); }

// Named objects are known within this process; one name space for all kinds, as on Windows.
std::mutex g_namesLock;

// Weak pointers keep a name from holding its object alive: once the last owner is gone, lock()
// gives null and the name makes a new object.
std::map<std::string, std::weak_ptr<Waitable>>& Names() {
    static auto* names = new std::map<std::string, std::weak_ptr<Waitable>>;
    return *names;
}

template <class T, class Make>
HANDLE CreateNamed(LPCSTR name, HandleKind kind, Make make) {
    std::shared_ptr<T> object;
    // Unnamed objects skip this lock. For a named one it is held from the lookup until the new
    // object is stored, so two threads cannot both create the same name.
    std::unique_lock names(g_namesLock, std::defer_lock);
    if (name && *name) {
        names.lock();
        if (auto existing = Names()[name].lock()) {
            if (existing->kind() != kind) {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            HANDLE handle = AddHandle(existing);
            // This code is how the caller learns that it got the existing object and that the
            // initial state it passed was not used.
            SetLastError(ERROR_ALREADY_EXISTS);
            return handle;
        }
    }
    object = make();
    if (names.owns_lock()) Names()[name] = object;
    SetLastError(ERROR_SUCCESS);
    return AddHandle(std::move(object));
}

// The change callback runs under WaitLock. When it refuses, it sets the last error itself and
// returns false, and no waiter is woken.
template <class T, class Change>
BOOL ChangeState(HANDLE handle, HandleKind kind, Change change) {
    auto object = LookUp<T>(handle, kind);
    if (!object) return FALSE;
    std::lock_guard guard(WaitLock());
    if (!change(*object)) return FALSE;
    WaitChanged().notify_all();
    return TRUE;
}

}  // namespace
}  // namespace tess_win32

using namespace tess_win32;

extern "C" {

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // A thread may enter a critical section it already holds, which would deadlock on a normal
    // mutex; it must leave as often as it entered.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&lpCriticalSection->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    pthread_mutex_lock(&lpCriticalSection->mutex);
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    pthread_mutex_unlock(&lpCriticalSection->mutex);
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    return pthread_mutex_trylock(&lpCriticalSection->mutex) == 0;
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    pthread_mutex_destroy(&lpCriticalSection->mutex);
}

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName) {
    HANDLE handle = CreateNamed<MutexObject>(lpName, HandleKind::Mutex, [] { return std::make_shared<MutexObject>(); });
    if (handle && bInitialOwner) {
        // The wait below may overwrite the last error, which has to survive so that the caller can
        // still see ERROR_ALREADY_EXISTS.
        DWORD error = GetLastError();
        WaitForSingleObject(handle, 0);  // ownership only of a mutex that nobody else holds
        SetLastError(error);
    }
    return handle;
}

BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
    return ChangeState<MutexObject>(hMutex, HandleKind::Mutex, [](MutexObject& mutex) {
        if (mutex.owner != ThisThread()) {
            SetLastError(ERROR_NOT_OWNER);
            return false;
        }
        // After two waits by the owner the first release takes count from 2 to 1 and keeps
        // ownership; the second frees the mutex.
        if (--mutex.count == 0) mutex.owner = 0;
        return true;
    });
}

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName) {
    return CreateNamed<EventObject>(lpName, HandleKind::Event, [&] {
        return std::make_shared<EventObject>(bManualReset != FALSE, bInitialState != FALSE);
    });
}

BOOL WINAPI SetEvent(HANDLE hEvent) {
    // The assignment yields true, which ChangeState takes as success; ResetEvent stores false and
    // so needs a return of its own.
    return ChangeState<EventObject>(hEvent, HandleKind::Event,
                                    [](EventObject& event) { return event.signaled = true; });
}

BOOL WINAPI ResetEvent(HANDLE hEvent) {
    return ChangeState<EventObject>(hEvent, HandleKind::Event, [](EventObject& event) {
        event.signaled = false;
        return true;
    });
}

HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCSTR lpName) {
    if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateNamed<SemaphoreObject>(
        lpName, HandleKind::Semaphore, [&] { return std::make_shared<SemaphoreObject>(lInitialCount, lMaximumCount); });
}

BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount) {
    return ChangeState<SemaphoreObject>(hSemaphore, HandleKind::Semaphore, [&](SemaphoreObject& semaphore) {
        // Subtracting avoids the overflow that adding to count could cause. With maximum 5 and
        // count 3, a release of 3 exceeds the 2 left and is refused whole.
        if (lReleaseCount <= 0 || lReleaseCount > semaphore.maximum - semaphore.count) {
            SetLastError(lReleaseCount <= 0 ? ERROR_INVALID_PARAMETER : ERROR_TOO_MANY_POSTS);
            return false;
        }
        if (lpPreviousCount) *lpPreviousCount = semaphore.count;
        semaphore.count += lReleaseCount;
        return true;
    });
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    return WaitForMultipleObjects(1, &hHandle, TRUE, dwMilliseconds);
}

DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<Waitable>> objects;
    for (DWORD i = 0; i < nCount; ++i) {
        auto object = std::static_pointer_cast<Waitable>(LookUpHandle(lpHandles[i], kWaitableKinds));
        if (!object) return WAIT_FAILED;
        // Comparing objects also catches two handles to the same one. Otherwise a wait for all on
        // a semaphore with count 1 would pass both checks and take it to -1.
        if (std::find(objects.begin(), objects.end(), object) != objects.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);  // one object twice in one wait
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    pid_t thread = ThisThread();
    // Fixed once, so wake-ups for other objects do not lengthen the wait. With 0 milliseconds the
    // objects still get a check before the timeout.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds);
    std::unique_lock lock(WaitLock());
    for (;;) {
        if (bWaitAll) {
            // Nothing is acquired until all objects are signaled at the same moment, so a waiting
            // thread does not hold some while it lacks others.
            if (std::all_of(objects.begin(), objects.end(), [&](auto& o) { return o->Signaled(thread); })) {
                for (auto& object : objects) object->Acquire(thread);
                return WAIT_OBJECT_0;
            }
        } else {
            // The lowest signaled index wins and only that object is acquired: with 1 and 2
            // signaled, the result is WAIT_OBJECT_0 + 1.
            for (DWORD i = 0; i < nCount; ++i)
                if (objects[i]->Signaled(thread)) {
                    objects[i]->Acquire(thread);
                    return WAIT_OBJECT_0 + i;
                }
        }
        if (dwMilliseconds == INFINITE) WaitChanged().wait(lock);
        else if (WaitChanged().wait_until(lock, deadline) == std::cv_status::timeout &&
                 std::chrono::steady_clock::now() >= deadline) {
            // one last look: the state may have changed just as the time ran out
            bool any = std::any_of(objects.begin(), objects.end(), [&](auto& o) { return o->Signaled(thread); });
            bool all = std::all_of(objects.begin(), objects.end(), [&](auto& o) { return o->Signaled(thread); });
            // If the look succeeds, the loop goes round again with the lock still held, so the
            // objects are still signaled when they are acquired.
            if (!(bWaitAll ? all : any)) return WAIT_TIMEOUT;
        }
    }
}

}  // extern "C"
