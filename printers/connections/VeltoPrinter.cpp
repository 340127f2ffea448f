/*
 * Holds what the connections have in common: writing a job, pausing, cancelling, reporting
 * messages and caching the printer's status. Open keeps the printer lock until Close, and WriteAll
 * feeds the derived class's DoWrite in chunks. Attach lends the error stack and cancel check that
 * Error and IsCancelled use; for the length of a query, GetStatus puts its own stack in place and
 * adds its caller's cancel check. m_attachMutex guards these, m_queryMutex admits one querying
 * thread at a time, and m_statusMutex guards the cached record.
 */
#include "printers/connections/VeltoPrinter.h"

#include "core/base/ErrStack.h"
#include "printers/connections/PrinterResource.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

namespace {

struct TypeName {
    int code;
    const char* text;
};
constexpr TypeName kTypeNames[] = {{VeltoPrinter::kPort, "port"},
                                   {VeltoPrinter::kFile, "file"},
                                   {VeltoPrinter::kUSB, "USB"},
                                   {VeltoPrinter::kWindowsPrinter, "Windows printer"},
                                   {VeltoPrinter::kEthernet, "ethernet"}};

}  // namespace

VeltoPrinter::VeltoPrinter(std::string name) : m_name(std::move(name)), m_clock(SystemPrinterClock()) {}

VeltoPrinter::~VeltoPrinter() = default;

bool VeltoPrinter::BeginDocument(const char*, const char*) { return true; }
bool VeltoPrinter::EndDocument() { return true; }
int VeltoPrinter::GetType() { return kNoType; }
int VeltoPrinter::GetBufferSpace() { return 0; }
int VeltoPrinter::GetMaxWriteSize() { return 1024; }
bool VeltoPrinter::ShouldDrainBeforeQuery() { return false; }
bool VeltoPrinter::SendQuery(const char*, int) { return false; }

// kNoType has no entry in the table, so it gives null, and FilterCandidates then refuses.
const char* VeltoPrinter::GetTypeText() {
    const int type = GetType();
    for (const TypeName& entry : kTypeNames)
        if (entry.code == type) return entry.text;
    return nullptr;
}

// Compares the destination type without regard to case but the printer name exactly. For another
// kind of resource, or a connection without a type text, it returns false and leaves the list as
// it was.
bool VeltoPrinter::FilterCandidates(PluginResources::Candidates& candidates, const std::type_info& kind) {
    if (kind != typeid(PrinterResource)) return false;
    const char* type = GetTypeText();
    if (!type) return false;
    candidates.remove_if([&](const PluginResources::ResourcePtr& candidate) {
        const auto* printer = dynamic_cast<const PrinterResource*>(candidate.get());
        return !printer || strcasecmp(printer->GetDestinationType().c_str(), type) != 0 ||
               printer->GetPrinterName() != m_name;
    });
    return !candidates.empty();
}

int VeltoPrinter::Acquire() { return Acquire(typeid(PrinterResource)); }

const VeltoPrinter::LockPtr& VeltoPrinter::FindHeld() const { return FindHeld(typeid(PrinterResource)); }

void VeltoPrinter::Release() { Release(typeid(PrinterResource)); }

bool VeltoPrinter::Open(const LockPtr& lock) {
    if (!lock) return false;
    // Stored before DoOpen runs and dropped if that fails, so a connection that did not open keeps
    // no hold on the printer.
    m_printerLock = lock;
    if (DoOpen(lock)) return true;
    m_printerLock.reset();
    return false;
}

void VeltoPrinter::Close() {
    // The lock must outlast DoClose: the network printer still uses it there for a last status
    // query.
    DoClose();
    m_printerLock.reset();
}

void VeltoPrinter::Attach(ErrStack* errs, CancelCheck cancel) {
    std::lock_guard<std::mutex> guard(m_attachMutex);
    m_errStack = errs;
    m_cancel = std::move(cancel);
}

void VeltoPrinter::Detach(ErrStack* errs) {
    std::lock_guard<std::mutex> guard(m_attachMutex);
    if (m_errStack != errs) return;
    m_errStack = nullptr;
    m_cancel = nullptr;
}

bool VeltoPrinter::IsCancelled() {
    CancelCheck cancel, queryCancel;
    {
        // The checks are copied and then called without the mutex. One that waits would otherwise
        // block Error, Attach and Detach, and one that reports through Error would lock the mutex
        // twice.
        std::lock_guard<std::mutex> guard(m_attachMutex);
        cancel = m_cancel;
        queryCancel = m_queryCancel;
    }
    return (cancel && cancel()) || (queryCancel && queryCancel());
}

// Asks before each step and once more at the end, so a cancel during the last sleep still counts.
// With ms at 0 or below it doesn't sleep but still reports a cancel.
bool VeltoPrinter::Pause(int ms) {
    for (int left = ms; left > 0; left -= PrinterTimeouts::kCancelPollMs) {
        if (IsCancelled()) return false;
        Clock().Sleep(std::min(left, PrinterTimeouts::kCancelPollMs));
    }
    return !IsCancelled();
}

int64_t VeltoPrinter::WaitDeadline(int ms) {
    const int64_t deadline = Clock().NowMs() + ms;
    // At 10000 with ms 3000, a query deadline of 12000 gives 12000; with no query running (0) the
    // result is 13000.
    return m_queryDeadlineMs != 0 && m_queryDeadlineMs < deadline ? m_queryDeadlineMs : deadline;
}

bool VeltoPrinter::QueryTimedOut() { return m_queryDeadlineMs != 0 && Clock().NowMs() >= m_queryDeadlineMs; }

void VeltoPrinter::Error(const char* message, int code) {
    // Held during the push, so once Detach has returned no message is still on its way into the
    // stack and its owner may destroy it.
    std::lock_guard<std::mutex> guard(m_attachMutex);
    if (m_errStack) m_errStack->Push(code, message);
    else std::fprintf(stderr, "VeltoPrinter::Error(): m_pErrStack is NULL! -- \"%s\"\n", message);
}

int VeltoPrinter::WriteAll(const char* bytes, int length) {
    if (length <= 0) return 0;
    int total = 0;
    // The limit measures time without progress, not the whole write: each chunk that moves any
    // bytes starts it again.
    int64_t lastProgress = Clock().NowMs();
    auto timedOut = [&] {
        if (Clock().NowMs() - lastProgress <= m_timeouts.writeStallMs) return false;
        Error("Timed out writing to the printer", -1);
        return true;
    };
    while (total < length) {
        if (IsCancelled()) return -1;
        const int chunk = std::min(GetMaxWriteSize(), length - total);
        const int n = DoWrite(bytes + total, chunk);
        if (n < 0) return n;
        if (n > 0) {
            total += n;
            lastProgress = Clock().NowMs();
            continue;
        }
        // The printer took nothing: wait until it has room (or a moment, without flow control),
        // for as long as the time limit and the job allow.
        do {
            // Runs at least once, so a connection without flow control pauses one step and then
            // retries. With flow control a negative buffer space, meaning unreadable, counts as no
            // room and the wait goes on up to the time limit. A time-out is reported; a cancel is
            // not.
            if (timedOut() || !Pause(PrinterTimeouts::kCancelPollMs)) return -1;
        } while (HasFlowControl() && GetBufferSpace() < chunk);
    }
    return total;
}

int VeltoPrinter::GetStatus(PrinterStatus& out, bool cachedOnly, ErrStack* errs, CancelCheck cancel) {
    const int64_t now = Clock().Now();
    bool useCache;
    {
        std::shared_lock<std::shared_mutex> status(m_statusMutex);
        // A queryTime of 0 means no query is on record. After one at 1000, a call at 1059 uses the
        // cache and one at 1060 asks again.
        useCache = cachedOnly || (m_status.queryTime != 0 && now - m_status.queryTime < 60);
    }
    if (!useCache) {
        // A query already running (another thread's) leaves this caller the cached record.
        std::unique_lock<std::recursive_mutex> query(m_queryMutex, std::try_to_lock);
        // The mutex is recursive and lets its own thread in again, so FindHeld is what stops a
        // second query while this connection already holds the printer. With any answer but 2 from
        // Acquire, the cached record serves.
        if (query.owns_lock() && !FindHeld(typeid(PrinterResource)) && Acquire(typeid(PrinterResource)) == 2) {
            // The query's messages stay with the record it leaves, for whoever asks while the
            // record is current (nobody else uses the connection while its printer is held).
            ErrStack found;
            ErrStack* before = nullptr;
            {
                std::lock_guard<std::mutex> guard(m_attachMutex);
                m_queryCancel = std::move(cancel);
                before = m_errStack;
                m_errStack = &found;
            }
            QueryStatus(FindHeld(typeid(PrinterResource)));
            {
                std::lock_guard<std::mutex> guard(m_attachMutex);
                m_queryCancel = nullptr;
                // The local stack must be out of m_errStack before it goes out of scope. A stack
                // attached in the meantime is left in place.
                if (m_errStack == &found) m_errStack = before;
            }
            {
                std::unique_lock<std::shared_mutex> status(m_statusMutex);
                // Replaces the earlier messages, so a query without any clears them.
                m_queryErrors = found;
            }
            Release(typeid(PrinterResource));
        }
    }
    std::shared_lock<std::shared_mutex> status(m_statusMutex);
    out = m_status;
    // Done for cached answers too: each caller that gives errs receives the kept messages again.
    if (errs)
        for (int i = 0; i < m_queryErrors.GetCount(); ++i)
            errs->Push(m_queryErrors.GetEntry(i).GetCode(), m_queryErrors.GetEntry(i).GetText());
    return out.code;
}

int GetPrinterStatus(PrinterStatus& out, bool cachedOnly, const std::string& type, const std::string& name,
                     ErrStack* errs, VeltoPrinter::CancelCheck cancel) {
    VeltoPrinterPtr printer = GetPrinter(errs, type, name);
    // out stays untouched here; GetPrinter has errs to explain the failure.
    if (!printer) return PrinterStatus::kNotImplemented;
    return printer->GetStatus(out, cachedOnly, errs, std::move(cancel));
}
