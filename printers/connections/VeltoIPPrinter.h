#pragma once
#include "printers/connections/VeltoPrinter.h"

// A network printer: status queries and answers on one TCP connection (port 9201), job data on
// a second (port 9203), opened at the first write. The printer name is its IPv4 address.
class VeltoIPPrinter : public VeltoPrinter {
  public:
    static constexpr int kQueryPort = 9201;
    static constexpr int kDataPort = 9203;

    explicit VeltoIPPrinter(std::string address);
    ~VeltoIPPrinter() override;

    bool Read(std::string& buffer, const char* terminator) override;
    bool IsOpen() override;
    int GetType() override { return kEthernet; }
    bool CanQueryStatus() override { return true; }
    bool HasFlowControl() override { return false; }
    int GetBufferSpace() override { return 0; }
    bool DoOpen(const LockPtr& lock) override;
    bool SendQuery(const char* bytes, int length) override;
    bool ListChannels(PrinterStatus& status) override;
    int DoWrite(const char* bytes, int length) override;
    void DoClose() override;

    // Other ports than the printer's, for tests.
    void SetPorts(int queryPort, int dataPort);

  private:
    // Both sockets are non-blocking: every wait on them is one of ours, bounded and cancellable.
    bool Connect(int& socket, int port);
    void Disconnect(int& socket);
    // Waits for the socket until the deadline; false after reporting a time-out (unless
    // cancelled, which reports nothing) or a failed wait.
    bool Wait(int socket, short events, int64_t deadlineMs, const char* timeoutMessage);

    int m_socketQuery = -1;
    int m_socketData = -1;
    int m_queryPort = kQueryPort;
    int m_dataPort = kDataPort;
};
