#pragma once
#include <utility>

namespace tess_test {

// Puts process-wide state back when the scope ends, however the test leaves it (a failed
// ASSERT included), so that no test depends on the ones that ran before it: takes what the
// state was, and a function that sets it again.
template <class Value, class Setter>
class ScopedRestore {
  public:
    ScopedRestore(Value previous, Setter set) : m_previous(std::move(previous)), m_set(std::move(set)) {}
    ~ScopedRestore() { m_set(m_previous); }
    ScopedRestore(const ScopedRestore&) = delete;
    ScopedRestore& operator=(const ScopedRestore&) = delete;

    const Value& Previous() const { return m_previous; }

  private:
    Value m_previous;
    Setter m_set;
};

}  // namespace tess_test
