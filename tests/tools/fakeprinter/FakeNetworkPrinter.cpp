/*
 * Plays a network printer with two TCP listeners, one for status queries and one for print data,
 * both served by a single thread in a poll loop. Run gathers a client's bytes; a complete query
 * goes to Answer, which replies at once or leaves output that SendDue sends in pieces from the
 * same loop. The answer text and the received data are shared with the test's thread under
 * m_mutex. The thread starts after everything it uses is ready, and the destructor wakes and joins
 * it before closing the descriptors.
 */
#include "tests/tools/fakeprinter/FakeNetworkPrinter.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace tess_test {

namespace {

const std::string kRequest = "\x1b;@:INFO_MENU.END.";

// From the steady clock, so that setting the system time does not shift the moments at which
// output is due.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int Listen(const char* host, int& port, int backlog) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (inet_pton(AF_INET, host, &address.sin_addr) != 1) throw std::runtime_error("fake printer: bad address");
    socklen_t size = sizeof address;
    // The port is left 0, so the system picks a free one and getsockname tells which; tests
    // running side by side do not collide.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("fake printer cannot listen on loopback");
    port = ntohs(address.sin_port);
    return fd;
}

// Connects without waiting; true when the handshake completed within a moment.
bool ConnectFiller(const char* host, int port, std::vector<int>& fillers) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, host, &address.sin_addr);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // Kept whatever comes of the attempt, because closing the socket would give up its place in
    // the listener's queue.
    fillers.push_back(fd);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
    pollfd wait{fd, POLLOUT, 0};
    // 200 ms without an event are taken to mean that the queue is full.
    return ::poll(&wait, 1, 200) > 0;
}

}  // namespace

FakeNetworkPrinter::FakeNetworkPrinter(Misbehaviour misbehaviour, int parameter, const char* address)
    : m_misbehaviour(misbehaviour), m_parameter(parameter) {
    const bool noHandshake = misbehaviour == Misbehaviour::kNoHandshake;
    // A backlog of 0 keeps the queue as short as possible, so a few filler connections are enough
    // to block it.
    m_queryListener = Listen(address, m_queryPort, noHandshake ? 0 : 16);
    m_dataListener = Listen(address, m_dataPort, noHandshake ? 0 : 16);
    if (noHandshake) {
        // A listener that never accepts takes one connection into its queue; after that the
        // system drops every handshake, as a printer that has hung does.
        for (int port : {m_queryPort, m_dataPort})
            for (int i = 0; i < 8 && ConnectFiller(address, port, m_fillers); ++i) {}
    }
    // Set on the listener before any client is accepted, since accepted sockets take over its
    // buffer size.
    if (misbehaviour == Misbehaviour::kStallData) {
        // A small window, so that the sender's buffers fill soon.
        const int small = 4096;
        ::setsockopt(m_dataListener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    if (::pipe(m_wake) != 0) throw std::runtime_error("fake printer cannot make its wake pipe");
    // No lock is needed yet, as the thread does not run until the next line.
    m_answer = Answer({{"MODEL", "eg3"}, {"RS_COLOR2", "5"}, {"HH_LENGTH", "4196"}});
    m_thread = std::thread([this] { Run(); });
}

FakeNetworkPrinter::~FakeNetworkPrinter() {
    // One byte in the pipe ends the poll in Run, which may otherwise be waiting without a time
    // limit.
    const char stop = 's';
    (void)!::write(m_wake[1], &stop, 1);
    // Must come before the closing: until the thread has ended it uses the clients and the
    // descriptors.
    m_thread.join();
    for (const Client& client : m_clients) ::close(client.fd);
    for (int fd : m_fillers) ::close(fd);
    for (int fd : {m_queryListener, m_dataListener, m_wake[0], m_wake[1]}) ::close(fd);
}

// Holds from the next request on; a reply already begun keeps its old text.
void FakeNetworkPrinter::SetAnswer(std::string answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answer = std::move(answer);
}

std::string FakeNetworkPrinter::ReceivedData() const {
    // Returns a copy made under the lock, because the thread may append at any moment.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_data;
}

size_t FakeNetworkPrinter::ReceivedSize() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_data.size();
}

// One item MODEL with the value eg3 gives the line INFO_MENU, then "1 INFO_ITEMS", then "MODEL:
// item = eg3", each ended by CR LF, and a closing ">".
std::string FakeNetworkPrinter::Answer(const std::vector<std::pair<std::string, std::string>>& items) {
    std::string answer = "INFO_MENU\r\n" + std::to_string(items.size()) + " INFO_ITEMS\r\n";
    for (const auto& [key, value] : items) answer += key + ": item = " + value + "\r\n";
    return answer + ">";
}

void FakeNetworkPrinter::Answer(Client& client) {
    std::string answer;
    {
        // Copied so that the lock is free again before the delay and the sending, which would
        // otherwise hold up SetAnswer.
        std::lock_guard<std::mutex> lock(m_mutex);
        answer = m_answer;
    }
    switch (m_misbehaviour) {
    case Misbehaviour::kNeverAnswer: return;
    // In an answer built by the other overload the 3 bytes cut off are CR, LF and ">". SendDue
    // sends the rest one byte at a time, m_parameter milliseconds apart.
    case Misbehaviour::kTrickle:
        // The answer without its terminator, then blanks for ever.
        client.outgoing = answer.substr(0, answer.size() - 3) + std::string(1 << 16, ' ');
        client.nextSendMs = NowMs();
        return;
    case Misbehaviour::kGarbage:
        // Merely has to be non-empty to mark the client as due; SendDue makes up the bytes itself
        // and does not use this text up.
        client.outgoing = "garbage";
        client.nextSendMs = NowMs();
        return;
    default:
        // Sleeps on the one thread, so the delay holds up the other connections as well, print
        // data included.
        std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs.load()));
        (void)!::send(client.fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
}

// Sends what is due and returns the milliseconds until the next piece, or -1 when nothing is
// pending, which poll takes as no time limit.
int FakeNetworkPrinter::SendDue() {
    int wait = -1;
    const int64_t now = NowMs();
    for (Client& client : m_clients) {
        if (client.outgoing.empty() || client.fd < 0) continue;
        if (client.nextSendMs <= now) {
            if (m_misbehaviour == Misbehaviour::kGarbage) {
                std::string block(1024, '\0');
                // Taken from bit 16 upwards, as the low bits of such a generator repeat after
                // short periods.
                for (char& c : block) c = static_cast<char>((m_random = m_random * 1103515245 + 12345) >> 16);
                (void)!::send(client.fd, block.data(), block.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                client.nextSendMs = now + 50;
            } else {
                (void)!::send(client.fd, client.outgoing.data(), 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                client.outgoing.erase(0, 1);
                client.nextSendMs = now + m_parameter;
            }
        }
        // After a piece was sent this is the full interval, 50 for garbage. The smallest value
        // over the clients wins, so none is served late because of another.
        const int due = static_cast<int>(std::max<int64_t>(0, client.nextSendMs - now));
        wait = wait < 0 ? due : std::min(wait, due);
    }
    return wait;
}

void FakeNetworkPrinter::Run() {
    // Accepting would free a place in the queue and let handshakes through again, so the listeners
    // are then polled for no events.
    const bool accepting = m_misbehaviour != Misbehaviour::kNoHandshake;
    for (;;) {
        // Built anew on each pass: slot 0 is the wake pipe, 1 and 2 are the listeners, and slot i
        // from 3 on belongs to m_clients[i - 3].
        std::vector<pollfd> fds = {{m_wake[0], POLLIN, 0},
                                   {m_queryListener, static_cast<short>(accepting ? POLLIN : 0), 0},
                                   {m_dataListener, static_cast<short>(accepting ? POLLIN : 0), 0}};
        for (const Client& client : m_clients) {
            // The data is left in the socket, so the receive buffer fills and TCP makes the sender
            // wait.
            const bool stalled = !client.query && m_misbehaviour == Misbehaviour::kStallData && m_stalling;
            fds.push_back({client.fd, static_cast<short>(stalled ? 0 : POLLIN), 0});
        }
        // A stalling printer looks now and then whether it has been told to read again.
        int timeout = SendDue();
        if (m_misbehaviour == Misbehaviour::kStallData && m_stalling)
            timeout = timeout < 0 ? 50 : std::min(timeout, 50);
        // A failed poll, for instance one interrupted by a signal, has no usable results, so the
        // pass starts over.
        if (::poll(fds.data(), fds.size(), timeout) < 0) continue;
        if (fds[0].revents) return;
        for (int i = 1; i <= 2; ++i)
            if (fds[i].revents & POLLIN) {
                const int fd = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) continue;
                (i == 1 ? m_queryConnections : m_dataConnections)++;
                // Appended behind the clients already in fds, so the pairing of slots and clients
                // still holds; the new one is polled from the next pass.
                m_clients.push_back({fd, i == 1, {}});
            }
        for (size_t i = 3; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            Client& client = m_clients[i - 3];
            char chunk[4096];
            const ssize_t n = ::recv(client.fd, chunk, sizeof chunk, 0);
            if (n <= 0) {
                ::close(client.fd);
                // Just marked here: erasing the client now would shift the later ones away from
                // their slots. They are removed after the loop.
                client.fd = -1;
                continue;
            }
            if (!client.query) {
                size_t take = static_cast<size_t>(n);
                // The stream is cut at exactly m_parameter bytes: with 5000 and 4096 already
                // received, another 4096 would pass the limit, so 904 are still taken.
                const bool closing = m_misbehaviour == Misbehaviour::kCloseMidStream &&
                                     client.received + take >= static_cast<size_t>(m_parameter);
                if (closing) take = static_cast<size_t>(m_parameter) - client.received;
                client.received += take;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_data.append(chunk, take);
                }
                if (closing) {
                    // Unread bytes make the close a reset, as a printer that fails does.
                    ::close(client.fd);
                    client.fd = -1;
                }
                continue;
            }
            // TCP keeps no message borders: a request may arrive in parts or several in one chunk.
            // The rest stays in pending for the next read, and bytes ahead of a request are
            // dropped with it.
            client.pending.append(chunk, static_cast<size_t>(n));
            for (size_t at; (at = client.pending.find(kRequest)) != std::string::npos;) {
                client.pending.erase(0, at + kRequest.size());
                // Counted before the reply, so requests that get no answer count too.
                ++m_requests;
                Answer(client);
            }
        }
        std::erase_if(m_clients, [](const Client& client) { return client.fd < 0; });
    }
}

}  // namespace tess_test
