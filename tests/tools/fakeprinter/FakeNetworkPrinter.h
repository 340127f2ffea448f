#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tess_test {

// A network printer on loopback: a query port that answers each status request with a set
// answer (after a set delay) and a data port that keeps every byte it receives. Both ports are
// chosen by the system; tests hand them to the connection. It can also misbehave as broken
// printers and networks do.
class FakeNetworkPrinter {
  public:
    enum class Misbehaviour {
        kNone,
        // Accepts the data connection and never reads from it.
        kStallData,
        // Reads status requests and never answers.
        kNeverAnswer,
        // Answers each request one byte every `parameter` ms, never reaching the terminator.
        kTrickle,
        // Closes a data connection once it has received `parameter` bytes.
        kCloseMidStream,
        // Answers each request with random bytes, 1 KiB every 50 ms, for as long as it is read.
        kGarbage,
        // Never completes a handshake: both ports' queues are full and nothing is accepted.
        kNoHandshake,
    };

    // Listens on the loopback address given (any of 127.0.0.0/8), so that tests can tell their
    // printers apart by address as the printer registry does.
    explicit FakeNetworkPrinter(Misbehaviour misbehaviour = Misbehaviour::kNone, int parameter = 0,
                                const char* address = "127.0.0.1");
    ~FakeNetworkPrinter();
    FakeNetworkPrinter(const FakeNetworkPrinter&) = delete;
    FakeNetworkPrinter& operator=(const FakeNetworkPrinter&) = delete;

    int QueryPort() const { return m_queryPort; }
    int DataPort() const { return m_dataPort; }

    void SetAnswer(std::string answer);
    void SetAnswerDelayMs(int ms) { m_delayMs = ms; }
    // A printer that stalls its data (kStallData) reads them from now on.
    void StopStalling() { m_stalling = false; }

    int QueryConnections() const { return m_queryConnections; }
    int DataConnections() const { return m_dataConnections; }
    int Requests() const { return m_requests; }
    std::string ReceivedData() const;
    size_t ReceivedSize() const;

    // An answer to the status request: a header, the item count and "key: = value" lines.
    static std::string Answer(const std::vector<std::pair<std::string, std::string>>& items);

  private:
    struct Client {
        int fd;
        bool query;
        std::string pending;
        std::string outgoing;  // an answer still being sent, a byte or a block at a time
        int64_t nextSendMs = 0;
        size_t received = 0;
    };
    void Run();
    void Answer(Client& client);
    // Sends what is due of the clients' outgoing answers; the poll time-out until the next.
    int SendDue();

    const Misbehaviour m_misbehaviour;
    std::atomic<bool> m_stalling{true};
    const int m_parameter;
    int m_queryListener = -1, m_dataListener = -1, m_queryPort = 0, m_dataPort = 0;
    std::vector<int> m_fillers;  // connections that fill the queues of a printer without handshakes
    int m_wake[2] = {-1, -1};
    std::atomic<int> m_delayMs{0};
    std::atomic<int> m_queryConnections{0}, m_dataConnections{0}, m_requests{0};
    mutable std::mutex m_mutex;
    std::string m_answer, m_data;
    std::vector<Client> m_clients;
    uint32_t m_random = 12345;
    std::thread m_thread;
};

}  // namespace tess_test
