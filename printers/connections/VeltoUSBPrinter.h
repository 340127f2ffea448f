#pragma once
#include "printers/connections/VeltoHandlePrinter.h"

class ErrStack;

// A printer on one of the USB ports 0 to 3 (the printer name), through the vendor's USB library:
// four pipes for answers, queries, the free buffer space and job data.
class VeltoUSBPrinter : public VeltoHandlePrinter {
  public:
    enum Pipe { kRead = 0, kQuery = 1, kStatus = 2, kWrite = 3, kPipeCount = 4 };

    explicit VeltoUSBPrinter(std::string name);
    ~VeltoUSBPrinter() override;

    int GetType() override { return kUSB; }
    bool CanQueryStatus() override { return true; }
    bool HasFlowControl() override { return true; }
    bool ShouldDrainBeforeQuery() override { return true; }
    bool Read(std::string& buffer, const char* terminator) override;
    bool SendQuery(const char* bytes, int length) override;
    int GetBufferSpace() override;
    bool ListChannels(PrinterStatus& status) override;
    bool OpenHandle(const std::string& name) override;
    bool CloseHandle() override;

  private:
    void ClosePipes();

    int m_port;
    HANDLE m_pipes[kPipeCount];
};

int GetUSBPortCount();
// Loads the USB library once per process and binds its open functions; a failed load is tried
// again at the next call. The library file is libVeltoEG1.so beside the program, or the
// file TESSALINE_USB_LIBRARY names.
bool LoadUSBLibrary(ErrStack* errs);
// True when the read and write pipes of the port open.
bool ProbeUSBPort(int port);
