#pragma once

#include <atomic>

#include "core/units/Watched.h"

namespace tess_test {

// Counts the notifications it gets; the last one of a dying source apart.
template <class T>
class CountingWatcher : public Ostrel::Watcher<T> {
  public:
    ~CountingWatcher() override { this->DetachAll(); }

    void Notify(Ostrel::Watched<T>* /*source*/, bool destroying) override { ++(destroying ? destroyed : changes); }

    std::atomic<int> changes{0};
    std::atomic<int> destroyed{0};
};

}  // namespace tess_test
