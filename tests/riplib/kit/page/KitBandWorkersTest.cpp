// The pool of band workers: bands handed over in page order, pass after pass on
// the same threads, and a finish or a skip that reaches the bands being rendered.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/page/kit_band_workers.h"

namespace {

using Clock = std::chrono::steady_clock;

// A band that renders until its worker's stop flag is set (or, should the stop
// never come, a minute): KIT_E_interrupt when stopped.
int RenderUntilStopped(const BandWorkers& pool, int worker) {
    const auto give_up = Clock::now() + std::chrono::minutes(1);
    while (!pool.StopFlag(worker)->load()) {
        if (Clock::now() > give_up) return -1;
        std::this_thread::yield();
    }
    return KIT_E_interrupt;
}

const auto kNoHost = [] { return 0; };

// Passes of different band counts, one after another on one pool: every band
// rendered once, by its worker, on the threads the first pass started.
TEST(KitBandWorkers, BandsComeInPageOrderFromTheirWorkersPassAfterPass) {
    for (int count : {1, 3}) {
        BandWorkers pool(count);
        std::mutex lock;
        std::vector<std::set<std::thread::id>> threads{size_t(count)};
        for (size_t bands : {10, 2, 7}) {
            std::vector<std::atomic<int>> renders(bands);
            pool.Begin(bands, [&](int worker, size_t band) {
                ++renders[band];
                std::lock_guard<std::mutex> guard(lock);
                threads[size_t(worker)].insert(std::this_thread::get_id());
                return int(band) * 10 + worker;
            });
            for (size_t band = 0; band < bands; ++band) {
                int worker = -1;
                EXPECT_EQ(pool.Take(band, &worker, kNoHost), int(band) * 10 + int(band % size_t(count))) << count;
                EXPECT_EQ(worker, int(band % size_t(count)));
                pool.Release(band);
            }
            pool.Finish();
            for (auto& r : renders) EXPECT_EQ(r.load(), 1) << count;
        }
        for (const auto& ids : threads) EXPECT_EQ(ids.size(), 1u) << "a worker keeps its thread from pass to pass";
    }
}

// The host's abort while the loop waits: the wait ends, and the finish ends the
// bands being rendered and the workers waiting for their next one, and returns
// only once none is rendering; the next pass renders as the first.
TEST(KitBandWorkers, AFinishEndsTheBandsBeingRenderedAndWakesTheWaitingWorkers) {
    std::atomic<int> stopped{0}, started{0}, inside{0};
    {
        BandWorkers pool(4);
        pool.Begin(100, [&](int worker, size_t band) {
            ++started;
            if (band == 0) return 0;  // done at once: its worker then waits for its release
            ++inside;
            const int rc = RenderUntilStopped(pool, worker);
            // Still rendering a moment after its stop.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (rc == KIT_E_interrupt) ++stopped;
            --inside;
            return rc;
        });
        int worker = -1, polls = 0;
        EXPECT_EQ(pool.Take(0, &worker, kNoHost), 0);
        while (started < 4) std::this_thread::yield();
        // Band 1 never ends by itself: the host's answer ends the wait.
        EXPECT_EQ(pool.Take(1, &worker, [&] { return ++polls < 3 ? 0 : int(KIT_E_interrupt); }), KIT_E_interrupt);
        pool.Finish();
        EXPECT_EQ(inside.load(), 0) << "a band still rendered after the finish";
        EXPECT_EQ(started.load(), 4) << "no band is started after the finish";
        EXPECT_EQ(stopped.load(), 3);
        pool.Begin(2, [](int worker, size_t) { return worker + 1; });
        EXPECT_EQ(pool.Take(1, &worker, kNoHost), 2);
    }  // joins every worker
}

TEST(KitBandWorkers, ASkippedBandBeingRenderedIsStoppedAndGivesNothing) {
    BandWorkers pool(2);
    std::vector<std::atomic<int>> results(6);
    for (auto& r : results) r = -2;
    std::atomic<bool> rendering_one{false};
    pool.Begin(6, [&](int worker, size_t band) {
        // Band 1 runs until it is skipped; band 3, on the same worker, after it.
        if (band == 1) rendering_one = true;
        const int rc = band == 1 ? RenderUntilStopped(pool, worker) : int(band);
        results[band] = rc;
        return rc;
    });
    int worker = -1;
    EXPECT_EQ(pool.Take(0, &worker, kNoHost), 0);
    while (!rendering_one) std::this_thread::yield();
    pool.Skip(1, 3);
    pool.Release(0);
    EXPECT_EQ(pool.Take(1, &worker, kNoHost), 0) << "a skipped band gives nothing, not its error";
    EXPECT_EQ(results[1].load(), KIT_E_interrupt);
    pool.Release(1);
    EXPECT_EQ(pool.Take(2, &worker, kNoHost), 0);
    pool.Release(2);
    for (size_t band = 3; band < 6; ++band) {
        EXPECT_EQ(pool.Take(band, &worker, kNoHost), int(band)) << "the next band's stop is clear";
        pool.Release(band);
    }
    EXPECT_EQ(results[2].load(), -2) << "a band skipped before it started is not rendered";
}

}  // namespace
