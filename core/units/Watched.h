#pragma once

#include <memory>
#include <mutex>
#include <set>

namespace Ostrel {

template <class T>
class Watcher;

// The observable side of a watched value. Links are kept on both sides, so
// either the watched object or its watcher may go away first. Watchers and
// locks belong to one object: copying or assigning a Watched never carries
// them over.
//
// Notifications run synchronously on the thread that signals the change,
// under this object's watchers lock; the count lock is never held while
// watchers are told. Lock order: a watched object's watchers lock before a
// watcher's set or busy lock, never the reverse.
template <class T>
class Watched {
  public:
    // While any Lock lives, changes are recorded instead of signalled; the last
    // Lock to end signals once if anything changed. A Lock must not outlive
    // its target.
    class Lock {
      public:
        explicit Lock(Watched& target) : m_target(target) {
            std::lock_guard<std::recursive_mutex> guard(m_target.m_countLock);
            ++m_target.m_lockCount;
        }
        virtual ~Lock() {
            bool fire = false;
            {
                std::lock_guard<std::recursive_mutex> guard(m_target.m_countLock);
                if (--m_target.m_lockCount == 0 && m_target.m_pending) {
                    m_target.m_pending = false;
                    fire = true;
                }
            }
            if (fire) m_target.Changed();
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

      protected:
        Watched& m_target;
    };

    Watched() = default;
    Watched(const Watched&) : Watched() {}
    Watched& operator=(const Watched&) { return *this; }
    virtual ~Watched();

    virtual void AddWatcher(Watcher<T>* watcher);
    // fromWatcher is set when the watcher itself is detaching and has already
    // emptied its own set.
    virtual void RemoveWatcher(Watcher<T>* watcher, bool fromWatcher = false);
    // Every mutator of a derived class calls this after changing the object.
    virtual void Changed();
    virtual std::unique_ptr<Lock> NewLock() { return std::make_unique<Lock>(*this); }

    // The Lock currently shared for this object, or a new one: everybody who
    // asks while it lives gets the same Lock, and it ends with its last holder.
    std::shared_ptr<Lock> GetLock();

    int GetLockCount() const {
        std::lock_guard<std::recursive_mutex> guard(m_countLock);
        return m_lockCount;
    }
    bool HasWatcher(const Watcher<T>* watcher) const {
        std::lock_guard<std::recursive_mutex> guard(m_watchersLock);
        return m_watchers.count(const_cast<Watcher<T>*>(watcher)) != 0;
    }

  private:
    mutable std::recursive_mutex m_watchersLock;
    std::set<Watcher<T>*> m_watchers;
    mutable std::recursive_mutex m_countLock;  // guards the three fields below
    std::weak_ptr<Lock> m_currentLock;
    int m_lockCount = 0;
    bool m_pending = false;
};

// The observing side. A class deriving from Watcher must call DetachAll in its
// own destructor: a notification arriving after its Notify is gone would call
// a half-destroyed object.
template <class T>
class Watcher {
  public:
    // Marks the watcher busy for a scope, so that it ignores the notifications
    // its owner's own changes cause; restores the previous state at the end.
    class BusyGuard {
      public:
        explicit BusyGuard(Watcher& watcher) : m_watcher(watcher) {
            std::lock_guard<std::recursive_mutex> guard(m_watcher.m_busyLock);
            m_wasBusy = m_watcher.m_busy;
            m_watcher.m_busy = true;
        }
        ~BusyGuard() {
            std::lock_guard<std::recursive_mutex> guard(m_watcher.m_busyLock);
            m_watcher.m_busy = m_wasBusy;
        }
        BusyGuard(const BusyGuard&) = delete;
        BusyGuard& operator=(const BusyGuard&) = delete;

      private:
        Watcher& m_watcher;
        bool m_wasBusy;
    };

    Watcher() = default;
    Watcher(const Watcher&) : Watcher() {}
    Watcher& operator=(const Watcher&) { return *this; }
    virtual ~Watcher() { DetachAll(); }

    // destroying is true for the last notification of a source being destroyed.
    virtual void Notify(Watched<T>* source, bool destroying) = 0;

    void AddWatched(Watched<T>* source) {
        std::lock_guard<std::recursive_mutex> guard(m_setLock);
        m_watched.insert(source);
    }
    void RemoveWatched(Watched<T>* source) {
        std::lock_guard<std::recursive_mutex> guard(m_setLock);
        m_watched.erase(source);
    }
    bool IsWatching(const Watched<T>* source) const {
        std::lock_guard<std::recursive_mutex> guard(m_setLock);
        return m_watched.count(const_cast<Watched<T>*>(source)) != 0;
    }
    bool IsBusy() const {
        std::lock_guard<std::recursive_mutex> guard(m_busyLock);
        return m_busy;
    }

    // Unregisters this watcher from everything it watches.
    void DetachAll() {
        std::set<Watched<T>*> watched;
        {
            std::lock_guard<std::recursive_mutex> guard(m_setLock);
            watched.swap(m_watched);
        }
        for (Watched<T>* source : watched) source->RemoveWatcher(this, true);
    }

  private:
    mutable std::recursive_mutex m_setLock;
    std::set<Watched<T>*> m_watched;
    mutable std::recursive_mutex m_busyLock;
    bool m_busy = false;
};

template <class T>
Watched<T>::~Watched() {
    std::set<Watcher<T>*> watchers;
    {
        std::lock_guard<std::recursive_mutex> guard(m_watchersLock);
        watchers.swap(m_watchers);
    }
    for (Watcher<T>* watcher : watchers) {
        watcher->Notify(this, true);
        watcher->RemoveWatched(this);
    }
}

template <class T>
void Watched<T>::AddWatcher(Watcher<T>* watcher) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_watchersLock);
        m_watchers.insert(watcher);
    }
    // Taken apart from the watchers lock, so the two are never held together.
    watcher->AddWatched(this);
}

template <class T>
void Watched<T>::RemoveWatcher(Watcher<T>* watcher, bool fromWatcher) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_watchersLock);
        m_watchers.erase(watcher);
    }
    if (!fromWatcher) watcher->RemoveWatched(this);
}

template <class T>
void Watched<T>::Changed() {
    {
        std::lock_guard<std::recursive_mutex> guard(m_countLock);
        if (m_lockCount > 0) {
            m_pending = true;
            return;
        }
    }
    std::lock_guard<std::recursive_mutex> guard(m_watchersLock);
    if (m_watchers.empty()) return;
    // Walk a snapshot and skip watchers that went away meanwhile, so a watcher
    // that detaches itself from inside Notify cannot break the walk.
    const std::set<Watcher<T>*> snapshot = m_watchers;
    for (Watcher<T>* watcher : snapshot) {
        if (m_watchers.count(watcher) != 0) watcher->Notify(this, false);
    }
}

template <class T>
std::shared_ptr<typename Watched<T>::Lock> Watched<T>::GetLock() {
    std::lock_guard<std::recursive_mutex> guard(m_countLock);
    if (std::shared_ptr<Lock> current = m_currentLock.lock()) return current;
    std::shared_ptr<Lock> lock(NewLock());
    m_currentLock = lock;
    return lock;
}

}  // namespace Ostrel
