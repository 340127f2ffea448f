#include "viewer/engine/RenderPieces.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

int RenderThreadCount() { return int(std::max(1u, std::thread::hardware_concurrency())); }

bool RunRenderPieces(int count, int threads, const std::function<bool(int piece, int thread)>& work,
                     const std::function<void(int done)>& progress) {
    std::atomic<int> next{0}, done{0};
    std::atomic<bool> failed{false};
    std::mutex lock;
    std::exception_ptr thrown;  // the first exception of any thread, thrown on by the caller
    // Pieces are taken in order as threads come free, so a thread slowed by the machine's load
    // takes fewer of them.
    const auto take = [&](int thread) {
        const bool reporting = thread == 0;
        try {
            for (int i; !failed.load() && (i = next.fetch_add(1)) < count;) {
                if (!work(i, thread)) {
                    failed = true;
                    break;
                }
                const int finished = done.fetch_add(1) + 1;
                if (reporting) progress(finished);
            }
        } catch (...) {
            failed = true;
            std::lock_guard<std::mutex> hold(lock);
            if (!thrown) thrown = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < std::min(threads, count); ++t) {
        try {
            helpers.emplace_back(take, t);
        } catch (const std::system_error&) {
            break;  // fewer helpers: the pieces still all get done
        }
    }
    take(0);
    for (std::thread& helper : helpers) helper.join();
    if (thrown) std::rethrow_exception(thrown);
    if (failed.load()) return false;
    progress(count);
    return true;
}
