/*
 * Opens a local printer port for writing without letting a hanging open block the caller for good.
 * OpenHandle goes through OpenFileWithTimeout, which maps the name with DevicePath and runs the
 * open on a detached thread while it waits up to m_openTimeoutMs. The mutex of the shared
 * OpenRecord settles who owns the handle: the caller once finished is set, the opener once
 * abandoned is.
 */
#include "printers/VeltoPortPrinter.h"

#include "platform/win32/win32.h"

#include <strings.h>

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

// Maps LPT1 to LPT99, in any letter case, to /dev/lp0 to /dev/lp98; LPT0, LPT100 or a name with
// other characters after the prefix comes back unchanged.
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
        // The last error belongs to the thread, so it is read here right after the open and handed
        // over in the record.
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
    // The lock is held again when the wait ends, so the opener cannot finish between the timeout
    // and the setting of abandoned.
    if (!record->done.wait_for(lock, std::chrono::milliseconds(m_openTimeoutMs), [&] { return record->finished; })) {
        record->abandoned = true;
        Error(("Timed out attempting to open port '" + name + "'").c_str(), -1);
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
    // OPEN_EXISTING makes a missing port an error instead of creating a plain file by that name.
    m_handle = OpenFileWithTimeout(name, GENERIC_WRITE, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    return m_handle != INVALID_HANDLE_VALUE;
}
