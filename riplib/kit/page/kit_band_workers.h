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
// hands its bands to the same threads. Band k is rendered by worker k mod n into
// that worker's own memory; a worker starts its next band only once the band it
// holds has been released, so at most n bands are held at once. With one worker
// no thread is started: Take renders the band on the caller's thread.
class BandWorkers {
  public:
    // render(worker, band): renders the band with that worker's engine and
    // memory; 0 or a kit error (what it throws becomes the kit's error for it).
    using Render = std::function<int(int worker, size_t band)>;

    explicit BandWorkers(int workers);
    // Ends the pass in progress and the threads, and waits for them.
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    int Count() const { return m_count; }
    // Set while the band the worker renders is not wanted any more (skipped, or
    // the pass finished): its rendering may end at once, with any result. It
    // lives as long as the pool.
    const std::atomic<bool>* StopFlag(int worker) const { return &m_stops[size_t(worker)]; }

    // Starts a pass of `bands` bands (the threads with the first). The workers'
    // renderers are made before, with their stop flags; no pass may be in progress.
    void Begin(size_t bands, Render render);
    // Waits until the band (taken in page order) is rendered; gives the worker
    // holding it and the result of its rendering. A skipped band gives 0 and
    // holds nothing. While it waits, `waiting` is called every few
    // milliseconds; its non-zero result ends the wait with that result.
    int Take(size_t band, int* worker, const std::function<int()>& waiting);
    // The caller is done with the band: its worker goes on to its next one.
    void Release(size_t band);
    // Bands first .. last - 1 are not wanted any more: those not started are
    // not rendered, those being rendered are stopped.
    void Skip(size_t first, size_t last);
    // No band of the pass is wanted any more: the bands being rendered are
    // stopped, and once every worker has left the pass (none touches its
    // renderer any more) the threads wait for the next one.
    void Finish();

  private:
    struct Slot {
        size_t band = 0;  // the band held or being rendered
        bool ready = false, released = true;
        int result = 0;
    };
    void Run(int worker);
    void RunPass(int worker, size_t bands);
    bool Skipped(size_t band) const { return band >= m_skip_first && band < m_skip_last; }

    const int m_count;
    size_t m_bands = 0;
    Render m_render;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Slot> m_slots;
    std::unique_ptr<std::atomic<bool>[]> m_stops;  // per worker: its band is not wanted
    size_t m_skip_first = 0, m_skip_last = 0;
    bool m_stop = false;  // the pass is over
    bool m_quit = false;  // the pool is
    size_t m_pass = 0;    // passes begun
    int m_idle = 0;       // workers done with the pass in progress
    std::vector<std::thread> m_threads;
};
