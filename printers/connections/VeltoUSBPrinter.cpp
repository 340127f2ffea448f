#include "printers/connections/VeltoUSBPrinter.h"

#include "core/base/ErrStack.h"
#include "core/base/ProgramFolder.h"
#include "platform/win32/win32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

using OpenFunction = HANDLE (*)(const char* pipe, int);
constexpr int kPorts = 4;
const char* const kPipeNames[VeltoUSBPrinter::kPipeCount] = {"PIPE00", "PIPE01", "PIPE02", "PIPE03"};

struct USBLibrary {
    std::mutex mutex;
    HMODULE module = nullptr;
    OpenFunction open[kPorts] = {};
};

USBLibrary& Library() {
    static USBLibrary library;
    return library;
}

OpenFunction PortFunction(int port) {
    std::lock_guard<std::mutex> lock(Library().mutex);
    return port >= 0 && port < kPorts ? Library().open[port] : nullptr;
}

}  // namespace

int GetUSBPortCount() { return kPorts; }

bool LoadUSBLibrary(ErrStack* errs) {
    USBLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mutex);
    if (!library.module) {
        library.module = LoadLibraryA(LibraryBesideProgram("TESSALINE_USB_LIBRARY", "libVeltoEG1.so").c_str());
        if (!library.module) {
            if (errs) errs->Push(static_cast<int>(GetLastError()), "Error loading VeltoEG1.dll");
            return false;
        }
        bool bound = true;
        for (int port = 0; port < kPorts; ++port) {
            char name[16];
            if (port == 0) std::snprintf(name, sizeof name, "open_file");
            else std::snprintf(name, sizeof name, "open_file%d", port + 1);
            library.open[port] =
                reinterpret_cast<OpenFunction>(reinterpret_cast<void*>(GetProcAddress(library.module, name)));
            if (!library.open[port]) {
                bound = false;
                if (errs)
                    errs->Push(static_cast<int>(GetLastError()), "Error getting address of function in VeltoEG1.dll");
            }
        }
        return bound;
    }
    for (OpenFunction function : library.open)
        if (!function) return false;
    return true;
}

bool ProbeUSBPort(int port) {
    if (!LoadUSBLibrary(nullptr)) return false;
    OpenFunction open = PortFunction(port);
    if (!open) return false;
    HANDLE read = open("PIPE00", 0), write = open("PIPE03", 0);
    const bool ok = read != INVALID_HANDLE_VALUE && write != INVALID_HANDLE_VALUE;
    if (read != INVALID_HANDLE_VALUE) ::CloseHandle(read);
    if (write != INVALID_HANDLE_VALUE) ::CloseHandle(write);
    return ok;
}

VeltoUSBPrinter::VeltoUSBPrinter(std::string name) : VeltoHandlePrinter(std::move(name)), m_port(-1) {
    std::sscanf(m_name.c_str(), "%d", &m_port);
    for (HANDLE& pipe : m_pipes) pipe = INVALID_HANDLE_VALUE;
}

VeltoUSBPrinter::~VeltoUSBPrinter() { ClosePipes(); }

bool VeltoUSBPrinter::OpenHandle(const std::string&) {
    if (m_pipes[kWrite] != INVALID_HANDLE_VALUE) CloseHandle();
    if (m_port < 0 || m_port >= kPorts) {
        Error("Invalid USB port number", -1);
        return false;
    }
    ErrStack errs;
    if (!LoadUSBLibrary(&errs)) {
        for (int i = 0; i < errs.GetCount(); ++i) Error(errs.GetEntry(i).GetText(), errs.GetEntry(i).GetCode());
        return false;
    }
    OpenFunction open = PortFunction(m_port);
    struct Required {
        Pipe pipe;
        const char* failure;
    } required[] = {{kRead, "Error opening communication pipe for reading"},
                    {kWrite, "Error opening communication pipe for writing"},
                    {kStatus, "Error opening communication pipe for status"}};
    for (const Required& r : required) {
        m_pipes[r.pipe] = open(kPipeNames[r.pipe], 0);
        if (m_pipes[r.pipe] == INVALID_HANDLE_VALUE) {
            Error(r.failure, static_cast<int>(GetLastError()));
            ClosePipes();
            return false;
        }
    }
    // Without a query pipe, queries go through the write pipe.
    m_pipes[kQuery] = open(kPipeNames[kQuery], 0);
    if (m_pipes[kQuery] != INVALID_HANDLE_VALUE && m_pipes[kQuery] == m_pipes[kWrite])
        Error("Query and write pipes are the same", -1);
    // A device read returns what is there, at once; a write returns what the device took
    // within a moment. Neither can then hang on a printer that stops, and the waits around
    // them ask for the job's cancel.
    COMMTIMEOUTS reads{MAXDWORD, 0, 0, 0, 0};
    COMMTIMEOUTS writes{0, 0, 0, 0, PrinterTimeouts::kCancelPollMs};
    SetCommTimeouts(m_pipes[kRead], &reads);
    SetCommTimeouts(m_pipes[kWrite], &writes);
    if (m_pipes[kQuery] != INVALID_HANDLE_VALUE) SetCommTimeouts(m_pipes[kQuery], &writes);
    m_handle = m_pipes[kWrite];
    return true;
}

bool VeltoUSBPrinter::Read(std::string& buffer, const char* terminator) {
    const size_t start = buffer.size();
    const size_t termLength = terminator ? std::strlen(terminator) : 0;
    char chunk[1024];
    bool failed = false;
    // Sixteen reads in a row without a byte (about 1.5 s) end the call, and so do a cancel
    // and the query's deadline.
    for (int empty = 0; empty < 16 && buffer.size() - start < (1u << 20) && !IsCancelled() && !QueryTimedOut();) {
        DWORD got = 0;
        if (!ReadFile(m_pipes[kRead], chunk, sizeof chunk, &got, nullptr)) {
            failed = true;
            break;
        }
        if (got == 0) {
            if (++empty < 16) Clock().Sleep(100);
            continue;
        }
        empty = 0;
        const size_t oldEnd = buffer.size();
        buffer.append(chunk, got);
        if (terminator &&
            buffer.find(terminator, oldEnd >= termLength ? oldEnd - termLength + 1 : 0) != std::string::npos)
            break;
    }
    if (buffer.size() > start) return true;
    // Nothing to read away before a query is how it should be.
    if (failed || !m_draining)
        Error("[VeltoUSBPrinter::Read] Error reading from the read handle:  ", static_cast<int>(GetLastError()));
    return false;
}

bool VeltoUSBPrinter::SendQuery(const char* bytes, int length) {
    HANDLE pipe = m_pipes[kQuery] != INVALID_HANDLE_VALUE ? m_pipes[kQuery] : m_pipes[kWrite];
    // The request goes whole or not at all, for as long as the query may take.
    int sent = 0;
    while (sent < length && !IsCancelled() && !QueryTimedOut()) {
        DWORD written = 0;
        if (!WriteFile(pipe, bytes + sent, static_cast<DWORD>(length - sent), &written, nullptr)) return false;
        sent += static_cast<int>(written);
    }
    return sent == length;
}

int VeltoUSBPrinter::GetBufferSpace() {
    // Room for the terminating zero: the pipe's answer is at most 16 bytes of text.
    char text[17] = {};
    DWORD got = 0;
    if (!ReadFile(m_pipes[kStatus], text, 16, &got, nullptr)) {
        Error("[VeltoUSBPrinter::GetBufferSpace] Error reading from the status handle:  ",
              static_cast<int>(GetLastError()));
        return -1;
    }
    text[got] = '\0';
    // The status file of a device is read from its start each time.
    SetFilePointer(m_pipes[kStatus], 0, nullptr, FILE_BEGIN);
    // A device that does not tell its free space holds no write back: the write itself waits.
    if (got == 0) return std::numeric_limits<int>::max();
    return static_cast<int>(std::atol(text));
}

bool VeltoUSBPrinter::ListChannels(PrinterStatus& status) {
    status.queryChannel =
        m_pipes[kQuery] != INVALID_HANDLE_VALUE ? PrinterStatus::kChannelQuery : PrinterStatus::kChannelWrite;
    for (int pipe = 0; pipe < kPipeCount; ++pipe)
        if (m_pipes[pipe] != INVALID_HANDLE_VALUE) status.channels.insert(pipe);
    return true;
}

void VeltoUSBPrinter::ClosePipes() {
    for (Pipe pipe : {kQuery, kStatus, kWrite, kRead}) {
        if (m_pipes[pipe] != INVALID_HANDLE_VALUE) ::CloseHandle(m_pipes[pipe]);
        m_pipes[pipe] = INVALID_HANDLE_VALUE;
    }
    m_handle = INVALID_HANDLE_VALUE;
}

bool VeltoUSBPrinter::CloseHandle() {
    if (!m_inQuery) QueryStatus(m_printerLock);
    ClosePipes();
    return true;
}
