#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Bands rendered ahead on a pool of threads and handed over in page order. The
// pool lives as long as the band device: each pass of a page (Begin .. Finish)
// hands its bands to the same threads. Bands lie in band memories of their own,
// taken in turn (band k in memory k mod the memories); a worker takes the next
// band not yet started as soon as its memory is free, so a slow band holds up
// only the band that comes a whole round of memories after it, and with more
// memories than workers the others go on meanwhile. A memory is free once the
// band it held has been released; bands are released in page order. A pass may
// take fewer workers and memories than the pool has; a thread is started when
// a pass first takes its worker. With one worker no thread is started: Take
// renders the band on the caller's thread.
class BandWorkers {
  public:
    // render(worker, band): renders the band with that worker's engine into the
    // band's memory; 0 or a kit error (what it throws becomes the kit's error for it).
    using Render = std::function<int(int worker, size_t band)>;

    // At most `workers` threads (at least one) and `memories` band memories (at least as many).
    BandWorkers(int workers, int memories);
    // Ends the pass in progress and the threads, and waits for them.
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    int Count() const { return m_count; }
    int Memories() const { return m_memories; }
    // The memory the band of the pass in progress lies in.
    size_t MemoryOf(size_t band) const { return band % size_t(m_pass_memories); }
    // Set while the band the worker renders is not wanted any more (skipped, or
    // the pass finished): its rendering may end at once, with any result. It
    // lives as long as the pool.
    const std::atomic<bool>* StopFlag(int worker) const { return &m_stops[size_t(worker)]; }

    // Starts a pass of `bands` bands on the first `workers` threads (all when 0)
    // in the first `memories` band memories (all when 0; at least one a worker).
    // Their renderers are made before, with their stop flags; no pass may be in
    // progress.
    void Begin(size_t bands, Render render, int workers = 0, int memories = 0);
    // Waits until the band (taken in page order) is rendered and gives the result
    // of its rendering. A skipped band gives 0. While it waits, `waiting` is called
    // every few milliseconds; its non-zero result ends the wait with that result.
    int Take(size_t band, const std::function<int()>& waiting);
    // Renders the band taken again, into its memory, and waits for it as Take does.
    int Again(size_t band, const std::function<int()>& waiting);
    // Has the band taken rendered again, without waiting: Take then gives it.
    void Redo(size_t band);
    // Whether Take would give the band without waiting for a worker: it is
    // rendered (with one worker: Take renders it then).
    bool Ready(size_t band);
    // The caller is done with the band: its memory takes the next band for it.
    void Release(size_t band);
    // Bands first .. last - 1 are not wanted any more: those not started are
    // not rendered, those being rendered are stopped.
    void Skip(size_t first, size_t last);
    // No band of the pass is wanted any more: the bands being rendered are
    // stopped, no other is started, and it returns once none is rendered (no
    // worker touches its renderer any more).
    void Finish();

  private:
    static constexpr size_t kNone = ~size_t(0);
    // What a band memory holds.
    struct Held {
        size_t band = kNone;
        bool ready = false;
        int result = 0;
    };
    void Run(int worker);
    bool Startable() const;
    // A worker of the pass waiting for a band, taken off the waiting (call
    // with the lock held, notify with it free); NULL when none waits.
    std::condition_variable* Waiting();
    int Wait(size_t band, const std::function<int()>& waiting);
    bool Skipped(size_t band) const { return band >= m_skip_first && band < m_skip_last; }

    const int m_count;
    const int m_memories;
    int m_pass_memories;  // those of the pass in progress
    size_t m_bands = 0;
    int m_active = 0;  // the workers of the pass in progress
    Render m_render;
    std::mutex m_lock;
    // Each worker waits for a band on a condition of its own and is woken only
    // for a band to render, one worker a band; the caller waits on m_host for its
    // band or for the workers to be done with the pass. A pass that ends wakes
    // no one: a worker waiting for a band has nothing of the pass in hand.
    std::unique_ptr<std::condition_variable[]> m_wake;
    std::condition_variable m_host;
    std::vector<char> m_parked;                    // per worker: waiting on m_wake
    std::vector<Held> m_held;                      // per memory
    std::vector<size_t> m_rendering;               // per worker: the band it renders, kNone
    std::unique_ptr<std::atomic<bool>[]> m_stops;  // per worker: its band is not wanted
    size_t m_next = 0;                             // the first band not started
    size_t m_released = 0;                         // the bands before it are released
    size_t m_again = kNone;                        // a band to render again, first
    size_t m_wanted = kNone;                       // the band the caller waits for
    int m_busy = 0;                                // workers rendering
    size_t m_skip_first = 0, m_skip_last = 0;
    bool m_stop = false;  // the pass is over
    bool m_quit = false;  // the pool is
    std::vector<std::thread> m_threads;
};
