#pragma once
#include "printers/connections/VeltoHandlePrinter.h"

// A local port ("LPT1" is /dev/lp0, any other name a device path). A port can hang on open, so
// the open runs on a thread of its own that the caller waits for a limited time.
class VeltoPortPrinter : public VeltoHandlePrinter {
  public:
    using VeltoHandlePrinter::VeltoHandlePrinter;
    int GetType() override { return kPort; }
    bool OpenHandle(const std::string& name) override;

    // The device file of a port name.
    static std::string DevicePath(const std::string& name);

  private:
    HANDLE OpenFileWithTimeout(const std::string& name, DWORD access, DWORD sharing, DWORD creation, DWORD attributes);
};
