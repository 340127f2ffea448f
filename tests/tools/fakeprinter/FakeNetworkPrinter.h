#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tess_test {

// A network printer on loopback: a query port that answers each status request with a set
// answer (after a set delay) and a data port that keeps every byte it receives. Both ports are
// chosen by the system; tests hand them to the connection.
class FakeNetworkPrinter {
  public:
    FakeNetworkPrinter();
    ~FakeNetworkPrinter();
    FakeNetworkPrinter(const FakeNetworkPrinter&) = delete;
    FakeNetworkPrinter& operator=(const FakeNetworkPrinter&) = delete;

    int QueryPort() const { return m_queryPort; }
    int DataPort() const { return m_dataPort; }

    void SetAnswer(std::string answer);
    void SetAnswerDelayMs(int ms) { m_delayMs = ms; }

    int QueryConnections() const { return m_queryConnections; }
    int DataConnections() const { return m_dataConnections; }
    int Requests() const { return m_requests; }
    std::string ReceivedData() const;

    // An answer to the status request: a header, the item count and "key: = value" lines.
    static std::string Answer(const std::vector<std::pair<std::string, std::string>>& items);

  private:
    struct Client {
        int fd;
        bool query;
        std::string pending;
    };
    void Run();

    int m_queryListener = -1, m_dataListener = -1, m_queryPort = 0, m_dataPort = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<int> m_delayMs{0};
    std::atomic<int> m_queryConnections{0}, m_dataConnections{0}, m_requests{0};
    mutable std::mutex m_mutex;
    std::string m_answer, m_data;
    std::vector<Client> m_clients;
    std::thread m_thread;
};

}  // namespace tess_test
