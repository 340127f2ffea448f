// The pool of band workers: bands handed over in page order, pass after pass on
// the same threads, a slow band that holds up only the band a round of memories
// after it, a band rendered again, and a finish or a skip that reaches the bands
// being rendered.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/page/kit_band_workers.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits until `done` holds (or, should it never, a minute); false when it never did.
template <typename Done>
bool Await(Done done) {
    const auto give_up = Clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (Clock::now() > give_up) return false;
        std::this_thread::yield();
    }
    return true;
}

// A band that renders until its worker's stop flag is set (or, should the stop
// never come, a minute): KIT_E_interrupt when stopped.
int RenderUntilStopped(const BandWorkers& pool, int worker) {
    return Await([&] { return pool.StopFlag(worker)->load(); }) ? int(KIT_E_interrupt) : -1;
}

const auto kNoHost = [] { return 0; };

// Passes of different band counts, one after another on one pool: every band
// rendered once, into its memory, on the threads the first pass started.
TEST(KitBandWorkers, BandsComeInPageOrderFromTheirWorkersPassAfterPass) {
    for (auto [count, memories] : {std::pair{1, 1}, {3, 3}, {3, 5}}) {
        BandWorkers pool(count, memories);
        ASSERT_EQ(pool.Memories(), memories);
        std::mutex lock;
        std::vector<std::set<std::thread::id>> threads{size_t(count)};
        for (size_t bands : {10, 2, 7}) {
            std::vector<std::atomic<int>> renders(bands);
            pool.Begin(bands, [&](int worker, size_t band) {
                ++renders[band];
                std::lock_guard<std::mutex> guard(lock);
                threads[size_t(worker)].insert(std::this_thread::get_id());
                return int(band) * 10;
            });
            for (size_t band = 0; band < bands; ++band) {
                EXPECT_EQ(pool.Take(band, kNoHost), int(band) * 10) << count;
                EXPECT_EQ(pool.MemoryOf(band), band % size_t(memories));
                pool.Release(band);
            }
            pool.Finish();
            for (auto& r : renders) EXPECT_EQ(r.load(), 1) << count;
        }
        for (const auto& ids : threads) EXPECT_LE(ids.size(), 1u) << "a worker keeps its thread from pass to pass";
    }
}

// The threads of the process.
size_t ProcessThreads() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// A pass may take fewer workers and memories than the pool has: its bands lie in
// its own memories, only its workers render them, and only their threads are
// started; a later pass that takes them all starts the others.
TEST(KitBandWorkers, APassOfFewerWorkersAndMemoriesStartsOnlyTheirThreads) {
    const size_t before = ProcessThreads();
    BandWorkers pool(8, 10);
    std::mutex lock;
    for (auto [workers, memories, threads] : {std::tuple{2, 3, 2}, {8, 10, 8}, {3, 1, 8}}) {
        std::set<int> rendering;
        pool.Begin(
            12,
            [&](int worker, size_t band) {
                std::lock_guard<std::mutex> guard(lock);
                rendering.insert(worker);
                return int(band);
            },
            workers, memories);
        for (size_t band = 0; band < 12; ++band) {
            EXPECT_EQ(pool.Take(band, kNoHost), int(band));
            // A pass has a memory for each of its workers at least.
            EXPECT_EQ(pool.MemoryOf(band), band % size_t(std::max(memories, workers))) << workers;
            pool.Release(band);
        }
        pool.Finish();
        EXPECT_LE(*rendering.rbegin(), workers - 1) << workers;
        EXPECT_EQ(ProcessThreads() - before, size_t(threads)) << workers;
    }
}

// Two workers, four memories: while band 0 renders on, the other worker renders
// bands 1 to 3 into the free memories, and band 4, whose memory band 0 holds,
// starts once band 0 is released.
TEST(KitBandWorkers, ASlowBandHoldsUpOnlyTheBandThatWantsItsMemory) {
    BandWorkers pool(2, 4);
    std::atomic<bool> go{false};
    std::atomic<int> rendered{0};
    std::vector<std::atomic<bool>> started(8);
    pool.Begin(8, [&](int, size_t band) {
        started[band] = true;
        if (band == 0 && !Await([&] { return go.load(); })) return -1;
        ++rendered;
        return int(band);
    });
    ASSERT_TRUE(Await([&] { return rendered == 3; })) << "the bands after the slow one are rendered meanwhile";
    for (size_t band = 1; band < 4; ++band) EXPECT_TRUE(started[band]) << band;
    EXPECT_FALSE(started[4]) << "band 4 starts before its memory is free";
    go = true;
    for (size_t band = 0; band < 8; ++band) {
        EXPECT_EQ(pool.Take(band, kNoHost), int(band));
        pool.Release(band);
    }
    pool.Finish();
    EXPECT_EQ(rendered.load(), 8);
}

// A band rendered again gives its second result, in the same memory; the
// bands ahead are rendered once. A pass on fewer threads than the pool has
// renders on those alone.
TEST(KitBandWorkers, ABandRenderedAgainGivesItsNewResultAndAPassMayTakeFewerThreads) {
    for (int threads : {1, 3}) {
        BandWorkers pool(3, 4);
        std::vector<std::atomic<int>> renders(6);
        std::atomic<int> beyond{0};
        pool.Begin(
            6,
            [&](int worker, size_t band) {
                if (worker >= threads) ++beyond;
                return int(band) * 10 + ++renders[band];
            },
            threads);
        for (size_t band = 0; band < 6; ++band) {
            EXPECT_EQ(pool.Take(band, kNoHost), int(band) * 10 + 1);
            if (band == 0 || band == 4) {
                EXPECT_EQ(pool.Again(band, kNoHost), int(band) * 10 + 2);
                EXPECT_EQ(pool.Again(band, kNoHost), int(band) * 10 + 3);
            }
            pool.Release(band);
        }
        pool.Finish();
        for (size_t band = 0; band < 6; ++band) EXPECT_EQ(renders[band].load(), band % 4 == 0 ? 3 : 1) << band;
        EXPECT_EQ(beyond.load(), 0) << threads;
    }
}

// The host's abort while the loop waits: the wait ends, and the finish ends the
// bands being rendered, no worker waiting for its next band starts one, and it returns
// only once none is rendering; the next pass renders as the first.
TEST(KitBandWorkers, AFinishEndsTheBandsBeingRenderedAndStartsNoOther) {
    std::atomic<int> stopped{0}, started{0}, inside{0};
    {
        BandWorkers pool(4, 4);
        pool.Begin(100, [&](int worker, size_t band) {
            ++started;
            if (band == 0) return 0;  // done at once: its worker then waits for a free memory
            ++inside;
            const int rc = RenderUntilStopped(pool, worker);
            // Still rendering a moment after its stop.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (rc == KIT_E_interrupt) ++stopped;
            --inside;
            return rc;
        });
        int polls = 0;
        EXPECT_EQ(pool.Take(0, kNoHost), 0);
        while (started < 4) std::this_thread::yield();
        // Band 1 never ends by itself: the host's answer ends the wait.
        EXPECT_EQ(pool.Take(1, [&] { return ++polls < 3 ? 0 : int(KIT_E_interrupt); }), KIT_E_interrupt);
        pool.Finish();
        EXPECT_EQ(inside.load(), 0) << "a band still rendered after the finish";
        EXPECT_EQ(started.load(), 4) << "no band is started after the finish";
        EXPECT_EQ(stopped.load(), 3);
        pool.Begin(2, [](int, size_t band) { return int(band) + 1; });
        EXPECT_EQ(pool.Take(1, kNoHost), 2);
    }  // joins every worker
}

TEST(KitBandWorkers, ASkippedBandBeingRenderedIsStoppedAndGivesNothing) {
    BandWorkers pool(2, 2);
    std::vector<std::atomic<int>> results(6);
    for (auto& r : results) r = -2;
    std::atomic<bool> rendering_one{false};
    pool.Begin(6, [&](int worker, size_t band) {
        // Band 1 runs until it is skipped; the bands after it find their stop flag clear.
        if (band == 1) rendering_one = true;
        const int rc = band == 1 ? RenderUntilStopped(pool, worker) : pool.StopFlag(worker)->load() ? -3 : int(band);
        results[band] = rc;
        return rc;
    });
    EXPECT_EQ(pool.Take(0, kNoHost), 0);
    while (!rendering_one) std::this_thread::yield();
    pool.Skip(1, 3);
    pool.Release(0);
    EXPECT_EQ(pool.Take(1, kNoHost), 0) << "a skipped band gives nothing, not its error";
    EXPECT_EQ(results[1].load(), KIT_E_interrupt);
    pool.Release(1);
    EXPECT_EQ(pool.Take(2, kNoHost), 0);
    pool.Release(2);
    for (size_t band = 3; band < 6; ++band) {
        EXPECT_EQ(pool.Take(band, kNoHost), int(band)) << "the next band's stop is clear";
        pool.Release(band);
    }
    EXPECT_EQ(results[2].load(), -2) << "a band skipped before it started is not rendered";
}

}  // namespace
