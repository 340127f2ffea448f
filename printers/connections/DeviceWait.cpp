/*
 * Waits in short slices of poll, checking for a cancel and then for the deadline before each one.
 */
#include "printers/connections/DeviceWait.h"

#include "printers/connections/PrinterTimeouts.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

DeviceWait WaitForDevice(int fd, short events, int64_t deadlineMs, PrinterClock& clock,
                         const std::function<bool()>& cancelled) {
    for (;;) {
        if (cancelled && cancelled()) return DeviceWait::kCancelled;
        const int64_t left = deadlineMs - clock.NowMs();
        if (left <= 0) return DeviceWait::kTimedOut;
        pollfd wait{fd, events, 0};
        // With 250 ms left the slices are 100, 100 and 50 ms.
        const int ready = ::poll(&wait, 1, static_cast<int>(std::min<int64_t>(left, PrinterTimeouts::kCancelPollMs)));
        if (ready > 0) return DeviceWait::kReady;
        // A signal that interrupts poll just starts another round, with the time left worked out
        // anew.
        if (ready < 0 && errno != EINTR) return DeviceWait::kFailed;
    }
}
