#include "tests/tools/fakeprinter/FakePtyPrinter.h"

#include "tests/tools/fakeprinter/FakeNetworkPrinter.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace tess_test {

namespace {

const std::string kRequest = "\x1b;@:INFO_MENU.END.";

// The length of the longest end of text that may be the start of a request still coming.
size_t RequestStartAtEnd(const std::string& text) {
    for (size_t n = std::min(text.size(), kRequest.size() - 1); n > 0; --n)
        if (text.compare(text.size() - n, n, kRequest, 0, n) == 0) return n;
    return 0;
}

}  // namespace

FakePtyPrinter::FakePtyPrinter() {
    char name[256] = "";
    termios raw{};
    cfmakeraw(&raw);
    // The slave end stays open here too, so that the terminal lives while connections come and
    // go; raw, so that every byte passes as it is.
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0 || ::pipe(m_wake) != 0)
        throw std::runtime_error("fake printer cannot make its terminal");
    m_devicePath = name;
    m_answer = FakeNetworkPrinter::Answer({{"MODEL", "eg3"}, {"RS_COLOR2", "5"}});
    m_thread = std::thread([this] { Run(); });
}

FakePtyPrinter::~FakePtyPrinter() {
    const char stop = 's';
    (void)!::write(m_wake[1], &stop, 1);
    m_thread.join();
    for (int fd : {m_master, m_slave, m_wake[0], m_wake[1]}) ::close(fd);
}

void FakePtyPrinter::SetAnswer(std::string answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answer = std::move(answer);
}

std::string FakePtyPrinter::ReceivedData() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_data;
}

size_t FakePtyPrinter::ReceivedSize() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_data.size();
}

void FakePtyPrinter::Run() {
    std::string pending;
    for (;;) {
        pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {m_master, static_cast<short>(m_reading ? POLLIN : 0), 0}};
        if (::poll(fds, 2, 50) < 0) continue;
        if (fds[0].revents) return;
        if (!(fds[1].revents & POLLIN)) continue;
        char chunk[4096];
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n <= 0) continue;
        pending.append(chunk, static_cast<size_t>(n));
        // Requests are answered and kept out of the job's bytes; a request's first bytes may
        // wait for the rest of it.
        for (;;) {
            const size_t at = pending.find(kRequest);
            const size_t keep = at != std::string::npos ? at : pending.size() - RequestStartAtEnd(pending);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_data.append(pending, 0, keep);
            }
            if (at == std::string::npos) {
                pending.erase(0, keep);
                break;
            }
            pending.erase(0, at + kRequest.size());
            ++m_requests;
            std::string answer;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                answer = m_answer;
            }
            (void)!::write(m_master, answer.data(), answer.size());
        }
    }
}

}  // namespace tess_test
