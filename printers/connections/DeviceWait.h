#pragma once
#include "printers/connections/PrinterClock.h"

#include <cstdint>
#include <functional>

enum class DeviceWait { kReady, kTimedOut, kCancelled, kFailed };

// Waits until the descriptor is ready for events (POLLIN, POLLOUT; an error or hang-up counts
// as ready, so the next call reports it) or the deadline (the clock's NowMs) has passed, asking
// cancelled at least every PrinterTimeouts::kCancelPollMs. kFailed leaves errno set.
DeviceWait WaitForDevice(int fd, short events, int64_t deadlineMs, PrinterClock& clock,
                         const std::function<bool()>& cancelled);
