#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace tess_test {

// A printer behind a pseudo-terminal, standing in for a USB printer device or a local port: the
// connection opens DevicePath() and writes there; the printer keeps every byte, answers each
// status request with a set answer, and can stop reading, as a printer that has hung does.
class FakePtyPrinter {
  public:
    FakePtyPrinter();
    ~FakePtyPrinter();
    FakePtyPrinter(const FakePtyPrinter&) = delete;
    FakePtyPrinter& operator=(const FakePtyPrinter&) = delete;

    // The device file the connection opens (the terminal's side, in raw mode).
    const std::string& DevicePath() const { return m_devicePath; }
    void SetAnswer(std::string answer);
    // A printer that stops reading stops taking the job's bytes.
    void StopReading() { m_reading = false; }
    // ... and one that is mended takes them again.
    void ResumeReading() { m_reading = true; }

    int Requests() const { return m_requests; }
    // The bytes received, without the status requests.
    std::string ReceivedData() const;
    size_t ReceivedSize() const;

  private:
    void Run();

    int m_master = -1, m_slave = -1;
    int m_wake[2] = {-1, -1};
    std::string m_devicePath;
    std::atomic<bool> m_reading{true};
    std::atomic<int> m_requests{0};
    mutable std::mutex m_mutex;
    std::string m_answer, m_data;
    std::thread m_thread;
};

}  // namespace tess_test
