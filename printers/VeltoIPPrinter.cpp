/*
 * Talks to a network printer over two TCP connections, one for status queries and one for print
 * data. DoOpen makes the query connection, while the data connection waits for the first DoWrite.
 * SendQuery and Read use the query socket; DoClose calls QueryStatus, unless m_inQuery is set,
 * before it shuts both down. A negative socket value means not connected, and Connect and
 * Disconnect go back to -1 after closing.
 */
#include "printers/VeltoIPPrinter.h"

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

void VeltoIPPrinter::SetPorts(int queryPort, int dataPort) {
    m_queryPort = queryPort;
    m_dataPort = dataPort;
}

// Looks at the data socket alone, so after DoOpen it stays false until DoWrite has connected.
bool VeltoIPPrinter::IsOpen() { return m_socketData >= 0; }

bool VeltoIPPrinter::Connect(int& sock, int port) {
    in_addr address{};
    // Dotted IPv4 only, no name look-up; anything else cannot be connected to.
    if (inet_pton(AF_INET, m_name.c_str(), &address) != 1) {
        Error("Error creating socket", EINVAL);
        return false;
    }
    sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (sock < 0) {
        Error("Error creating socket", errno);
        return false;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    peer.sin_addr = address;
    struct Option {
        int level, name;
        const void* value;
        socklen_t size;
        const char* message;
    };
    const int on = 1;
    const timeval noTimeout{0, 0};
    // The time limit is split into whole seconds and microseconds: 2500 ms becomes 2 s and 500000
    // us.
    const timeval receive{m_receiveTimeoutMs / 1000, (m_receiveTimeoutMs % 1000) * 1000};
    const Option options[] = {
        {SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on, "Error setting socket to keep-alive"},
        {SOL_SOCKET, SO_SNDTIMEO, &noTimeout, sizeof noTimeout, "Error setting socket send timeout"},
        {SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive, "Error setting socket receive timeout"},
    };
    const char* failure = nullptr;
    if (::connect(sock, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) failure = "Error creating socket";
    // After the first failure the remaining options are skipped, which keeps errno as the failing
    // call left it for the report below.
    for (const Option& option : options)
        if (!failure && ::setsockopt(sock, option.level, option.name, option.value, option.size) != 0)
            failure = option.message;
    if (!failure) return true;
    Error(failure, errno);
    ::close(sock);
    sock = -1;
    return false;
}

void VeltoIPPrinter::Disconnect(int& sock) {
    if (sock < 0) return;
    // Closing just the sending side lets queued data still go out and tells the printer that no
    // more follows, while its answer can still be read.
    if (::shutdown(sock, SHUT_WR) != 0) {
        Error("shutdown of socket failed", errno);
        ::close(sock);
        sock = -1;
        return;
    }
    // Wait for the printer to close its side, so that it has taken everything, but not forever.
    char sink[256];
    // Counts rounds of up to 50 ms rather than measured time: a limit of 200 gives at most four
    // rounds, and bytes that arrive early use up a round.
    for (int waited = 0; waited < m_disconnectTimeoutMs; waited += 50) {
        pollfd fd{sock, POLLIN, 0};
        if (::poll(&fd, 1, 50) > 0) {
            const ssize_t n = ::recv(sock, sink, sizeof sink, 0);
            if (n <= 0) break;
        }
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
    const size_t start = buffer.size();
    const size_t termLength = terminator ? std::strlen(terminator) : 0;
    char chunk[kReceiveSize];
    for (;;) {
        if (buffer.size() - start >= kMaxRead) break;
        const ssize_t n = ::recv(m_socketQuery, chunk, sizeof chunk, 0);
        // A closed connection, an error and the receive time limit all end the read; what has
        // arrived by then still counts as success.
        if (n <= 0) break;
        const size_t oldEnd = buffer.size();
        buffer.append(chunk, static_cast<size_t>(n));
        if (terminator) {
            // Steps back so that a terminator split between two chunks is found: with 100 bytes
            // held before and a terminator of 3, the search starts at 98.
            const size_t from = oldEnd >= termLength ? oldEnd - termLength + 1 : 0;
            if (buffer.find(terminator, from) != std::string::npos) break;
        }
    }
    return buffer.size() > start;
}

bool VeltoIPPrinter::SendQuery(const char* bytes, int length) {
    // A short send counts as a failure too; MSG_NOSIGNAL turns a broken connection into an error
    // instead of a signal that could end the process.
    if (m_socketQuery < 0 || ::send(m_socketQuery, bytes, static_cast<size_t>(length), MSG_NOSIGNAL) != length) {
        Error("Error sending query", errno);
        return false;
    }
    return true;
}

bool VeltoIPPrinter::ListChannels(PrinterStatus& status) {
    if (m_socketQuery >= 0) {
        status.queryChannel = PrinterStatus::kChannelQuery;
        status.channels.insert(PrinterStatus::kChannelQuery);
        status.channels.insert(PrinterStatus::kChannelRead);
    }
    status.channels.insert(PrinterStatus::kChannelWrite);
    return true;
}

int VeltoIPPrinter::DoWrite(const char* bytes, int length) {
    if (m_socketData < 0) {
        if (!Connect(m_socketData, m_dataPort)) return -1;
        // The printer needs a moment after accepting before it takes data.
        Clock().Sleep(1000);
    }
    std::fprintf(stderr, "VeltoIPPrinter::DoWrite called with %lu bytes\n", static_cast<unsigned long>(length));
    if (length <= 0) return 0;
    int sent = 0;
    while (sent < length) {
        // 2500 bytes go out as 1024, 1024 and 452 when the sends take their whole piece; otherwise
        // the next piece starts where the last one stopped.
        const int piece = length - sent < kMaxSend ? length - sent : kMaxSend;
        const ssize_t n = ::send(m_socketData, bytes + sent, static_cast<size_t>(piece), MSG_NOSIGNAL);
        if (n < 0) {
            // Saved first, because the fprintf may change errno.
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

void VeltoIPPrinter::DoClose() {
    if (!m_inQuery) QueryStatus(m_printerLock);
    Disconnect(m_socketQuery);
    Disconnect(m_socketData);
}
