/*
 * Links subjects and observers both ways: a subject holds the observers it notifies, an observer
 * the subjects it is attached to. Attach and Detach change the subject's set under its lock,
 * release it, then update the observer's set. Both are sets of plain pointers, so repeated
 * attaching has no further effect and neither side owns the other.
 */
#include "core/icc/Subject.h"

void Observer::AddSubject(Subject* subject) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_subjects.insert(subject);
}

void Observer::RemoveSubject(Subject* subject) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_subjects.erase(subject);
}

std::set<Subject*> Observer::GetSubjects() const {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_subjects;
}

Subject::Subject(const Subject& other) { AdoptObserversOf(other); }

Subject& Subject::operator=(const Subject& other) {
    if (this != &other) AdoptObserversOf(other);
    return *this;
}

void Subject::AdoptObserversOf(const Subject& other) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    {
        std::lock_guard<std::recursive_mutex> holdOther(other.m_lock);
        // Merges: observers this subject already had stay attached.
        m_observers.insert(other.m_observers.begin(), other.m_observers.end());
    }
    for (Observer* observer : m_observers) observer->AddSubject(this);
}

Subject::~Subject() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (Observer* observer : m_observers) {
        // The derived part is already destroyed here, so Update may use the pointer only as a
        // Subject.
        observer->Update(this, true);
        observer->RemoveSubject(this);
    }
}

void Subject::Attach(Observer* observer) {
    if (!observer) return;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_observers.insert(observer);
    }
    observer->AddSubject(this);
}

void Subject::Detach(Observer* observer, bool observerGoing) {
    if (!observer) return;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_observers.erase(observer);
    }
    if (!observerGoing) observer->RemoveSubject(this);
}

void Subject::Notify() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // The recursive lock lets Update query this subject, but it must not detach its own observer,
    // which would invalidate the loop's iterator.
    for (Observer* observer : m_observers) observer->Update(this, false);
}

std::set<Observer*> Subject::GetObservers() const {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_observers;
}
