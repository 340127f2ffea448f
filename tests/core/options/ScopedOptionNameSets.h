#pragma once
#include <set>
#include <string>

#include "core/options/QBXOptsDb.h"

// Keeps the process-wide sets of length, percent and resolution option names as they were: a
// test may register names, and the sets are whole again when the guard goes.
class ScopedOptionNameSets {
  public:
    ScopedOptionNameSets()
        : m_lengths(QBXOptsDb::LengthOptions()),
          m_percents(QBXOptsDb::PercentOptions()),
          m_resolutions(QBXOptsDb::ResolutionOptions()) {}
    ~ScopedOptionNameSets() {
        QBXOptsDb::LengthOptions() = m_lengths;
        QBXOptsDb::PercentOptions() = m_percents;
        QBXOptsDb::ResolutionOptions() = m_resolutions;
    }
    ScopedOptionNameSets(const ScopedOptionNameSets&) = delete;
    ScopedOptionNameSets& operator=(const ScopedOptionNameSets&) = delete;

  private:
    std::set<std::string> m_lengths;
    std::set<std::string> m_percents;
    std::set<std::string> m_resolutions;
};
