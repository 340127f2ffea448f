/*
 * Moves bytes to one Win32 handle. DoOpen has the derived class's OpenHandle set m_handle, DoWrite
 * passes on to WriteHandle and DoClose to CloseHandle, both of which a derived class may override.
 * INVALID_HANDLE_VALUE marks the closed state, so a second close does nothing.
 */
#include "printers/connections/VeltoHandlePrinter.h"

#include "core/base/Win32ErrorText.h"
#include "platform/win32/win32.h"

VeltoHandlePrinter::~VeltoHandlePrinter() {
    // The derived part is already gone here, so its CloseHandle override cannot run; a caller that
    // needs it must close first.
    if (m_handle != INVALID_HANDLE_VALUE) ::CloseHandle(m_handle);
}

std::string VeltoHandlePrinter::SystemText(DWORD error) { return GetWin32ErrorText(static_cast<int>(error), ""); }

bool VeltoHandlePrinter::Read(std::string&, const char*) { return false; }

bool VeltoHandlePrinter::IsOpen() { return m_handle != INVALID_HANDLE_VALUE; }

bool VeltoHandlePrinter::DoOpen(const LockPtr&) {
    if (!OpenHandle(m_name)) return false;
    if (m_handle != INVALID_HANDLE_VALUE) return true;
    Error("Can't open output", -1);
    return false;
}

bool VeltoHandlePrinter::ListChannels(PrinterStatus& status) {
    status.channels.insert(PrinterStatus::kChannelWrite);
    return true;
}

int VeltoHandlePrinter::DoWrite(const char* bytes, int length) { return WriteHandle(bytes, length); }

void VeltoHandlePrinter::DoClose() { CloseHandle(); }

int VeltoHandlePrinter::WriteHandle(const char* bytes, int length) {
    int total = 0;
    while (total < length) {
        DWORD written = 0;
        if (!WriteFile(m_handle, bytes + total, static_cast<DWORD>(length - total), &written, nullptr)) {
            // Fetched before any other call can overwrite the thread's last error.
            const DWORD error = GetLastError();
            Error(("Problem writing: " + SystemText(error)).c_str(), static_cast<int>(error));
            return -1;
        }
        total += static_cast<int>(written);
        // A device that takes nothing now, or a job that stops: WriteAll decides what follows.
        if (written == 0 || IsCancelled()) break;
    }
    // If the device takes 600 of 1024 bytes and then none, 600 is returned and WriteAll goes on
    // from there.
    return total;
}

bool VeltoHandlePrinter::CloseHandle() {
    if (m_handle != INVALID_HANDLE_VALUE) ::CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    return true;
}
