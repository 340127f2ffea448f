#pragma once
// Processor faults (access violations, divisions by zero, ...) as one exception type, so that
// job threads can catch them like any other exception, write a crash report and end.

namespace Ostrel {

// What the fault handler saw: the signal, its code and address and the stack at the fault.
struct FaultRecord {
    static constexpr int kMaxFrames = 64;
    int signal = 0;
    int signalCode = 0;
    const void* address = nullptr;
    int frameCount = 0;
    void* frames[kMaxFrames] = {};
};

class SE_Exception {
  public:
    // The Win32 exception code (0xC0000005 for an access violation, ...) and the fault record,
    // copied; record may be null.
    SE_Exception(unsigned code, const FaultRecord* record);

    unsigned GetCode() const { return m_code; }
    // Null when the exception was made without a record.
    const FaultRecord* GetRecord() const { return m_hasRecord ? &m_record : nullptr; }

    // Writes a crash report (signal, address, stack; levels 2 and 3 add the memory map) into
    // the private folder "Tessaline" under the temporary folder, says so, shows the message and
    // ends the process with exit code -1. Returns only when the report file cannot be created.
    void WriteMiniDump(int level) const;

  private:
    unsigned m_code;
    bool m_hasRecord;
    FaultRecord m_record;
};

}  // namespace Ostrel
