#include "riplib/kit/page/kit_band_workers.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "riplib/kit/api/kit_guard.h"

BandWorkers::BandWorkers(int workers, int memories)
    : m_count(std::max(workers, 1)),
      m_memories(std::max(memories, m_count)),
      m_pass_memories(m_memories),
      m_wake(new std::condition_variable[size_t(m_count)]),
      m_parked(size_t(m_count), 0),
      m_held(size_t(m_memories)),
      m_rendering(size_t(m_count), kNone),
      m_stops(new std::atomic<bool>[size_t(m_count)]()) {}

BandWorkers::~BandWorkers() {
    Finish();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_quit = true;
    }
    for (int w = 0; w < m_count; ++w) m_wake[size_t(w)].notify_one();
    for (std::thread& t : m_threads) t.join();
}

void BandWorkers::Begin(size_t bands, Render render, int workers, int memories) {
    std::vector<std::condition_variable*> wake;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bands = bands;
        m_active = workers > 0 ? std::min(workers, m_count) : m_count;
        m_pass_memories = memories > 0 ? std::clamp(memories, m_active, m_memories) : m_memories;
        m_render = std::move(render);
        for (Held& held : m_held) held = Held{};
        for (int w = 0; w < m_count; ++w) m_stops[size_t(w)].store(false, std::memory_order_relaxed);
        m_next = m_released = 0;
        m_again = m_wanted = kNone;
        m_skip_first = m_skip_last = 0;
        m_stop = false;
        // As many workers as the pass has bands for at first.
        for (size_t b = 0; b < std::min(bands, size_t(m_pass_memories)); ++b) {
            std::condition_variable* worker = Waiting();
            if (worker == nullptr) break;
            wake.push_back(worker);
        }
    }
    if (m_count == 1) return;
    // A thread not started yet finds its band by itself.
    for (int w = int(m_threads.size()); w < m_active; ++w) m_threads.emplace_back([this, w] { Run(w); });
    for (std::condition_variable* worker : wake) worker->notify_one();
}

void BandWorkers::Finish() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_stop = true;
    for (int w = 0; w < m_count; ++w) m_stops[size_t(w)].store(true, std::memory_order_relaxed);
    m_host.wait(lock, [&] { return m_busy == 0; });
    m_render = nullptr;
}

// Whether a worker has a band to render: one to render again, or the next one
// while its memory is free.
bool BandWorkers::Startable() const {
    return !m_stop && (m_again != kNone || (m_next < m_bands && m_next < m_released + size_t(m_pass_memories)));
}

std::condition_variable* BandWorkers::Waiting() {
    for (int w = 0; w < m_active; ++w) {
        if (m_parked[size_t(w)] != 0) {
            m_parked[size_t(w)] = 0;
            return &m_wake[size_t(w)];
        }
    }
    return nullptr;
}

void BandWorkers::Run(int worker) {
    std::atomic<bool>& stop = m_stops[size_t(worker)];
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        // A worker woken for a band that another took waits again.
        while (!m_quit && !(worker < m_active && Startable())) {
            m_parked[size_t(worker)] = 1;
            m_wake[size_t(worker)].wait(lock);
        }
        m_parked[size_t(worker)] = 0;
        if (m_quit) return;
        size_t band;
        if (m_again != kNone) {
            band = m_again;
            m_again = kNone;
        } else {
            band = m_next++;
        }
        Held& held = m_held[MemoryOf(band)];
        held = {band, false, 0};
        m_rendering[size_t(worker)] = band;
        ++m_busy;
        const bool skip = Skipped(band);
        stop.store(false, std::memory_order_relaxed);
        lock.unlock();
        // Whatever is thrown ends as the band's error: a thread cannot unwind into the kit.
        const int result = skip ? 0 : kit_guarded([&] { return m_render(worker, band); });
        lock.lock();
        --m_busy;
        m_rendering[size_t(worker)] = kNone;
        held.ready = true;
        held.result = result;
        if (m_wanted == band || (m_stop && m_busy == 0)) {
            // Woken with the lock free, the caller need not wait for it.
            lock.unlock();
            m_host.notify_one();
            lock.lock();
        }
    }
}

int BandWorkers::Wait(size_t band, const std::function<int()>& waiting) {
    const Held& held = m_held[MemoryOf(band)];
    std::unique_lock<std::mutex> lock(m_lock);
    m_wanted = band;
    while (!m_host.wait_for(lock, std::chrono::milliseconds(10), [&] { return held.band == band && held.ready; })) {
        lock.unlock();
        const int rc = waiting();
        lock.lock();
        if (rc != 0) {
            m_wanted = kNone;
            return rc;
        }
    }
    m_wanted = kNone;
    // A band skipped while it was rendered may have been stopped half-way.
    return Skipped(band) ? 0 : held.result;
}

int BandWorkers::Take(size_t band, const std::function<int()>& waiting) {
    if (m_count == 1) return Skipped(band) ? 0 : kit_guarded([&] { return m_render(0, band); });
    return Wait(band, waiting);
}

int BandWorkers::Again(size_t band, const std::function<int()>& waiting) {
    Redo(band);
    return Take(band, waiting);
}

void BandWorkers::Redo(size_t band) {
    if (m_count == 1) return;
    std::condition_variable* worker;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_held[MemoryOf(band)] = {band, false, 0};
        m_again = band;
        worker = Waiting();
    }
    // Else the first worker done with its band takes it.
    if (worker != nullptr) worker->notify_one();
}

bool BandWorkers::Ready(size_t band) {
    if (m_count == 1) return true;
    std::lock_guard<std::mutex> lock(m_lock);
    const Held& held = m_held[MemoryOf(band)];
    return held.band == band && held.ready;
}

void BandWorkers::Release(size_t band) {
    if (m_count == 1) return;
    std::condition_variable* worker = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (band < m_released) return;
        m_released = band + 1;
        // The band's memory takes the next band for it: a waiting worker is
        // woken for it, else the next one done with its band takes it.
        if (Startable()) worker = Waiting();
    }
    if (worker != nullptr) worker->notify_one();
}

void BandWorkers::Skip(size_t first, size_t last) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_skip_first = first;
    m_skip_last = last;
    for (int w = 0; w < m_count; ++w) {
        const size_t band = m_rendering[size_t(w)];
        if (band != kNone && Skipped(band)) m_stops[size_t(w)].store(true, std::memory_order_relaxed);
    }
}
