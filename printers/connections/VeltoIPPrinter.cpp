/*
 * Talks to a network printer over two TCP sockets that share Connect, Wait and Disconnect. DoOpen
 * connects the query socket, which SendQuery and Read use; the first DoWrite connects the data
 * socket, so IsOpen stays false until then. A descriptor of -1 means not connected. The sockets
 * are non-blocking, so each transfer first waits for readiness with a deadline and a cancel check,
 * and tries again when the socket turns out not to be ready.
 */
#include "printers/connections/VeltoIPPrinter.h"

#include "printers/connections/DeviceWait.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kMaxSend = 1024;
constexpr int kReceiveSize = 1500;
// A read without a terminator stops here rather than growing without end.
constexpr size_t kMaxRead = 1 << 20;

}  // namespace

VeltoIPPrinter::VeltoIPPrinter(std::string address) : VeltoPrinter(std::move(address)) {}

VeltoIPPrinter::~VeltoIPPrinter() {
    if (m_socketQuery >= 0) ::close(m_socketQuery);
    if (m_socketData >= 0) ::close(m_socketData);
}

// Only Connect reads the ports, so a socket that is already open keeps the one it has.
void VeltoIPPrinter::SetPorts(int queryPort, int dataPort) {
    m_queryPort = queryPort;
    m_dataPort = dataPort;
}

bool VeltoIPPrinter::IsOpen() { return m_socketData >= 0; }

// The printer's name is added to the text here, which is why callers end theirs in "to". A null
// text makes a time-out silent, as Read needs: for it, silence is a normal end.
bool VeltoIPPrinter::Wait(int sock, short events, int64_t deadlineMs, const char* timeoutMessage) {
    switch (WaitForDevice(sock, events, deadlineMs, Clock(), [this] { return IsCancelled(); })) {
    case DeviceWait::kReady: return true;
    case DeviceWait::kCancelled: return false;
    case DeviceWait::kTimedOut:
        if (timeoutMessage) Error((std::string(timeoutMessage) + " printer " + m_name).c_str(), ETIMEDOUT);
        return false;
    case DeviceWait::kFailed: break;
    }
    Error("Error waiting for the printer", errno);
    return false;
}

// Leaves sock connected when it returns true. A failure after the socket is created closes it and
// puts back -1, so that a later call can start afresh.
bool VeltoIPPrinter::Connect(int& sock, int port) {
    in_addr address{};
    // Dotted IPv4 only, no name look-up; anything else cannot be connected to.
    if (inet_pton(AF_INET, m_name.c_str(), &address) != 1) {
        Error("Error creating socket", EINVAL);
        return false;
    }
    sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (sock < 0) {
        Error("Error creating socket", errno);
        return false;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    peer.sin_addr = address;
    const int on = 1;
    int error = 0;
    socklen_t size = sizeof error;
    bool connected = false;
    // A non-blocking connect normally fails with EINPROGRESS. The socket turning writable then
    // says only that the attempt is over, so SO_ERROR has to tell success from failure.
    if (::connect(sock, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) {
        connected = true;
    } else if (errno != EINPROGRESS) {
        Error("Error creating socket", errno);
    } else if (Wait(sock, POLLOUT, WaitDeadline(m_timeouts.connectMs), "Timed out connecting to")) {
        // The handshake's outcome.
        if (::getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
        if (error == 0) connected = true;
        else Error("Error creating socket", error);
    }
    if (connected && ::setsockopt(sock, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
        Error("Error setting socket to keep-alive", errno);
        connected = false;
    }
    if (connected) return true;
    ::close(sock);
    sock = -1;
    return false;
}

void VeltoIPPrinter::Disconnect(int& sock) {
    if (sock < 0) return;
    // Closes the sending half only: the printer sees the end of the data, while its last bytes can
    // still be read.
    if (::shutdown(sock, SHUT_WR) != 0) {
        Error("shutdown of socket failed", errno);
        ::close(sock);
        sock = -1;
        return;
    }
    // Wait for the printer to close its side, so that it has taken everything, but not forever
    // and not past a cancel.
    char sink[256];
    const int64_t deadline = Clock().NowMs() + m_timeouts.disconnectMs;
    // Calls WaitForDevice directly instead of Wait, so a printer slow to close its side reports no
    // time-out error.
    while (WaitForDevice(sock, POLLIN, deadline, Clock(), [this] { return IsCancelled(); }) == DeviceWait::kReady) {
        const ssize_t n = ::recv(sock, sink, sizeof sink, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
    }
    if (::close(sock) != 0) Error("close of socket failed", errno);
    sock = -1;
}

bool VeltoIPPrinter::DoOpen(const LockPtr&) {
    if (m_socketQuery >= 0) return true;
    return Connect(m_socketQuery, m_queryPort);
}

bool VeltoIPPrinter::Read(std::string& buffer, const char* terminator) {
    if (m_socketQuery < 0) return false;
    // The size limit counts only what this call adds. It is checked before each receive, so the
    // last one can pass it by up to 1499 bytes.
    const size_t start = buffer.size();
    const size_t termLength = terminator ? std::strlen(terminator) : 0;
    char chunk[kReceiveSize];
    // Silence as long as the receive time limit ends the read; so does the query's deadline.
    while (buffer.size() - start < kMaxRead &&
           Wait(m_socketQuery, POLLIN, WaitDeadline(m_timeouts.receiveMs), nullptr)) {
        const ssize_t n = ::recv(m_socketQuery, chunk, sizeof chunk, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) break;
        const size_t oldEnd = buffer.size();
        buffer.append(chunk, static_cast<size_t>(n));
        if (terminator) {
            // A terminator can be split between two receives, so the search steps back by its
            // length less one. With 10 old bytes and a 3-byte terminator it starts at 8, since
            // bytes 8 and 9 may be its beginning.
            const size_t from = oldEnd >= termLength ? oldEnd - termLength + 1 : 0;
            if (buffer.find(terminator, from) != std::string::npos) break;
        }
    }
    // True for any new bytes, even if the terminator has not come; the caller has to look for it.
    return buffer.size() > start;
}

// The time limit starts anew with each wait, but WaitDeadline holds it within a running query's
// deadline. A failed wait ends the loop with sent below length, which makes the result false.
bool VeltoIPPrinter::SendQuery(const char* bytes, int length) {
    int sent = 0;
    while (m_socketQuery >= 0 && sent < length &&
           Wait(m_socketQuery, POLLOUT, WaitDeadline(m_timeouts.receiveMs), "Timed out sending the query to")) {
        // Without MSG_NOSIGNAL, sending to a connection the printer has closed would raise
        // SIGPIPE, which by default ends the process.
        const ssize_t n = ::send(m_socketQuery, bytes + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n < 0) {
            Error("Error sending query", errno);
            return false;
        }
        sent += static_cast<int>(n);
    }
    return sent == length;
}

bool VeltoIPPrinter::ListChannels(PrinterStatus& status) {
    if (m_socketQuery >= 0) {
        status.queryChannel = PrinterStatus::kChannelQuery;
        status.channels.insert(PrinterStatus::kChannelQuery);
        status.channels.insert(PrinterStatus::kChannelRead);
    }
    // Listed even before the data socket exists, because DoWrite connects it on demand.
    status.channels.insert(PrinterStatus::kChannelWrite);
    return true;
}

int VeltoIPPrinter::DoWrite(const char* bytes, int length) {
    if (m_socketData < 0) {
        if (!Connect(m_socketData, m_dataPort)) return -1;
        // The printer needs a moment after accepting before it takes data.
        if (!Pause(m_timeouts.firstWritePauseMs)) return -1;
    }
    std::fprintf(stderr, "VeltoIPPrinter::DoWrite called with %lu bytes\n", static_cast<unsigned long>(length));
    if (length <= 0) return 0;
    int sent = 0;
    // A printer that stops reading fills the socket; it must take something within the time
    // limit.
    while (sent < length) {
        if (!Wait(m_socketData, POLLOUT, Clock().NowMs() + m_timeouts.writeStallMs, "Timed out sending data to"))
            return -1;
        // 2500 bytes go out as 1024, 1024 and 452 when each send takes its whole piece; after a
        // shorter send the next piece starts where that one stopped.
        const int piece = length - sent < kMaxSend ? length - sent : kMaxSend;
        const ssize_t n = ::send(m_socketData, bytes + sent, static_cast<size_t>(piece), MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n < 0) {
            // Saved first, as the output call below may change errno.
            const int error = errno;
            std::fprintf(stderr, "VeltoIPPrinter::DoWrite error (%d) sending data\n", error);
            Error("Error sending data", error);
            return -1;
        }
        sent += static_cast<int>(n);
        std::fprintf(stderr, "VeltoIPPrinter::DoWrite %lu bytes written\n", static_cast<unsigned long>(sent));
        std::fflush(stderr);
    }
    return sent;
}

// The closing status query needs the query socket and the printer lock, so it comes before both
// disconnects, and Close drops the lock only afterwards. m_inQuery keeps a close made during a
// query from starting another.
void VeltoIPPrinter::DoClose() {
    if (!m_inQuery) QueryStatus(m_printerLock);
    Disconnect(m_socketQuery);
    Disconnect(m_socketData);
}
