#include "tests/tools/fakeprinter/FakeNetworkPrinter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace tess_test {

namespace {

const std::string kRequest = "\x1b;@:INFO_MENU.END.";

int Listen(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("fake printer cannot listen on loopback");
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

FakeNetworkPrinter::FakeNetworkPrinter() {
    m_queryListener = Listen(m_queryPort);
    m_dataListener = Listen(m_dataPort);
    if (::pipe(m_wake) != 0) throw std::runtime_error("fake printer cannot make its wake pipe");
    m_answer = Answer({{"MODEL", "eg3"}, {"RS_COLOR2", "5"}, {"HH_LENGTH", "4196"}});
    m_thread = std::thread([this] { Run(); });
}

FakeNetworkPrinter::~FakeNetworkPrinter() {
    const char stop = 's';
    (void)!::write(m_wake[1], &stop, 1);
    m_thread.join();
    for (const Client& client : m_clients) ::close(client.fd);
    for (int fd : {m_queryListener, m_dataListener, m_wake[0], m_wake[1]}) ::close(fd);
}

void FakeNetworkPrinter::SetAnswer(std::string answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answer = std::move(answer);
}

std::string FakeNetworkPrinter::ReceivedData() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_data;
}

std::string FakeNetworkPrinter::Answer(const std::vector<std::pair<std::string, std::string>>& items) {
    std::string answer = "INFO_MENU\r\n" + std::to_string(items.size()) + " INFO_ITEMS\r\n";
    for (const auto& [key, value] : items) answer += key + ": item = " + value + "\r\n";
    return answer + ">";
}

void FakeNetworkPrinter::Run() {
    for (;;) {
        std::vector<pollfd> fds = {{m_wake[0], POLLIN, 0}, {m_queryListener, POLLIN, 0}, {m_dataListener, POLLIN, 0}};
        for (const Client& client : m_clients) fds.push_back({client.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds[0].revents) return;
        for (int i = 1; i <= 2; ++i)
            if (fds[i].revents & POLLIN) {
                const int fd = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) continue;
                (i == 1 ? m_queryConnections : m_dataConnections)++;
                m_clients.push_back({fd, i == 1, {}});
            }
        for (size_t i = 3; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            Client& client = m_clients[i - 3];
            char chunk[4096];
            const ssize_t n = ::recv(client.fd, chunk, sizeof chunk, 0);
            if (n <= 0) {
                ::close(client.fd);
                client.fd = -1;
                continue;
            }
            if (!client.query) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_data.append(chunk, static_cast<size_t>(n));
                continue;
            }
            client.pending.append(chunk, static_cast<size_t>(n));
            for (size_t at; (at = client.pending.find(kRequest)) != std::string::npos;) {
                client.pending.erase(0, at + kRequest.size());
                ++m_requests;
                std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs.load()));
                std::string answer;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    answer = m_answer;
                }
                (void)!::send(client.fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
        }
        std::erase_if(m_clients, [](const Client& client) { return client.fd < 0; });
    }
}

}  // namespace tess_test
