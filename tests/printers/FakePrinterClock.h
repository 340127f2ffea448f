#pragma once
#include "printers/PrinterClock.h"

#include <atomic>

// A clock whose sleeps move it on at once.
class FakePrinterClock : public PrinterClock {
  public:
    int64_t Now() override { return m_ms / 1000; }
    int64_t NowMs() override { return m_ms; }
    void Sleep(int ms) override {
        m_ms += ms;
        ++sleeps;
    }
    void AdvanceSeconds(int s) { m_ms += int64_t(s) * 1000; }
    std::atomic<int> sleeps{0};

  private:
    std::atomic<int64_t> m_ms{int64_t(1800000000) * 1000};
};
