#include "riplib/kit/page/kit_band_workers.h"

#include <chrono>
#include <utility>

#include "riplib/kit/api/kit_guard.h"

BandWorkers::BandWorkers(int workers)
    : m_count(workers < 1 ? 1 : workers), m_slots(size_t(m_count)), m_stops(new std::atomic<bool>[size_t(m_count)]()) {}

BandWorkers::~BandWorkers() {
    Finish();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_quit = true;
    }
    m_changed.notify_all();
    for (std::thread& t : m_threads) t.join();
}

void BandWorkers::Begin(size_t bands, Render render) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bands = bands;
        m_render = std::move(render);
        for (Slot& slot : m_slots) slot = Slot{};
        for (int w = 0; w < m_count; ++w) m_stops[size_t(w)].store(false, std::memory_order_relaxed);
        m_skip_first = m_skip_last = 0;
        m_stop = false;
        m_idle = 0;
        ++m_pass;
    }
    if (m_count == 1) return;
    if (m_threads.empty()) {
        for (int w = 0; w < m_count; ++w) m_threads.emplace_back([this, w] { Run(w); });
    }
    m_changed.notify_all();
}

void BandWorkers::Finish() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_stop = true;
    for (int w = 0; w < m_count; ++w) m_stops[size_t(w)].store(true, std::memory_order_relaxed);
    m_changed.notify_all();
    if (!m_threads.empty()) m_changed.wait(lock, [&] { return m_idle == m_count; });
    m_render = nullptr;
}

void BandWorkers::Run(int worker) {
    size_t seen = 0;
    for (;;) {
        size_t bands;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_changed.wait(lock, [&] { return m_quit || m_pass != seen; });
            if (m_quit) return;
            seen = m_pass;
            bands = m_bands;
        }
        RunPass(worker, bands);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_idle;
        }
        m_changed.notify_all();
    }
}

void BandWorkers::RunPass(int worker, size_t bands) {
    Slot& slot = m_slots[size_t(worker)];
    std::atomic<bool>& stop = m_stops[size_t(worker)];
    for (size_t band = size_t(worker); band < bands; band += size_t(m_count)) {
        bool skip;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_changed.wait(lock, [&] { return m_stop || slot.released; });
            if (m_stop) return;
            slot = {band, false, false, 0};
            skip = Skipped(band);
            stop.store(false, std::memory_order_relaxed);
        }
        // Whatever is thrown ends as the band's error: a thread cannot unwind into the kit.
        const int result = skip ? 0 : kit_guarded([&] { return m_render(worker, band); });
        {
            std::lock_guard<std::mutex> lock(m_lock);
            slot.ready = true;
            slot.result = result;
        }
        m_changed.notify_all();
    }
}

int BandWorkers::Take(size_t band, int* worker, const std::function<int()>& waiting) {
    *worker = int(band % size_t(m_count));
    if (m_count == 1) return Skipped(band) ? 0 : kit_guarded([&] { return m_render(0, band); });
    Slot& slot = m_slots[size_t(*worker)];
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_changed.wait_for(lock, std::chrono::milliseconds(10), [&] { return slot.band == band && slot.ready; })) {
        lock.unlock();
        const int rc = waiting();
        lock.lock();
        if (rc != 0) return rc;
    }
    // A band skipped while it was rendered may have been stopped half-way.
    return Skipped(band) ? 0 : slot.result;
}

void BandWorkers::Release(size_t band) {
    if (m_count == 1) return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Slot& slot = m_slots[band % size_t(m_count)];
        if (slot.band == band) slot.released = true;
    }
    m_changed.notify_all();
}

void BandWorkers::Skip(size_t first, size_t last) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_skip_first = first;
    m_skip_last = last;
    for (int w = 0; w < m_count; ++w) {
        const Slot& slot = m_slots[size_t(w)];
        if (!slot.released && !slot.ready && Skipped(slot.band))
            m_stops[size_t(w)].store(true, std::memory_order_relaxed);
    }
}
