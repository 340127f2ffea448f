#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Bands rendered ahead on a pool of threads and handed over in page order. Band
// k is rendered by worker k mod n into that worker's own memory; a worker starts
// its next band only once the band it holds has been released, so at most n
// bands are held at once. With one worker no thread is started: Take renders
// the band on the caller's thread.
class BandWorkers {
  public:
    // render(worker, band): renders the band with that worker's engine and
    // memory; 0 or a kit error (what it throws becomes the kit's error for it).
    using Render = std::function<int(int worker, size_t band)>;

    // No thread runs before Start, so that the workers' renderers can be made
    // with their stop flags first.
    BandWorkers(int workers, size_t bands);
    // Stops the workers and waits for them.
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    // Set while the band the worker renders is not wanted any more (skipped, or
    // the pool stopped): its rendering may end at once, with any result. It
    // lives as long as the pool.
    const std::atomic<bool>* StopFlag(int worker) const { return &m_stops[size_t(worker)]; }
    void Start(Render render);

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
    // No band is wanted any more: the bands being rendered are stopped, and
    // workers waiting for their next band end at once.
    void Stop();

  private:
    struct Slot {
        size_t band = 0;  // the band held or being rendered
        bool ready = false, released = true;
        int result = 0;
    };
    void Run(int worker);
    bool Skipped(size_t band) const { return band >= m_skip_first && band < m_skip_last; }

    const int m_count;
    const size_t m_bands;
    Render m_render;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Slot> m_slots;
    std::unique_ptr<std::atomic<bool>[]> m_stops;  // per worker: its band is not wanted
    size_t m_skip_first = 0, m_skip_last = 0;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};
