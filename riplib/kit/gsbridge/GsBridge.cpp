#include "riplib/kit/gsbridge/GsBridge.h"

#include <ghostscript/ierrors.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <optional>

#include "riplib/kit/gsbridge/GsCommentScanner.h"
#include "riplib/kit/gsbridge/GsFeed.h"
#include "riplib/kit/gsbridge/GsJobFolder.h"
#include "riplib/kit/gsbridge/GsLauncher.h"
#include "riplib/kit/gsbridge/GsOutputRouter.h"
#include "riplib/kit/gsbridge/GsPhase.h"
#include "riplib/kit/gsbridge/GsProcess.h"
#include "riplib/kit/gsbridge/GsPrologue.h"
#include "riplib/kit/gsbridge/GsRequest.h"
#include "riplib/kit/gsbridge/GsVerbs.h"

namespace gsbridge {

namespace {

// A code no Ghostscript call returns: the interpreter process was lost.
constexpr int kProcessLost = kCommandLost;

}  // namespace

class GsBridge::Impl {
  public:
    explicit Impl(GsHooks hooks)
        : m_hooks(std::move(hooks)),
          m_launcher({Command(), [this] { m_router.Flush(); }, [this](std::string_view text) { Out(text); },
                      [this](std::string_view text) { Err(text); }, [this] { return Poll(); }}),
          m_router([this](std::string_view text) { Out(text); }, [this](std::string_view line) { OnRequest(line); }),
          m_verbs(m_hooks, [this](std::string_view text) { Err(text); }, {&m_options, &m_process, &m_pending}) {}

    ~Impl() { Shutdown(); }

    GsResult Start(const GsStartOptions& options);
    GsResult Feed(const char* data, size_t length);
    GsResult EndJob();
    void Shutdown();
    void Serve();

    bool running() const { return m_phase != GsPhase::Stopped && !Panicked(); }
    bool flushed() const { return GsJobFlushed(m_phase); }
    bool panicked() const { return Panicked(); }
    bool pastTimeLimit() const {
        const auto deadline = Deadline();
        return deadline && std::chrono::steady_clock::now() >= *deadline;
    }
    const kitapi::PageState& pageState() const { return m_verbs.pageState(); }
    bool pagePending() const { return m_inHost != InHost::None && !m_pending.empty(); }

  private:
    // Why a wait for the interpreter was given up.
    enum class StopReason { None, Interrupt, Timeout, DiskBudget, PageFailed };

    // Which of the host's calls the bridge is inside: a page's rendering (the
    // pageDone hook), and within it Serve.
    enum class InHost { None, Rendering, Serving };

    // Every change of the phase: a change the table does not have is refused.
    void Move(GsPhase to) { GsPhaseMove(m_phase, to); }
    bool Panicked() const { return m_phase == GsPhase::Panicked || m_phase == GsPhase::Ended; }

    int Call(GsFrameType type, std::string_view payload = {});
    GsProcess::Events Events();
    StopReason StopDue();
    bool StopWaiting();
    GsResult Launch();
    GsResult LostProcess();
    std::string TimeoutReport() const;
    std::string DiskReport() const;
    // The earlier of the job's own time limit and the host's; none when neither is set.
    std::optional<std::chrono::steady_clock::time_point> Deadline() const;
    bool HostLimitFirst() const;
    size_t DiskBytes() const;
    bool OverDiskBudget() const { return m_options.diskBudget > 0 && DiskBytes() > m_options.diskBudget; }
    void RemovePageFiles();
    void ClearJobFiles();
    bool Idle();
    bool RenderPending();
    bool NextPiece(int code, GsFrame& next);
    void DropPending();
    void ClosePage(const kitapi::PageDone& page);
    void PlaceDocument();

    // Text that comes while a page renders reaches the host after the page.
    void Out(std::string_view text) {
        if (m_inHost == InHost::Serving) m_heldText.push_back({false, std::string(text)});
        else if (m_hooks.out) m_hooks.out(text);
    }
    void Err(std::string_view text) {
        if (m_inHost == InHost::Serving) m_heldText.push_back({true, std::string(text)});
        else if (m_hooks.err) m_hooks.err(text);
    }
    void ReleaseHeldText() {
        std::vector<std::pair<bool, std::string>> held = std::move(m_heldText);
        m_heldText.clear();
        for (const auto& [error, text] : held) error ? Err(text) : Out(text);
    }
    int Poll() { return m_hooks.poll ? m_hooks.poll() : 0; }

    GsCommand Command();
    GsResult BeginJob(bool wrapped);
    GsResult JobError();
    GsResult JobQuit();
    GsResult Interpret(const char* data, size_t length);
    GsResult FeedPieces();
    GsResult AfterCall(int code);
    GsResult Flush(std::string report) { return Fail(std::move(report), GsRunOpen(m_phase)); }
    GsResult Fail(std::string report, bool runOpen);
    // Ends the open run (the caller knows there is one).
    void EndRun();
    void Interrupt();

    void OnRequest(std::string_view line);

    GsHooks m_hooks;
    GsStartOptions m_options;
    GsPhase m_phase = GsPhase::Stopped;
    std::unique_ptr<GsJobFolder> m_folder;  // the private folder, where the bridge made or took it
    bool m_ownFolder = false;               // the bridge makes the folder (in tempBase)
    GsProcess m_process;
    GsLauncher m_launcher;
    GsProcess::Outcome m_lost = GsProcess::Outcome::Done;  // how the last call lost the process
    StopReason m_stopReason = StopReason::None;
    // The host's time limit for every job of the load (GsStartOptions::timeLimit), counted
    // from the job's start: the job cannot lift it, only set a shorter one of its own.
    std::optional<std::chrono::steady_clock::time_point> m_hostDeadline;
    std::string m_token;
    GsOutputRouter m_router;
    GsCommentScanner m_comments;
    GsFeed m_feed{GsBridge::kSubChunk};
    // Pages announced and answered, rendered once the interpreter has the answer
    // and goes on with the next page; their files are open.
    std::deque<kitapi::PageDone> m_pending;
    GsVerbs m_verbs;
    std::optional<std::string> m_probe;  // set: standard output is a query's answer
    std::string m_reply;                 // the answer the waiting stub reads from standard input
    std::string m_pageFailure;           // the report of the page whose failure ended the job
    bool m_ahead = false;                // the host's set-up ahead of the pages has run
    InHost m_inHost = InHost::None;
    // Requests that came while a page rendered and wait for the host, in order.
    std::vector<std::string> m_deferred;
    std::vector<std::pair<bool, std::string>> m_heldText;  // (error, text) while serving
};

// ---- The interpreter process ----------------------------------------------------------

GsProcess::Events GsBridge::Impl::Events() {
    GsProcess::Events events;
    events.out = [this](std::string_view text) {
        if (m_probe) m_probe->append(text);
        else m_router.Write(text);
    };
    events.err = [this](std::string_view text) { Out(text); };
    // The waiting stub reads its reply; anyone who reads without a request gets end of file.
    events.stdinWanted = [this](size_t max) {
        std::string data = m_reply.substr(0, max);
        m_reply.erase(0, data.size());
        return data;
    };
    events.holdStdin = [this] { return !m_deferred.empty(); };
    events.chain = [this](int code, GsFrame& next) { return NextPiece(code, next); };
    events.stop = [this] { return StopWaiting(); };
    events.idle = [this] { return Idle(); };
    return events;
}

// Why the job is to stop now (None: it goes on), asked while the interpreter
// works and between its pieces of input: the job's time limit, its disk budget
// and the host's poll. The time limit comes first: a page that the kit stopped
// rendering for it has left the kit's interrupt pending, and the job ends with
// the timeout.
GsBridge::Impl::StopReason GsBridge::Impl::StopDue() {
    if (pastTimeLimit()) return StopReason::Timeout;
    if (OverDiskBudget()) return StopReason::DiskBudget;
    if (Poll() != 0) return StopReason::Interrupt;
    return StopReason::None;
}

bool GsBridge::Impl::StopWaiting() {
    const StopReason due = StopDue();
    if (due == StopReason::None) return false;
    m_stopReason = due;
    return true;
}

// One command of the interpreter process: Ghostscript's code, or kProcessLost
// when the process was stopped, died or broke the channel (m_lost says which).
int GsBridge::Impl::Call(GsFrameType type, std::string_view payload) {
    if (!m_process.running()) {
        m_lost = GsProcess::Outcome::Died;
        return kProcessLost;
    }
    int code = 0;
    m_lost = m_process.Call(type, payload, Events(), code);
    if (m_lost != GsProcess::Outcome::Done) {
        m_deferred.clear();
        // The job fails: what it announced last is not rendered.
        DropPending();
        return kProcessLost;
    }
    // A job quicker than the checks while it runs is caught when its call ends.
    if (OverDiskBudget()) {
        DropPending();
        m_process.Kill();
        m_lost = GsProcess::Outcome::Stopped;
        m_stopReason = StopReason::DiskBudget;
        return kProcessLost;
    }
    // A page announced just before the call ended is rendered before it returns.
    if (RenderPending()) {
        m_process.Kill();
        m_lost = GsProcess::Outcome::Stopped;
        return kProcessLost;
    }
    return code;
}

// The job ends flushed with what happened to its interpreter; the next job gets a
// new one.
GsResult GsBridge::Impl::LostProcess() {
    m_router.Flush();
    m_router.TakeErrorReport();
    // The run went with the process; the job's end makes the next job's interpreter a new one.
    std::string report;
    switch (m_lost) {
    case GsProcess::Outcome::Stopped:
        if (m_stopReason == StopReason::Timeout) {
            report = TimeoutReport();
        } else if (m_stopReason == StopReason::DiskBudget) {
            report = DiskReport();
        } else if (m_stopReason == StopReason::PageFailed) {
            report = std::move(m_pageFailure);
        } else {
            report = "Unrecoverable error: interrupt\n";
        }
        break;
    case GsProcess::Outcome::Broken:
        report = "Unrecoverable error: the interpreter was ended: " + m_process.reason() + "\n";
        break;
    default:
        report = m_process.endSignal() == SIGXFSZ
                     ? DiskReport()
                     : "Unrecoverable error: the interpreter ended unexpectedly (" + m_process.reason() + ")\n";
        break;
    }
    m_stopReason = StopReason::None;
    if (GsJobFlushed(m_phase)) {
        Err(report);
        return GsResult::Flushed;
    }
    return Fail(std::move(report), false);
}

std::optional<std::chrono::steady_clock::time_point> GsBridge::Impl::Deadline() const {
    const std::optional<std::chrono::steady_clock::time_point>& own = m_verbs.jobDeadline();
    if (!m_hostDeadline) return own;
    if (!own) return m_hostDeadline;
    return std::min(*own, *m_hostDeadline);
}

bool GsBridge::Impl::HostLimitFirst() const { return m_hostDeadline && Deadline() == m_hostDeadline; }

std::string GsBridge::Impl::TimeoutReport() const {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", HostLimitFirst() ? m_options.timeLimit : m_verbs.jobTimeLimit());
    return std::string("Unrecoverable error: timeout: the job ran past its time limit of ") + limit + " s\n";
}

// What the job keeps on disk: its folder, and the copies of its original PDF
// files, which have no name there.
size_t GsBridge::Impl::DiskBytes() const { return FolderBytes(m_options.tempFolder) + m_verbs.CopyBytes(); }

std::string GsBridge::Impl::DiskReport() const {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%.1f", double(m_options.diskBudget) / (1024.0 * 1024.0));
    return std::string("Unrecoverable error: the job wrote more to disk than its limit of ") + limit + " MiB\n";
}

// A new interpreter starts with nothing of the last one's files. The original
// PDF files the job may still place are held open, copies and all.
void GsBridge::Impl::ClearJobFiles() {
    ClearFolder(m_options.tempFolder, {});
    m_verbs.ForgetPages();
}

// The writer's finished document goes where the host asked for it.
void GsBridge::Impl::PlaceDocument() {
    const std::string document = DocumentFile(m_options);
    struct stat info;
    if (m_options.kind == GsKind::Render || m_options.outputFile.empty() || ::lstat(document.c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode))
        return;
    std::string error;
    if (!MoveFile(document, m_options.outputFile, error))
        Err("The document could not be written to " + m_options.outputFile + ": " + error + "\n");
}

// The host's work while the interpreter runs: the pages it announced, and
// before the first of a load the host's set-up for them.
bool GsBridge::Impl::Idle() {
    // The interpreter goes on only once it has read all of its answer, which it
    // may take in pieces.
    if (!m_reply.empty()) return false;
    if (!m_pending.empty()) {
        if (RenderPending()) return true;
    } else if (m_phase == GsPhase::Feeding && !m_ahead) {
        m_ahead = true;
        if (m_hooks.ahead) m_hooks.ahead();
    }
    // A request left while the pages before it rendered is answered now that
    // they are out, in the order the requests came.
    if (!m_deferred.empty() && m_reply.empty()) {
        std::vector<std::string> deferred = std::move(m_deferred);
        m_deferred.clear();
        for (const std::string& line : deferred) OnRequest(line);
    }
    return false;
}

// The pages announced so far, in order, while the interpreter goes on with the
// next (the host polls as it renders). true: a page failed, which ends the job
// as its error: the interpreter is stopped and nothing after the page renders.
bool GsBridge::Impl::RenderPending() {
    while (!m_pending.empty()) {
        kitapi::PageDone page = std::move(m_pending.front());
        m_pending.pop_front();
        m_inHost = InHost::Rendering;
        std::string error = m_hooks.pageDone ? m_hooks.pageDone(page) : std::string();
        m_inHost = InHost::None;
        ReleaseHeldText();
        ClosePage(page);
        if (error.empty()) continue;
        DropPending();
        // The host's abort and the job's time limit say so themselves.
        m_stopReason = error == "interrupt" ? StopReason::Interrupt
                       : error == "timeout" ? StopReason::Timeout
                                            : StopReason::PageFailed;
        m_pageFailure =
            "Unrecoverable error: " + error + ": page " + std::to_string(page.pageNumber) + " could not be rendered\n";
        return true;
    }
    return false;
}

// A page's file goes once the page is out: the kit reads it once, and the
// folder, which the job's disk budget bounds, holds only the pages still to
// render. A name the job has put another file under keeps it.
void GsBridge::Impl::ClosePage(const kitapi::PageDone& page) {
    struct stat held, named;
    if (::fstat(page.pdfFile, &held) == 0 && ::lstat(page.pdfPath.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        ::unlink(page.pdfPath.c_str());
    ::close(page.pdfFile);
}

void GsBridge::Impl::DropPending() {
    for (const kitapi::PageDone& page : m_pending) ::close(page.pdfFile);
    m_pending.clear();
}

void GsBridge::Impl::RemovePageFiles() {
    if (m_options.kind != GsKind::Render) return;
    for (int page = 1; page <= m_verbs.lastPage() + 1; ++page)
        std::remove(PageFile(m_options.tempFolder, page).c_str());
    m_verbs.ForgetPages();
}

// ---- Lifecycle -----------------------------------------------------------------------

// The interpreter's commands for its preparation (GsPreparation).
GsCommand GsBridge::Impl::Command() {
    return [this](GsFrameType type, std::string_view payload, std::string* out) {
        if (out != nullptr) m_probe = std::string();
        const int code = Call(type, payload);
        if (out != nullptr) *out = std::move(*m_probe);
        m_probe.reset();
        return code;
    };
}

GsResult GsBridge::Impl::Start(const GsStartOptions& options) {
    if (m_phase != GsPhase::Stopped) return GsResult::Failed;
    m_options = options;
    m_ownFolder = options.tempFolder.empty();
    if (options.startCommand.empty() || options.interpreter.empty()) return GsResult::Failed;
    // A render load's folder may come with its interpreter; a writer's arguments name it.
    if (m_options.tempFolder.empty() && options.kind != GsKind::Render && !m_launcher.MakeFolder(m_options, m_folder))
        return GsResult::Failed;
    Move(GsPhase::Ready);
    GsResult result = Launch();
    if (result == GsResult::Failed) Move(GsPhase::Stopped);
    return result;
}

// A new interpreter process with a new token (GsLauncher), through its start-up
// files.
GsResult GsBridge::Impl::Launch() {
    Move(GsPhase::Ready);
    m_launcher.StartUpSpawner(m_options);
    m_token = NewLoadToken();
    if (m_token.empty()) return GsResult::Failed;
    if (!m_launcher.Launch(m_options, m_ownFolder, m_process, m_folder)) return GsResult::Failed;
    const std::string start = LoadStart(m_token, m_options.startCommand, m_options.roots);
    if (start.empty()) {
        m_launcher.Failed(m_options, m_process, kProcessLost);
        return GsResult::Failed;
    }
    GsResult result = BeginJob(false);
    if (result == GsResult::Ok) result = Interpret(start.data(), start.size());
    GsResult ended = EndJob();
    if (result == GsResult::Ok) result = ended;
    // A save keeps the load's page device, the page writer with the kit's
    // procedures set by the init file, under everything a job can restore to:
    // after grestoreall its pages are still written and announced.
    if (result == GsResult::Ok && m_options.kind == GsKind::Render)
        result = AfterCall(Call(GsFrameType::RunString, "save pop"));
    return result;
}

void GsBridge::Impl::Shutdown() {
    if (m_phase == GsPhase::Stopped || m_phase == GsPhase::Ended) return;
    if (m_process.running()) {
        if (GsRunOpen(m_phase)) EndRun();
        // A writer's document is finished by Ghostscript's own end. A render load has
        // taken every page as it was finished; all its end would write is the page
        // after the last, which nobody reads, so the process is ended at once (the
        // load's folder goes with whatever it left).
        if (m_options.kind != GsKind::Render) {
            Call(GsFrameType::Quit);
            m_router.Flush();
        }
        m_process.Kill();
    }
    m_launcher.StartUpSpawner(m_options);
    DropPending();
    // The load's original PDF files, and the copies made of them, go with it.
    m_verbs.CloseOriginals();
    PlaceDocument();
    // The page files were the kit's to render during the load; the temporary
    // folder keeps nothing of them.
    RemovePageFiles();
    m_folder.reset();
    Move(Panicked() ? GsPhase::Ended : GsPhase::Stopped);
}

// ---- Jobs ------------------------------------------------------------------------------

// A job runs inside the init file's job procedure (wrapped), which reads the
// job's input from the current file and checks its end by value, out of the
// job's reach; the start-up files run as they are.
GsResult GsBridge::Impl::BeginJob(bool wrapped) {
    if (m_options.timeLimit > 0)
        m_hostDeadline =
            std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                   std::chrono::duration<double>(m_options.timeLimit));
    int code = Call(GsFrameType::RunBegin);
    if (code < 0 && code != gs_error_NeedInput) return AfterCall(code);
    Move(wrapped ? GsPhase::Job : GsPhase::StartingUp);
    m_verbs.BeginRun();
    if (!wrapped) return GsResult::Ok;
    static const char kJob[] = "qbxjob\n";
    return Interpret(kJob, sizeof kJob - 1);
}

GsResult GsBridge::Impl::Interpret(const char* data, size_t length) {
    const GsResult result = AfterCall(Call(GsFrameType::RunContinue, std::string_view(data, length)));
    if (result == GsResult::Ok && m_verbs.jobFailed()) return JobError();
    return result;
}

// The job procedure caught an error of the job: the job is flushed, and the
// procedure reads the rest of the input to its end, so nothing of it is run.
GsResult GsBridge::Impl::JobError() {
    std::string report = m_verbs.TakeJobError();
    if (GsJobFlushed(m_phase)) return GsResult::Flushed;
    return Flush(std::move(report));
}

// The job ran quit: that ends the job, not the load. Its pages so far stand;
// the next job gets a new interpreter (a writer's document is finished).
GsResult GsBridge::Impl::JobQuit() {
    Move(GsPhase::Quit);
    m_router.ReleaseErrorReport();
    Out("The job ended the interpreter with quit; the rest of its input is not interpreted.\n");
    if (m_options.kind != GsKind::Render) {
        Call(GsFrameType::Quit);
        m_router.Flush();
    }
    m_process.Kill();
    return GsResult::Ok;
}

GsResult GsBridge::Impl::AfterCall(int code) {
    if (code == kProcessLost) return LostProcess();
    m_router.Flush();
    if (code >= 0 || code == gs_error_NeedInput) {
        m_router.ReleaseErrorReport();
        return GsResult::Ok;
    }
    if (code == gs_error_Quit && GsInJob(m_phase)) return JobQuit();
    std::string report = m_router.TakeErrorReport();
    if (code <= gs_error_Fatal) {
        // Fatal, or the start-up files ran quit: the instance cannot take another job.
        Move(GsPhase::Panicked);
        if (report.empty())
            report = code == gs_error_Quit ? "The interpreter ended while it started.\n" : "Fatal interpreter error.\n";
        if (m_hooks.panic) m_hooks.panic(report);
        return GsResult::Panicked;
    }
    return Flush(std::move(report));
}

// The job fails with the report; an open run is ended at once: Ghostscript takes
// the next job only after that. A job refused because the document was ended
// stays refused.
GsResult GsBridge::Impl::Fail(std::string report, bool runOpen) {
    if (report.empty()) report = "Unrecoverable error in the job.\n";
    // A job flushed already stays so, and a panic outlasts any failure after it.
    if (!GsJobFlushed(m_phase) && !Panicked()) Move(m_phase == GsPhase::Finished ? GsPhase::Refused : GsPhase::Flushed);
    Err(report);
    if (m_hooks.status) m_hooks.status(5);
    if (runOpen) EndRun();
    return GsResult::Flushed;
}

void GsBridge::Impl::EndRun() {
    if (GsRunOpen(m_phase)) Move(GsInJob(m_phase) ? GsPhase::JobClosing : GsPhase::Closing);
    int code = Call(GsFrameType::RunEnd);
    if (code == kProcessLost) {
        LostProcess();
        return;
    }
    m_router.Flush();
    if (GsJobFlushed(m_phase)) {
        m_router.TakeErrorReport();  // the rest of a flushed job says nothing new
        m_verbs.TakeJobError();
        if (code <= gs_error_Fatal && m_options.kind != GsKind::Render) {
            // The interpreter ended with the failed job. A render load gives the next job a
            // new one, as after any failed job; a writer's one document cannot go on, and the
            // kit is told so (a load that stops without a word would seem to rip nothing).
            Move(GsPhase::Panicked);
            if (m_hooks.panic) m_hooks.panic("The interpreter ended with the failed job.\n");
        }
        return;
    }
    AfterCall(code);
    if (m_verbs.jobFailed()) JobError();
}

// A stopped job: the rest of its input is not interpreted. The interrupt error is
// reported like any error of the job.
void GsBridge::Impl::Interrupt() { Flush("Unrecoverable error: interrupt\n"); }

GsResult GsBridge::Impl::Feed(const char* data, size_t length) {
    switch (m_phase) {
    case GsPhase::Panicked:
    case GsPhase::Ended: return GsResult::Panicked;
    case GsPhase::Stopped: return GsResult::NotRunning;
    case GsPhase::Flushed:
    case GsPhase::Refused: return GsResult::Flushed;
    case GsPhase::Quit: return GsResult::Ok;
    case GsPhase::Finished:
        // The one document of the load was finished: nothing of this job can be written.
        return Flush("Unrecoverable error: the document was ended by an earlier job's quit\n");
    case GsPhase::Stale: {
        // The last job failed, ended its interpreter or may have changed it: this
        // one gets a new one.
        if (m_process.running()) Call(GsFrameType::Quit);
        m_process.Kill();
        ClearJobFiles();
        GsResult launched = Launch();
        if (launched == GsResult::Failed) {
            Move(GsPhase::Panicked);
            if (m_hooks.panic) m_hooks.panic("The interpreter could not be started again.\n");
            return GsResult::Panicked;
        }
        if (launched != GsResult::Ok) return launched;
        break;
    }
    default: break;
    }
    if (!GsRunOpen(m_phase)) {
        GsResult begun = BeginJob(true);
        if (begun != GsResult::Ok) return begun;
    }
    m_feed.Begin(data, length, m_comments.Scan(std::string_view(data, length)));
    const GsResult result = FeedPieces();
    m_feed.Clear();
    return result;
}

// The poll hook runs between pieces of at most kSubChunk bytes, at every
// side-channel request and while the interpreter works on a piece; a job that
// does not stop is ended with its process. While a page renders the next
// piece may follow at once (NextPiece).
GsResult GsBridge::Impl::FeedPieces() {
    while (!m_feed.done()) {
        const std::string_view piece = m_feed.Piece();
        Move(GsPhase::Feeding);
        GsResult result = Interpret(piece.data(), piece.size());
        if (m_phase == GsPhase::Feeding) Move(GsPhase::Job);
        if (result != GsResult::Ok || m_phase == GsPhase::Quit) return result;
        // A comment reaches the kit after everything before it was interpreted.
        const std::string* comment = m_feed.Finish();
        if (comment != nullptr && m_hooks.comment) m_hooks.comment(*comment);
        if (pastTimeLimit()) {
            Flush(TimeoutReport());
            return GsResult::Flushed;
        }
        if (Poll() != 0) {
            Interrupt();
            return GsResult::Flushed;
        }
    }
    return GsResult::Ok;
}

// While a page renders, the interpreter that has taken a piece of the input
// gets the next one at once, rather than waiting for the page: only where the
// piece went well, no comment is to reach the kit before the next, and the job
// is within its limits and not stopped (as between the pieces in FeedPieces).
bool GsBridge::Impl::NextPiece(int code, GsFrame& next) {
    if (m_inHost != InHost::Serving || !m_feed.active() || (code < 0 && code != gs_error_NeedInput)) return false;
    if (m_verbs.jobFailed() || !m_feed.MayChain()) return false;
    if (StopDue() != StopReason::None) return false;
    // The piece is over as AfterCall ends one that went well.
    m_router.Flush();
    m_router.ReleaseErrorReport();
    const std::string_view piece = m_feed.Chain();
    next.type = GsFrameType::RunContinue;
    next.payload.assign(piece.data(), piece.size());
    return true;
}

void GsBridge::Impl::Serve() {
    if (m_inHost != InHost::Rendering || !m_process.running()) return;
    m_inHost = InHost::Serving;
    // A page announced while the pages ahead were at their bound is answered
    // once one of them has rendered.
    while (!m_deferred.empty() && m_reply.empty()) {
        GsRequest request;
        if (ParseRequest(m_deferred.front(), m_token, request) != GsRequestParse::Ok ||
            !m_verbs.AnswerableWhileRendering(request))
            break;
        const std::string line = std::move(m_deferred.front());
        m_deferred.erase(m_deferred.begin());
        OnRequest(line);
    }
    m_process.Serve();
    m_inHost = InHost::Rendering;
}

GsResult GsBridge::Impl::EndJob() {
    if (Panicked()) return GsResult::Panicked;
    if (m_phase == GsPhase::Stopped) return GsResult::NotRunning;
    // The end of the input ends the job procedure, which checks the job's device
    // and says how the job ended. A job flushed before has been reported then.
    const bool flushedBefore = GsJobFlushed(m_phase);
    if (GsRunOpen(m_phase)) EndRun();
    const GsResult result = Panicked()                                ? GsResult::Panicked
                            : GsJobFlushed(m_phase) && !flushedBefore ? GsResult::Flushed
                                                                      : GsResult::Ok;
    // Every page reached its BeginPage (pdfwrite starts the next page at each
    // showpage), so the last page was announced inside the call that ended it.
    // A job may have left anything behind in its interpreter (another device,
    // its own definitions, in local or global memory): the next job gets a new
    // one, as a job of a printer's server starts afresh. The writers keep theirs,
    // as their one document would start again, unless the job lost it.
    const bool render = m_options.kind == GsKind::Render;
    switch (m_phase) {
    case GsPhase::Closing: Move(GsPhase::Ready); break;
    case GsPhase::JobClosing: Move(render ? GsPhase::Stale : GsPhase::Ready); break;
    case GsPhase::Flushed: Move(render || !m_process.running() ? GsPhase::Stale : GsPhase::Ready); break;
    case GsPhase::Quit: Move(render ? GsPhase::Stale : GsPhase::Finished); break;
    case GsPhase::Refused: Move(GsPhase::Finished); break;
    default: break;
    }
    if (m_phase == GsPhase::Stale) m_launcher.StartUpSpawner(m_options);
    m_verbs.EndJob();
    m_comments = GsCommentScanner();
    m_hostDeadline.reset();
    return result;
}

// ---- The side channel --------------------------------------------------------------------

void GsBridge::Impl::OnRequest(std::string_view line) {
    GsRequest request;
    GsRequestParse parse = ParseRequest(line, m_token, request);
    if (parse == GsRequestParse::Foreign) return;
    if (m_inHost == InHost::Serving &&
        (!m_deferred.empty() || (parse == GsRequestParse::Ok && !m_verbs.AnswerableWhileRendering(request)))) {
        m_deferred.emplace_back(line);
        return;
    }
    GsReply reply;
    if (parse == GsRequestParse::Ok && request.verb == "jobend") {
        // The job is over: nothing is left to stop.
        reply = m_verbs.Answer(request);
    } else if (pastTimeLimit()) {
        reply = GsReply::Error("timeout");
    } else if (Poll() != 0) {
        reply = GsReply::Error("interrupt");
    } else if (parse == GsRequestParse::Malformed) {
        reply = GsReply::Error("syntaxerror");
    } else {
        reply = m_verbs.Answer(request);
    }
    m_reply = FormatReply(reply);
}

// ---- GsBridge ------------------------------------------------------------------------------

GsBridge::GsBridge(GsHooks hooks) : m_impl(std::make_unique<Impl>(std::move(hooks))) {}
GsBridge::~GsBridge() = default;

GsResult GsBridge::Start(const GsStartOptions& options) { return m_impl->Start(options); }
GsResult GsBridge::Feed(const char* data, size_t length) { return m_impl->Feed(data, length); }
GsResult GsBridge::EndJob() { return m_impl->EndJob(); }
void GsBridge::Shutdown() { m_impl->Shutdown(); }
void GsBridge::Serve() { m_impl->Serve(); }
bool GsBridge::running() const { return m_impl->running(); }
bool GsBridge::flushed() const { return m_impl->flushed(); }
bool GsBridge::panicked() const { return m_impl->panicked(); }
bool GsBridge::pastTimeLimit() const { return m_impl->pastTimeLimit(); }
const kitapi::PageState& GsBridge::pageState() const { return m_impl->pageState(); }
bool GsBridge::pagePending() const { return m_impl->pagePending(); }

}  // namespace gsbridge
