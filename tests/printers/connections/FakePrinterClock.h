#pragma once
#include "printers/connections/PrinterClock.h"

#include <atomic>
#include <chrono>

// A clock whose sleeps move it on at once; the seconds (the status cache's age) move only by
// sleeps and AdvanceSeconds. With realTimeToo, the milliseconds that waits are measured by move
// with real time as well, so that a wait on a silent socket still ends.
class FakePrinterClock : public PrinterClock {
  public:
    explicit FakePrinterClock(bool realTimeToo = false) : m_realTimeToo(realTimeToo) {}
    int64_t Now() override { return m_ms / 1000; }
    int64_t NowMs() override {
        if (!m_realTimeToo) return m_ms;
        return m_ms + std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start)
                          .count();
    }
    void Sleep(int ms) override {
        m_ms += ms;
        ++sleeps;
        slept += ms;
    }
    void AdvanceSeconds(int s) { m_ms += int64_t(s) * 1000; }
    std::atomic<int> sleeps{0};
    std::atomic<int64_t> slept{0};

  private:
    const bool m_realTimeToo;
    std::atomic<int64_t> m_ms{int64_t(1800000000) * 1000};
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};
