/*
 * Provides the real clock as one shared object, made on the first call.
 */
#include "printers/connections/PrinterClock.h"

#include <chrono>
#include <thread>

namespace {

class SystemClock : public PrinterClock {
  public:
    int64_t Now() override {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    int64_t NowMs() override {
        // The steady clock does not jump when the system time is set, so a deadline built on it
        // holds.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void Sleep(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

}  // namespace

PrinterClockPtr SystemPrinterClock() {
    static PrinterClockPtr clock = std::make_shared<SystemClock>();
    return clock;
}
