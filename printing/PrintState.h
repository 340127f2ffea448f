#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32_types.h"

class PrintOptionSheet;

// What the print plug-ins share across the process: the configured printers, the one status
// thread, whether an option sheet is open, the last ripped file and the installed option sheet.
struct PrintState {
    ~PrintState();
    // Starts the status thread on the list (taking it over).
    void StartStatusThread(std::vector<std::string>* names);
    // Waits for the status thread to end its queries.
    void JoinStatusThread();
    // Ends the status thread: the query it runs stops at its next wait, the rest are not asked.
    void StopStatusThread();

    std::mutex mutex;  // guards printers, lastRipped and sheet
    std::vector<std::string> printers;
    std::atomic<bool> initialised{false};
    std::atomic<int> instances{0};  // print plug-ins alive
    std::atomic<bool> dialogOpen{false};
    bool lastRippedRead = false;
    std::string lastRipped;
    std::shared_ptr<PrintOptionSheet> sheet;
    std::thread statusThread;
    std::atomic<bool> stopStatus{false};
};

PrintState& GetPrintState();

// The system's text for an error code.
std::string SystemErrorText(DWORD code);
