#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

namespace printers_test {

// Runs work on a thread of its own and waits for it up to bound, which only a hang reaches: a
// call that does not end there fails the test binary at once, as nothing could stop the thread.
template <class F>
void RunBounded(std::chrono::seconds bound, F work) {
    std::packaged_task<void()> task(std::move(work));
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(bound) != std::future_status::ready) {
        ADD_FAILURE() << "the call did not end within " << bound.count() << " s";
        std::fprintf(stderr, "hang: the call did not end within %lld s\n", static_cast<long long>(bound.count()));
        std::fflush(nullptr);
        std::_Exit(1);
    }
    runner.join();
    done.get();
}

}  // namespace printers_test
