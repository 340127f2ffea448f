#include "core/base/SETranslator.h"

#include <execinfo.h>
#include <signal.h>
#include <ucontext.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>

namespace {

constexpr unsigned kAccessViolation = 0xC0000005u;
constexpr unsigned kStackOverflow = 0xC00000FDu;

// Win32 exception codes of the faults, by signal and signal code (0: any code).
struct FaultCode {
    int signal;
    int signalCode;
    unsigned code;
};
constexpr FaultCode kFaultCodes[] = {
    {SIGFPE, FPE_INTDIV, 0xC0000094u}, {SIGFPE, FPE_INTOVF, 0xC0000095u}, {SIGFPE, FPE_FLTDIV, 0xC000008Eu},
    {SIGFPE, FPE_FLTOVF, 0xC0000091u}, {SIGFPE, FPE_FLTUND, 0xC0000093u}, {SIGFPE, FPE_FLTRES, 0xC000008Fu},
    {SIGFPE, FPE_FLTINV, 0xC0000090u}, {SIGFPE, 0, 0xC0000090u},          {SIGILL, ILL_PRVOPC, 0xC0000096u},
    {SIGILL, 0, 0xC000001Du},          {SIGBUS, BUS_ADRALN, 0x80000002u}, {SIGBUS, 0, kAccessViolation},
    {SIGSEGV, 0, kAccessViolation},
};
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

unsigned ExceptionCode(int signal, int signalCode) {
    for (const FaultCode& entry : kFaultCodes)
        if (entry.signal == signal && (entry.signalCode == 0 || entry.signalCode == signalCode)) return entry.code;
    return kAccessViolation;
}

// What _set_se_translator keeps per thread.
thread_local SETranslator::Translator t_translator = nullptr;

// A fault next to the stack pointer is a stack overflow: the handler runs on the alternate
// stack, but nothing can be thrown back onto the exhausted one.
bool IsStackOverflow(int signal, const siginfo_t* info, const void* context) {
#if defined(__x86_64__)
    if (signal != SIGSEGV || !context) return false;
    const auto sp = static_cast<std::uintptr_t>(static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RSP]);
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    constexpr std::uintptr_t kReach = 64 * 1024;
    return address < sp + kReach && address + kReach > sp;
#else
    (void)signal, (void)info, (void)context;
    return false;
#endif
}

void FaultHandler(int signal, siginfo_t* info, void* context) {
    Ostrel::FaultRecord record;
    record.signal = signal;
    record.signalCode = info ? info->si_code : 0;
    record.address = info ? info->si_addr : nullptr;
    record.frameCount = backtrace(record.frames, Ostrel::FaultRecord::kMaxFrames);
    const bool overflow = info && IsStackOverflow(signal, info, context);
    const unsigned code = overflow ? kStackOverflow : ExceptionCode(signal, record.signalCode);
    if (t_translator && !overflow) t_translator(code, &record);
    // Nobody on this thread can catch the fault.
    Ostrel::SE_Exception(code, &record).WriteMiniDump(3);
    // Not even a report could be written: end as the fault would have without us.
    ::signal(signal, SIG_DFL);
    raise(signal);
}

std::terminate_handler g_previousTerminate = nullptr;

// An SE_Exception that no catcher took still leaves its report behind.
[[noreturn]] void TerminateHandler() {
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const Ostrel::SE_Exception& fault) {
            fault.WriteMiniDump(3);
        } catch (...) {}
    }
    if (g_previousTerminate) g_previousTerminate();
    std::abort();
}

void InstallFaultHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        // backtrace() loads libgcc on first use; that must not happen inside the handler.
        void* frame[1];
        backtrace(frame, 1);
        struct sigaction action = {};
        action.sa_sigaction = FaultHandler;
        // NODEFER: a throw leaves the handler without returning, so the signal must not stay
        // blocked for the next fault on the thread.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        for (int signal : kFaultSignals) sigaction(signal, &action, nullptr);
        g_previousTerminate = std::set_terminate(TerminateHandler);
    });
}

}  // namespace

SETranslator::SETranslator() : m_previous(t_translator) {
    InstallFaultHandlers();
    t_translator = &SETranslator::Translate;
    // An alternate stack, so that a stack overflow still gets its report.
    stack_t current = {};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        constexpr std::size_t kSize = 64 * 1024;
        m_altStack = std::malloc(kSize);
        stack_t alternate = {};
        alternate.ss_sp = m_altStack;
        alternate.ss_size = kSize;
        if (!m_altStack || sigaltstack(&alternate, nullptr) != 0) {
            std::free(m_altStack);
            m_altStack = nullptr;
        }
    }
}

SETranslator::~SETranslator() {
    t_translator = m_previous;
    if (m_altStack) {
        stack_t disable = {};
        disable.ss_flags = SS_DISABLE;
        sigaltstack(&disable, nullptr);
        std::free(m_altStack);
    }
}

void SETranslator::Translate(unsigned code, const Ostrel::FaultRecord* record) {
    throw Ostrel::SE_Exception(code, record);
}
