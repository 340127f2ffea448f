/*
 * Keeps one print state for the whole process and runs at most one status thread on it, joining
 * the previous thread before a new one starts. It also turns system error codes into text.
 */
#include "printing/PrintState.h"

#include "platform/win32/win32_errors.h"
#include "printing/PluginPrint.h"
#include "printing/PrintOptionSheet.h"

PrintState::~PrintState() { StopStatusThread(); }

void PrintState::StartStatusThread(std::vector<std::string>* names) {
    JoinStatusThread();
    statusThread = std::thread([names] { PluginPrint::StatusThreadProc(names); });
}

void PrintState::JoinStatusThread() {
    if (statusThread.joinable()) statusThread.join();
}

void PrintState::StopStatusThread() {
    // The flag goes up before the join and down after it, so the next thread does not start with
    // the stop request still set.
    stopStatus = true;
    JoinStatusThread();
    stopStatus = false;
}

PrintState& GetPrintState() {
    static PrintState state;
    return state;
}

std::string SystemErrorText(DWORD code) {
    char text[512] = "";
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                       nullptr) == 0)
        std::snprintf(text, sizeof text, "error %lu", static_cast<unsigned long>(code));
    return text;
}
