#pragma once
#include <condition_variable>
#include <cstddef>
#include <functional>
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
    // memory; 0 or a kit error.
    using Render = std::function<int(int worker, size_t band)>;

    BandWorkers(int workers, size_t bands, Render render);
    // Stops the workers and waits for them.
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    // Waits until the band (taken in page order) is rendered; gives the worker
    // holding it and the result of its rendering. A band skipped before it was
    // rendered gives 0 and holds nothing. While it waits, `waiting` is called
    // every few milliseconds; its non-zero result ends the wait with that result.
    int Take(size_t band, int* worker, const std::function<int()>& waiting);
    // The caller is done with the band: its worker goes on to its next one.
    void Release(size_t band);
    // Bands first .. last - 1 are not wanted any more and are not rendered.
    void Skip(size_t first, size_t last);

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
    size_t m_skip_first = 0, m_skip_last = 0;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};
