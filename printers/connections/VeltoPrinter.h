#pragma once
#include "core/base/ErrStack.h"
#include "jobs/PluginResources.h"
#include "printers/connections/PrinterClock.h"
#include "printers/connections/PrinterStatus.h"
#include "printers/connections/PrinterTimeouts.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>

class ErrStack;

// A connection to one printer or print destination: it writes a job's command stream, reads the
// printer's answers and asks the printer for its status. Connections live in the printer
// registry (GetPrinter) for the life of the process and are shared by jobs, dialogs and threads.
// To ask the printer by itself, a connection takes the printer's resource without waiting, so a
// status query never talks to a printer while a job owns it.
class VeltoPrinter : public PluginResources::User {
  public:
    using LockPtr = PluginResources::LockPtr;
    using CancelCheck = std::function<bool()>;
    enum Type { kNoType = 0, kPort = 1, kFile = 2, kUSB = 3, kWindowsPrinter = 4, kEthernet = 5 };

    explicit VeltoPrinter(std::string name);
    ~VeltoPrinter() override;

    // Keeps only this connection's own printer among the printer resources.
    bool FilterCandidates(PluginResources::Candidates& candidates, const std::type_info& kind) override;

    // The resource calls with the printer resource as the kind.
    using PluginResources::User::Acquire;
    using PluginResources::User::FindHeld;
    using PluginResources::User::Release;
    int Acquire();
    const LockPtr& FindHeld() const;
    void Release();

    // Appends what the printer sends until the buffer holds the terminator (or, without one,
    // until the printer stops); true when any byte came.
    virtual bool Read(std::string& buffer, const char* terminator) = 0;
    // Frame one document (one tile of a job).
    virtual bool BeginDocument(const char* document, const char* tile);
    virtual bool EndDocument();
    virtual void Close();
    virtual bool IsOpen() = 0;
    virtual int GetType();
    virtual bool CanQueryStatus() = 0;
    virtual bool HasFlowControl() = 0;
    // Free buffer space of the printer in bytes; negative when it cannot be read.
    virtual int GetBufferSpace();
    virtual int GetMaxWriteSize();
    virtual bool DoOpen(const LockPtr& lock) = 0;
    virtual bool ShouldDrainBeforeQuery();
    virtual bool SendQuery(const char* bytes, int length);
    virtual bool ListChannels(PrinterStatus& status) = 0;
    // Bytes taken (0: none could be taken) or negative on failure.
    virtual int DoWrite(const char* bytes, int length) = 0;
    virtual void DoClose() = 0;

    // Opens with the printer lock of the job (or of a status query); an empty lock refuses.
    bool Open(const LockPtr& lock);
    // Writes every byte; the count written, or -1 when a write fails, the job is cancelled or
    // the printer takes nothing for longer than the write time limit.
    int WriteAll(const char* bytes, int length);
    // The status code, filling out: from the cache when cachedOnly, when the last query is under
    // 60 s old or when the printer is busy (a job or another query holds it), else asked anew.
    // A query it runs ends early when cancel says so. The messages of the query that left the
    // record (kept with it) are pushed onto errs when given.
    int GetStatus(PrinterStatus& out, bool cachedOnly, ErrStack* errs, CancelCheck cancel = {});
    // Asks the printer for its status under the given printer lock and updates the cache.
    void QueryStatus(const LockPtr& lock);
    // Reports a message to the attached error stack (code -1: no system error code).
    void Error(const char* message, int code);

    // The error stack and cancel check of whoever uses the connection now (a printer model for
    // its job). Detach forgets them, and only them: another user's attachment stays. Without
    // one, messages go to the standard error stream.
    void Attach(ErrStack* errs, CancelCheck cancel = {});
    void Detach(ErrStack* errs);

    const std::string& GetName() const { return m_name; }
    void SetClock(PrinterClockPtr clock) { m_clock = std::move(clock); }
    // The connection's time limits; set before the connection is used.
    PrinterTimeouts& Timeouts() { return m_timeouts; }

  protected:
    // The destination type text of GetType, or null for type 0.
    const char* GetTypeText();
    // Whether the job (or the caller of a running status query) has asked to stop.
    bool IsCancelled();
    PrinterClock& Clock() { return *m_clock; }
    // Sleeps ms in steps that ask for a cancel; false when cancelled.
    bool Pause(int ms);
    // The latest moment a wait may last until, ms from now: never past a running query's own
    // deadline.
    int64_t WaitDeadline(int ms);
    // True once a running status query has used up its time.
    bool QueryTimedOut();

    std::string m_name;
    int m_queryState = 0;
    LockPtr m_printerLock;
    bool m_inQuery = false;
    // Set while a query reads away output nobody asked for: finding none is no failure.
    bool m_draining = false;
    PrinterTimeouts m_timeouts;

  private:
    // The query itself, on a local copy of the cache that is stored at every exit.
    void RunQuery(const LockPtr& lock, PrinterStatus& cache);

    std::mutex m_attachMutex;
    ErrStack* m_errStack = nullptr;
    CancelCheck m_cancel;
    // The cancel of whoever runs the current status query (the status thread, a dialog).
    CancelCheck m_queryCancel;
    // When the running status query must end (the clock's NowMs); 0 while none runs.
    int64_t m_queryDeadlineMs = 0;
    // Serialises queries and the connection's own resource holding; a cached read never waits
    // for it.
    std::recursive_mutex m_queryMutex;
    // Guards m_status and m_queryErrors; held only to copy them in or out.
    std::shared_mutex m_statusMutex;
    PrinterStatus m_status;
    // The messages of the status query (of GetStatus) that left the record.
    ErrStack m_queryErrors;
    PrinterClockPtr m_clock;
};

using VeltoPrinterPtr = boost::shared_ptr<VeltoPrinter>;

// The shared connection for a destination type and printer name, made on first demand; empty,
// with "Bad destination type" pushed onto errs, for an unknown type. Types and names are
// compared byte by byte: "usb" and "USB" are two connections.
VeltoPrinterPtr GetPrinter(ErrStack* errs, const std::string& type, const std::string& name);
// Makes printer the shared connection for the type and name from now on, in place of the one
// GetPrinter makes (an empty printer forgets the entry): connections of other kinds, such as a
// test's own, join the registry this way.
void RegisterPrinter(const std::string& type, const std::string& name, VeltoPrinterPtr printer);
// GetPrinter, then GetStatus; 2 (not implemented) when no connection can be made.
int GetPrinterStatus(PrinterStatus& out, bool cachedOnly, const std::string& type, const std::string& name,
                     ErrStack* errs, VeltoPrinter::CancelCheck cancel = {});
