#pragma once
#include "platform/win32/win32_types.h"
#include "printers/connections/VeltoPrinter.h"

// A connection that writes to one handle: a local port, a print file, a USB pipe.
class VeltoHandlePrinter : public VeltoPrinter {
  public:
    using VeltoPrinter::VeltoPrinter;
    ~VeltoHandlePrinter() override;

    bool Read(std::string& buffer, const char* terminator) override;
    bool IsOpen() override;
    bool CanQueryStatus() override { return false; }
    bool HasFlowControl() override { return false; }
    bool DoOpen(const LockPtr& lock) override;
    bool ListChannels(PrinterStatus& status) override;
    int DoWrite(const char* bytes, int length) override;
    void DoClose() override;

    virtual bool OpenHandle(const std::string& name) = 0;
    virtual int WriteHandle(const char* bytes, int length);
    virtual bool CloseHandle();

    // The system's text of a Win32 error, for messages.
    static std::string SystemText(DWORD error);

  protected:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};
