#pragma once
#include <cstdint>
#include <memory>

// The time a connection reads and waits by; tests give one that moves on without sleeping.
class PrinterClock {
  public:
    virtual ~PrinterClock() = default;
    // Seconds since 1970 (the status cache's age).
    virtual int64_t Now() = 0;
    // Milliseconds of a monotonic clock (time limits of waits).
    virtual int64_t NowMs() = 0;
    virtual void Sleep(int ms) = 0;
};

using PrinterClockPtr = std::shared_ptr<PrinterClock>;

// The real clock, shared by every connection unless one is given another.
PrinterClockPtr SystemPrinterClock();
