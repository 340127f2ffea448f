#include "printers/connections/VeltoPortPrinter.h"

#include "platform/win32/win32.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// What the opener thread and the waiting caller share. A caller that stops waiting marks it
// abandoned, and the opener then closes the handle it gets too late.
struct OpenRecord {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    HANDLE handle = INVALID_HANDLE_VALUE;
    DWORD error = 0;
};

}  // namespace

std::string VeltoPortPrinter::DevicePath(const std::string& name) {
    if (name.size() > 3 && strncasecmp(name.c_str(), "LPT", 3) == 0 &&
        name.find_first_not_of("0123456789", 3) == std::string::npos) {
        const long number = std::strtol(name.c_str() + 3, nullptr, 10);
        if (number >= 1 && number <= 99) return "/dev/lp" + std::to_string(number - 1);
    }
    return name;
}

HANDLE VeltoPortPrinter::OpenFileWithTimeout(const std::string& name, DWORD access, DWORD sharing, DWORD creation,
                                             DWORD attributes) {
    auto record = std::make_shared<OpenRecord>();
    const std::string path = DevicePath(name);
    std::thread([record, path, access, sharing, creation, attributes] {
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
        HANDLE handle = CreateFileA(path.c_str(), access, sharing, nullptr, creation, attributes, nullptr);
        const DWORD error = GetLastError();
        std::lock_guard<std::mutex> lock(record->mutex);
        if (record->abandoned) {
            if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
            return;
        }
        record->handle = handle;
        record->error = error;
        record->finished = true;
        record->done.notify_all();
    }).detach();

    std::unique_lock<std::mutex> lock(record->mutex);
    // In short steps, so that a cancelled job does not wait for the port's whole time limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeouts.portOpenMs);
    bool cancelled = false;
    while (!record->finished && !cancelled) {
        const auto step = std::min<std::chrono::steady_clock::duration>(
            deadline - std::chrono::steady_clock::now(), std::chrono::milliseconds(PrinterTimeouts::kCancelPollMs));
        if (step <= std::chrono::steady_clock::duration::zero()) break;
        record->done.wait_for(lock, step, [&] { return record->finished; });
        // The job's cancel may wait while the job is paused: never with the record held.
        lock.unlock();
        cancelled = IsCancelled();
        lock.lock();
    }
    if (!record->finished) {
        record->abandoned = true;
        if (!cancelled) Error(("Timed out attempting to open port '" + name + "'").c_str(), -1);
        return INVALID_HANDLE_VALUE;
    }
    if (record->handle == INVALID_HANDLE_VALUE) {
        if (record->error == ERROR_ACCESS_DENIED)
            MessageBoxA(nullptr, "The printer port is locked\nPlease exit and restart this application.", nullptr,
                        MB_OK);
        else
            Error(("Problem opening '" + name + "':  " + SystemText(record->error)).c_str(),
                  static_cast<int>(record->error));
    }
    return record->handle;
}

bool VeltoPortPrinter::OpenHandle(const std::string& name) {
    m_handle = OpenFileWithTimeout(name, GENERIC_WRITE, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (m_handle == INVALID_HANDLE_VALUE) return false;
    // A port that stops taking bytes must not hold a write: each write returns what the port
    // took within a moment, and WriteAll bounds the wait and asks for the cancel.
    COMMTIMEOUTS writes{0, 0, 0, 0, PrinterTimeouts::kCancelPollMs};
    SetCommTimeouts(m_handle, &writes);
    return true;
}
