#pragma once
#include <mutex>
#include <set>

class Subject;

// The side of an observed object's watcher: told when the subject changes and when it goes,
// with the back-links to its subjects kept under its own lock.
class Observer {
  public:
    Observer() = default;
    virtual ~Observer() = default;
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;

    // subjectGoing: the subject is in its destructor and may only serve as a key afterwards.
    virtual void Update(Subject* subject, bool subjectGoing) = 0;

    void AddSubject(Subject* subject);
    void RemoveSubject(Subject* subject);
    std::set<Subject*> GetSubjects() const;

  private:
    friend class Subject;
    mutable std::recursive_mutex m_lock;
    std::set<Subject*> m_subjects;
};

// An observable object. Lock order: a subject's lock before an observer's; Attach and Detach
// never hold two. Update runs under the subject's lock, so it must not attach to or detach from
// the subject that calls it.
class Subject {
  public:
    Subject() = default;
    // The copy has the other's observers too (they are not told).
    Subject(const Subject& other);
    Subject& operator=(const Subject& other);
    // Tells every observer that the subject goes and takes it out of their subject sets.
    virtual ~Subject();

    virtual void Attach(Observer* observer);
    // observerGoing: the observer empties its own subject set, so it is left alone.
    virtual void Detach(Observer* observer, bool observerGoing = false);
    virtual void Notify();

    std::set<Observer*> GetObservers() const;

  private:
    void AdoptObserversOf(const Subject& other);

    mutable std::recursive_mutex m_lock;
    std::set<Observer*> m_observers;
};
