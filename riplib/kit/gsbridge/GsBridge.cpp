#include "riplib/kit/gsbridge/GsBridge.h"

#include <ghostscript/iapi.h>
#include <ghostscript/ierrors.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>

#include "riplib/kit/gsbridge/GsCommentScanner.h"
#include "riplib/kit/gsbridge/GsHeldFile.h"
#include "riplib/kit/gsbridge/GsJobFolder.h"
#include "riplib/kit/gsbridge/GsOutputRouter.h"
#include "riplib/kit/gsbridge/GsPdfOriginals.h"
#include "riplib/kit/gsbridge/GsPreparation.h"
#include "riplib/kit/gsbridge/GsProcess.h"
#include "riplib/kit/gsbridge/GsPrologue.h"
#include "riplib/kit/gsbridge/GsRequest.h"
#include "riplib/kit/gsbridge/GsSpawner.h"
#include "riplib/kit/gsbridge/GsWriterOptions.h"

namespace gsbridge {

namespace {

const char kPagePattern[] = "/qbxpage%d.pdf";

std::string PageFile(const std::string& folder, int page) {
    char name[64];
    std::snprintf(name, sizeof name, kPagePattern, page);
    return folder + name;
}

// Ghostscript reads '%' in an OutputFile as a page-number format.
std::string OutputFilePattern(const std::string& path) {
    std::string pattern;
    for (char c : path) {
        pattern += c;
        if (c == '%') pattern += '%';
    }
    return pattern;
}

// The writers' document while the interpreter writes it.
std::string DocumentFile(const GsStartOptions& options) { return options.tempFolder + "/qbxdocument"; }

// What the device writes: one file per page (render) or the whole document,
// all in the private folder.
std::string OutputFileArgument(const GsStartOptions& options) {
    return options.kind == GsKind::Render ? OutputFilePattern(options.tempFolder) + kPagePattern
                                          : OutputFilePattern(DocumentFile(options));
}

// A code no Ghostscript call returns: the interpreter process was lost.
constexpr int kProcessLost = kCommandLost;

// Pages the interpreter may announce ahead of the one the host renders: each
// holds its file open until it is rendered.
constexpr size_t kPagesAhead = 4;

// What the bridge answers while a page renders: requests that neither call
// the host's hooks nor depend on the host's state (GsBridge::Serve). The others
// (the added operators, the device, the page-device keys the device is offered,
// halftones, original PDF files) wait until the page is out.
const char* const kVerbsWhileRendering[] = {"pagedone",  "userparam",  "PDFpagerotation", "PDFpage",
                                            "substfont", "jobtimeout", "jobend"};

// The page writer keeps colours, overprint, halftones, transfer and UCR/BG as
// the job set them and re-encodes no image lossily, so that the kit renders what
// the job painted. text: a string argument (-s), a name in a dictionary.
struct WriterSetting {
    const char* key;
    const char* value;
    bool text;
};
const WriterSetting kPdfWriterSettings[] = {
    {"ColorConversionStrategy", "LeaveColorUnchanged", true},
    {"PreserveOverprintSettings", "true", false},
    {"PreserveHalftoneInfo", "true", false},
    {"TransferFunctionInfo", "Preserve", true},
    {"UCRandBGInfo", "Preserve", true},
    {"PreserveSeparation", "true", false},
    {"PreserveDeviceN", "true", false},
    {"DownsampleColorImages", "false", false},
    {"DownsampleGrayImages", "false", false},
    {"DownsampleMonoImages", "false", false},
    {"AutoFilterColorImages", "false", false},
    {"AutoFilterGrayImages", "false", false},
    {"ColorImageFilter", "/FlateEncode", false},
    {"GrayImageFilter", "/FlateEncode", false},
    {"EmbedAllFonts", "true", false},
    // The page keeps the orientation the job gave it, however its text runs.
    {"AutoRotatePages", "/None", false},
};

// Ghostscript's arguments. A writer's device is opened by them on the document;
// a render load starts on the null page device with nothing of its job, so that
// the start-up can be taken ahead (GsSpawner), and opens its page writer after.
std::string InitArguments(const GsStartOptions& options) {
    std::vector<std::string> args = {"kelv3nt", "-q", "-dSAFER", "-dNOPAUSE"};
    // Ghostscript's own memory ends at the configured size: past it the job gets VMerror.
    if (options.interpreterMemory > 0) args.push_back("-K" + std::to_string(options.interpreterMemory / 1024));
    if (options.kind == GsKind::Ps2ps) {
        for (std::string& arg : Ps2psArguments(options.writerOptions)) args.push_back(std::move(arg));
        args.push_back("-sOutputFile=" + OutputFileArgument(options));
    } else if (options.kind == GsKind::Distill) {
        args.push_back("-sDEVICE=pdfwrite");
        args.push_back("-sOutputFile=" + OutputFileArgument(options));
        for (const WriterSetting& setting : kPdfWriterSettings)
            args.push_back(std::string(setting.text ? "-s" : "-d") + setting.key + "=" + setting.value);
    } else {
        args.push_back("-sDEVICE=nullpage");
    }
    std::string payload;
    for (const std::string& arg : args) payload += arg + '\0';
    return payload;
}

// A render load's page writer, opened in its interpreter after the job's rights
// are in place: one PDF per page in the private folder, at the resolution the
// job is ripped at, which the job sees as its device's (HWResolution, the default
// matrix).
std::string PageWriterCommand(const GsStartOptions& options) {
    std::string command = "<< /OutputDevice /pdfwrite /OutputFile " + PostScriptString(OutputFileArgument(options));
    for (const WriterSetting& setting : kPdfWriterSettings)
        command += std::string(" /") + setting.key + (setting.text ? " /" : " ") + setting.value;
    if (options.resolution >= 1 && options.resolution <= 10000) {
        const std::string dpi = std::to_string(int(options.resolution + 0.5));
        command += " /HWResolution [" + dpi + " " + dpi + "]";
    }
    // The page writer leaves every colour as the job gave it and the kit converts
    // them itself, so Ghostscript's colour management would only build links for
    // nothing: the first CMYK or Separation colour of a load cost about 80 ms.
    // The page files live only until the kit has read them: compressing their
    // content streams was half of the writer's time on a dense page, and Poppler
    // then inflated them again.
    command += " /CompressPages false";
    // Ghostscript's own setpagedevice: the kit's procedures may have wrapped it.
    command += " /UseFastColor true >> systemdict /setpagedevice get exec";
    return command;
}

// What the load's interpreter runs in its folder before the load's start, which
// no job decides (GsJobSetup): the job's input is readable, and the interpreter
// writes in the private folder alone (its pages, its scratch files and a
// writer's document, which the bridge moves into place); a render load's page
// writer is opened there. A folder is permitted with everything below it.
std::vector<GsFrame> SetupCommands(GsStartOptions options, const std::string& folder) {
    options.tempFolder = folder;
    std::vector<GsFrame> commands;
    auto permit = [&commands](int type, const std::string& path, bool below) {
        if (!path.empty()) commands.push_back({GsFrameType::AddPath, EncodeInt(type) + path + (below ? "/*" : "")});
    };
    for (const std::string& input : options.inputFolders) permit(GS_PERMIT_FILE_READING, input, true);
    for (int type : {GS_PERMIT_FILE_READING, GS_PERMIT_FILE_WRITING, GS_PERMIT_FILE_CONTROL})
        permit(type, folder, true);
    // The device's OutputFile as Ghostscript itself permits it: a restore that
    // reinstalls the page device checks it again.
    permit(GS_PERMIT_FILE_WRITING, OutputFileArgument(options), false);
    if (options.kind == GsKind::Render) commands.push_back({GsFrameType::RunString, PageWriterCommand(options)});
    return commands;
}

// A private folder's name that no folder has, for the key of a set-up (GsJobSetup).
std::string StandInFolder(const std::string& base) { return base + "/kelv3nt-XXXXXX"; }

// The set-up a load like this one makes, for an interpreter that makes it ahead in
// a folder of its own.
GsJobSetup NextSetup(const GsStartOptions& options, const std::string& base) {
    GsJobSetup setup;
    setup.folder = GsJobFolder::NewName(base);
    if (setup.folder.empty()) return {};
    setup.key = EncodeCommands(SetupCommands(options, StandInFolder(base)));
    setup.commands = SetupCommands(options, setup.folder);
    return setup;
}

bool IsBoolean(const GsToken& token) { return token.type == GsToken::Type::Boolean; }

std::vector<std::string> Names(const GsToken& token) {
    std::vector<std::string> names;
    for (const GsToken& element : token.elements) names.push_back(element.Text());
    return names;
}

}  // namespace

class GsBridge::Impl {
  public:
    explicit Impl(GsHooks hooks)
        : m_hooks(std::move(hooks)),
          m_router([this](std::string_view text) { Out(text); }, [this](std::string_view line) { OnRequest(line); }) {}

    ~Impl() { Shutdown(); }

    GsResult Start(const GsStartOptions& options);
    GsResult Feed(const char* data, size_t length);
    GsResult EndJob();
    void Shutdown();
    void Serve();

    bool running() const { return m_started && !m_panicked; }
    bool flushed() const { return m_flushed; }
    bool panicked() const { return m_panicked; }
    bool pastTimeLimit() const {
        const auto deadline = Deadline();
        return deadline && std::chrono::steady_clock::now() >= *deadline;
    }
    const GsPageState& pageState() const { return m_state; }

  private:
    using Handler = GsReply (Impl::*)(const std::string& verb, const std::vector<GsToken>& operands);
    struct Verb {
        const char* name;
        Handler handler;
    };
    static const Verb kVerbs[];

    // Why a wait for the interpreter was given up.
    enum class StopReason { None, Interrupt, Timeout, DiskBudget, PageFailed };

    // How the job's own end (the init file's job procedure) found it.
    struct JobEnd {
        std::string error;  // the report of the job's error; empty: none
    };

    int Call(GsFrameType type, std::string_view payload = {});
    GsProcess::Events Events();
    StopReason StopDue();
    bool StopWaiting();
    GsResult Launch();
    void StartUpSpawner();
    GsResult LaunchFailed(int code);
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
    size_t PieceEnd() const;
    bool AnswerableWhileRendering(const GsRequest& request) const;
    void DropPending();
    void ClosePage(const GsPageDone& page);
    void PlaceDocument();

    // Text that comes while a page renders reaches the host after the page.
    void Out(std::string_view text) {
        if (m_serving) m_heldText.push_back({false, std::string(text)});
        else if (m_hooks.out) m_hooks.out(text);
    }
    void Err(std::string_view text) {
        if (m_serving) m_heldText.push_back({true, std::string(text)});
        else if (m_hooks.err) m_hooks.err(text);
    }
    void ReleaseHeldText() {
        std::vector<std::pair<bool, std::string>> held = std::move(m_heldText);
        m_heldText.clear();
        for (const auto& [error, text] : held) error ? Err(text) : Out(text);
    }
    int Poll() { return m_hooks.poll ? m_hooks.poll() : 0; }

    GsCommand Command();
    bool MakeFolder();
    GsResult RunSetup();
    GsResult BeginJob(bool wrapped);
    GsResult JobError();
    GsResult JobQuit();
    GsResult Interpret(const char* data, size_t length);
    GsResult FeedPieces();
    GsResult AfterCall(int code);
    GsResult Flush(std::string report);
    void EndRun();
    void Interrupt();

    void OnRequest(std::string_view line);
    GsReply Dispatch(const GsRequest& request);
    GsReply Operator(const std::string& verb, const std::vector<GsToken>& operands);
    GsReply OutputDevice(const std::string& verb, const std::vector<GsToken>& operands);
    GsReply PageDevice(const std::string& verb, const std::vector<GsToken>& operands);
    GsReply UserParam(const std::string& verb, const std::vector<GsToken>& operands);
    GsReply Halftone(const std::string& verb, const std::vector<GsToken>& operands);
    GsReply PdfFile(const std::string& verb, const std::vector<GsToken>& operands);
    GsReply PdfPageRotation(const std::string& verb, const std::vector<GsToken>& operands);
    GsReply PdfPage(const std::string& verb, const std::vector<GsToken>& operands);
    GsReply PageDone(const std::string& verb, const std::vector<GsToken>& operands);
    GsReply SubstFont(const std::string& verb, const std::vector<GsToken>& operands);
    GsReply JobTimeout(const std::string& verb, const std::vector<GsToken>& operands);
    GsReply JobEndVerb(const std::string& verb, const std::vector<GsToken>& operands);

    bool ApplyPageDeviceKey(const std::string& key, const GsToken& value);
    std::vector<std::string> ReadableFolders() const;

    GsHooks m_hooks;
    GsStartOptions m_options;
    std::unique_ptr<GsJobFolder> m_folder;  // the private folder, where the bridge made or took it
    bool m_ownFolder = false;               // the bridge makes the folder (in tempBase)
    GsProcess m_process;
    GsProcess::Outcome m_lost = GsProcess::Outcome::Done;  // how the last call lost the process
    StopReason m_stopReason = StopReason::None;
    // The job's time limit (JobTimeout, setjobtimeout); lasts until the job ends.
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    double m_timeLimit = 0;
    // The host's time limit for every job of the load (GsStartOptions::timeLimit), counted
    // from the job's start: the job cannot lift it, only set a shorter one of its own.
    std::optional<std::chrono::steady_clock::time_point> m_hostDeadline;
    bool m_started = false;
    bool m_relaunch = false;  // the next job starts a new interpreter
    // The spawner this load started, which makes its start-up once the load's
    // own interpreter is done with its job (StartUpSpawner), and the resource
    // folders of its preparation.
    GsSpawner* m_newSpawner = nullptr;
    std::vector<std::string> m_spawnerResources;
    std::string m_token;
    GsOutputRouter m_router;
    GsCommentScanner m_comments;
    GsPdfOriginals m_originals;
    GsPageState m_state;
    std::optional<std::string> m_probe;  // set: standard output is a query's answer
    std::string m_reply;                 // the answer the waiting stub reads from standard input
    int m_lastPage = 0;
    // Pages announced and answered, rendered once the interpreter has the answer
    // and goes on with the next page; their files are open.
    std::deque<GsPageDone> m_pending;
    std::string m_pageFailure;  // the report of the page whose failure ended the job
    bool m_ahead = false;       // the host's set-up ahead of the pages has run
    bool m_feeding = false;     // the interpreter works on the job's input
    // The input call being interpreted, in pieces of at most kSubChunk that end
    // at its comments; the piece [pos, end) is the interpreter's.
    struct FeedState {
        const char* data = nullptr;
        size_t length = 0, pos = 0, end = 0;
        std::vector<GsCommentScanner::Comment> comments;
        size_t next = 0;  // the first comment not yet sent
    };
    FeedState m_feed;
    bool m_rendering = false;  // a page renders (its hook runs)
    bool m_serving = false;    // in Serve
    // Requests that came while a page rendered and wait for the host, in order.
    std::vector<std::string> m_deferred;
    std::vector<std::pair<bool, std::string>> m_heldText;  // (error, text) while serving
    bool m_jobOpen = false;
    bool m_flushed = false;
    bool m_panicked = false;
    JobEnd m_jobEnd;
    bool m_wrapped = false;  // the open run is a job in the job procedure
    // The job ended itself with quit: the rest of its input is not interpreted.
    bool m_jobQuit = false;
    // A writer's document was ended by a job's quit: later jobs have nothing to write to.
    bool m_documentEnded = false;
};

const GsBridge::Impl::Verb GsBridge::Impl::kVerbs[] = {
    {"qbxdevice", &Impl::Operator},
    {"qbxcolorspace", &Impl::Operator},
    {"qbxseparations", &Impl::Operator},
    {"qbxnegativeprint", &Impl::Operator},
    {"qbxhalftonetype", &Impl::Operator},
    {"qbxcomment", &Impl::Operator},
    {"PDFregister", &Impl::Operator},
    {"OutputDevice", &Impl::OutputDevice},
    {"pagedevice", &Impl::PageDevice},
    {"userparam", &Impl::UserParam},
    {"halftone", &Impl::Halftone},
    {"PDFfile", &Impl::PdfFile},
    {"PDFpagerotation", &Impl::PdfPageRotation},
    {"PDFpage", &Impl::PdfPage},
    {"pagedone", &Impl::PageDone},
    {"substfont", &Impl::SubstFont},
    {"jobtimeout", &Impl::JobTimeout},
    {"jobend", &Impl::JobEndVerb},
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
    m_jobOpen = false;
    m_relaunch = true;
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
    if (m_flushed) {
        Err(report);
        return GsResult::Flushed;
    }
    return Flush(std::move(report));
}

std::optional<std::chrono::steady_clock::time_point> GsBridge::Impl::Deadline() const {
    if (!m_hostDeadline) return m_deadline;
    if (!m_deadline) return m_hostDeadline;
    return std::min(*m_deadline, *m_hostDeadline);
}

bool GsBridge::Impl::HostLimitFirst() const { return m_hostDeadline && Deadline() == m_hostDeadline; }

std::string GsBridge::Impl::TimeoutReport() const {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", HostLimitFirst() ? m_options.timeLimit : m_timeLimit);
    return std::string("Unrecoverable error: timeout: the job ran past its time limit of ") + limit + " s\n";
}

// What the job keeps on disk: its folder, and the copies of its original PDF
// files, which have no name there.
size_t GsBridge::Impl::DiskBytes() const { return FolderBytes(m_options.tempFolder) + m_originals.CopyBytes(); }

std::string GsBridge::Impl::DiskReport() const {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%.1f", double(m_options.diskBudget) / (1024.0 * 1024.0));
    return std::string("Unrecoverable error: the job wrote more to disk than its limit of ") + limit + " MiB\n";
}

// A new interpreter starts with nothing of the last one's files. The original
// PDF files the job may still place are held open, copies and all.
void GsBridge::Impl::ClearJobFiles() {
    ClearFolder(m_options.tempFolder, {});
    m_lastPage = 0;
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
    } else if (m_feeding && !m_ahead) {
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
        GsPageDone page = std::move(m_pending.front());
        m_pending.pop_front();
        m_rendering = true;
        std::string error = m_hooks.pageDone ? m_hooks.pageDone(page) : std::string();
        m_rendering = false;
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
void GsBridge::Impl::ClosePage(const GsPageDone& page) {
    struct stat held, named;
    if (::fstat(page.pdfFile, &held) == 0 && ::lstat(page.pdfPath.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        ::unlink(page.pdfPath.c_str());
    ::close(page.pdfFile);
}

void GsBridge::Impl::DropPending() {
    for (const GsPageDone& page : m_pending) ::close(page.pdfFile);
    m_pending.clear();
}

void GsBridge::Impl::RemovePageFiles() {
    if (m_options.kind != GsKind::Render) return;
    for (int page = 1; page <= m_lastPage + 1; ++page) std::remove(PageFile(m_options.tempFolder, page).c_str());
    m_lastPage = 0;
}

// ---- Lifecycle -----------------------------------------------------------------------

std::vector<std::string> GsBridge::Impl::ReadableFolders() const {
    std::vector<std::string> folders = m_options.inputFolders;
    for (const auto& root : m_options.roots) {
        std::string folder = root.second;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        folders.push_back(folder);
    }
    folders.push_back(m_options.tempFolder);
    return folders;
}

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

// The private folder, made under the base folder.
bool GsBridge::Impl::MakeFolder() {
    std::string error;
    m_folder = GsJobFolder::Create(m_options.tempBase, error);
    if (!m_folder) {
        Err(error + "\n");
        return false;
    }
    m_options.tempFolder = m_folder->path();
    return true;
}

// The load's own folders on top of what the preparation permitted, and a render
// load's page writer.
GsResult GsBridge::Impl::RunSetup() {
    for (const GsFrame& command : SetupCommands(m_options, m_options.tempFolder)) {
        const int code = Call(command.type, command.payload);
        if (command.type == GsFrameType::RunString) m_router.Flush();
        if (code < 0) return LaunchFailed(command.type == GsFrameType::RunString ? code : kProcessLost);
    }
    return GsResult::Ok;
}

GsResult GsBridge::Impl::Start(const GsStartOptions& options) {
    if (m_started || m_panicked) return GsResult::Failed;
    m_options = options;
    m_ownFolder = options.tempFolder.empty();
    if (options.startCommand.empty() || options.interpreter.empty()) return GsResult::Failed;
    // A render load's folder may come with its interpreter; a writer's arguments name it.
    if (m_options.tempFolder.empty() && options.kind != GsKind::Render && !MakeFolder()) return GsResult::Failed;
    m_started = true;
    GsResult result = Launch();
    if (result == GsResult::Failed) m_started = false;
    return result;
}

// A new interpreter process with a new token, set up and through its start-up
// files. A render load's is forked from the spawner, which has run Ghostscript's
// start-up and the preparation (the kit's procedures among it) already; the
// load's first may be one made ahead in a folder of its own with the set-up, the
// folder then being the load's. Where there is no spawner yet, the process is
// started and prepared here, and a spawner is started for the jobs to come,
// which makes its start-up once this one's job is done (a host's first job may
// be its only one); so it is where none can be had.
GsResult GsBridge::Impl::Launch() {
    m_relaunch = false;
    StartUpSpawner();
    m_token = NewLoadToken();
    if (m_token.empty()) return GsResult::Failed;
    GsProcess::Settings settings;
    settings.program = m_options.interpreter;
    settings.rights.memoryLimit = m_options.processMemory;
    settings.rights.fileLimit = m_options.diskBudget;
    const std::string init = InitArguments(m_options);
    const GsPreparation preparation = PreparationFor(m_options.roots);
    const bool render = m_options.kind == GsKind::Render;
    std::string error;
    GsSpawner* spawner = render ? GsSpawner::Running(settings.program, init, preparation) : nullptr;
    const bool startSpawner = render && spawner == nullptr;
    // A wait for a spawner still at its start-up ends with the host's cancel,
    // which then ends the load's start as it would in the load's own process.
    bool cancelled = false;
    const auto cancel = [this, &cancelled] { return cancelled = cancelled || Poll() != 0; };
    bool setUp = false;  // the interpreter was made ahead with the load's set-up
    if (spawner != nullptr) {
        // The next load's interpreter makes its set-up ahead where this load's
        // folder is the bridge's to make, on the guess that it is ripped as this
        // one; not after the host's first load, which may be its only one.
        const std::string base = GsJobFolder::Base(m_options.tempBase);
        const GsJobSetup next = m_ownFolder && !spawner->startedHere() ? NextSetup(m_options, base) : GsJobSetup();
        if (m_options.tempFolder.empty()) {
            // The load's first interpreter: one made ahead brings its folder.
            settings.rights.folder = StandInFolder(base);
            std::string taken;
            const GsSpawner::Taken outcome =
                spawner->Take(EncodeCommands(SetupCommands(m_options, settings.rights.folder)), settings.rights, next,
                              m_process, taken, error, cancel);
            if (outcome == GsSpawner::Taken::Yes) {
                m_folder = GsJobFolder::Adopt(taken);
                m_options.tempFolder = taken;
                setUp = true;
            } else if (outcome == GsSpawner::Taken::Failed) {
                spawner = nullptr;
            }
        }
        if (spawner != nullptr && !setUp) {
            if (m_options.tempFolder.empty() && !MakeFolder()) return GsResult::Failed;
            settings.rights.folder = m_options.tempFolder;
            if (!spawner->Spawn(settings.rights, m_process, error, next, cancel)) spawner = nullptr;
        }
        if (cancelled) {
            Out("The interpreter's start was cancelled.\n");
            return GsResult::Failed;
        }
    }
    if (spawner == nullptr) {
        if (render && !startSpawner) Out("The interpreter's start-up could not be taken ahead: " + error + "\n");
        error.clear();
        if (m_options.tempFolder.empty() && !MakeFolder()) return GsResult::Failed;
        settings.rights.folder = m_options.tempFolder;
        if (!m_process.Start(settings, error)) {
            Out("The interpreter " + m_options.interpreter + " could not be started: " + error + "\n");
            return GsResult::Failed;
        }
        // The spawner for the jobs to come is started once this job's interpreter
        // is on its way, so that its start runs beside this one's rather than
        // ahead of it.
        if (startSpawner) {
            m_newSpawner = GsSpawner::Start(settings.program, init, preparation, error);
            if (m_newSpawner == nullptr) Out("The interpreter's start-up could not be taken ahead: " + error + "\n");
            // The spawner outlives a host that is killed: it then removes this job's folder.
            else if (m_folder) m_newSpawner->Guard(m_folder->path());
            error.clear();
        }
        const int code = Call(GsFrameType::InitArgs, init);
        m_router.Flush();
        if (code < 0) return LaunchFailed(code);
        // The init file makes the kit's procedures here, inside the kit's
        // start-up command, which reports what fails in them. The new spawner
        // makes the same preparation for the same resource folders.
        if (!Prepare(Command(), preparation, false, m_newSpawner != nullptr ? &m_spawnerResources : nullptr))
            return LaunchFailed(kProcessLost);
    }
    if (!setUp) {
        const GsResult result = RunSetup();
        if (result != GsResult::Ok) return result;
    }

    const std::string start = LoadStart(m_token, m_options.startCommand, m_options.roots);
    if (start.empty()) return LaunchFailed(kProcessLost);
    GsResult result = BeginJob(false);
    if (result == GsResult::Ok) result = Interpret(start.data(), start.size());
    GsResult ended = EndJob();
    if (result == GsResult::Ok) result = ended;
    // A save keeps the load's page device, the page writer with the kit's
    // procedures set by the init file, under everything a job can restore to:
    // after grestoreall its pages are still written and announced.
    if (result == GsResult::Ok && render) result = AfterCall(Call(GsFrameType::RunString, "save pop"));
    return result;
}

// The start-up of the spawner this load started, once its own interpreter is
// done with its job (at the job's end, or the load's); a spawner whose
// preparation is not known (the load's own failed) is ended.
void GsBridge::Impl::StartUpSpawner() {
    if (m_newSpawner == nullptr) return;
    std::string error;
    if (m_spawnerResources.empty()) m_newSpawner->Stop();
    else if (!m_newSpawner->StartUp(InitArguments(m_options), PreparationFor(m_options.roots), m_spawnerResources,
                                    error))
        Out("The interpreter's start-up could not be taken ahead: " + error + "\n");
    m_newSpawner = nullptr;
    m_spawnerResources.clear();
}

GsResult GsBridge::Impl::LaunchFailed(int code) {
    if (code == kProcessLost || !m_process.running())
        Out("The interpreter " + m_options.interpreter + " ended at its start: " + m_process.reason() + "\n");
    m_process.Kill();
    return GsResult::Failed;
}

void GsBridge::Impl::Shutdown() {
    if (!m_started) return;
    m_started = false;
    if (m_process.running()) {
        if (m_jobOpen && !m_panicked) EndRun();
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
    StartUpSpawner();
    DropPending();
    // The load's original PDF files, and the copies made of them, go with it.
    m_originals = GsPdfOriginals();
    PlaceDocument();
    // The page files were the kit's to render during the load; the temporary
    // folder keeps nothing of them.
    RemovePageFiles();
    m_folder.reset();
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
    m_jobOpen = true;
    m_wrapped = wrapped;
    m_jobEnd = JobEnd();
    if (!wrapped) return GsResult::Ok;
    static const char kJob[] = "qbxjob\n";
    return Interpret(kJob, sizeof kJob - 1);
}

GsResult GsBridge::Impl::Interpret(const char* data, size_t length) {
    const GsResult result = AfterCall(Call(GsFrameType::RunContinue, std::string_view(data, length)));
    if (result == GsResult::Ok && !m_jobEnd.error.empty()) return JobError();
    return result;
}

// The job procedure caught an error of the job: the job is flushed, and the
// procedure reads the rest of the input to its end, so nothing of it is run.
GsResult GsBridge::Impl::JobError() {
    std::string report = std::move(m_jobEnd.error);
    m_jobEnd.error.clear();
    if (m_flushed) return GsResult::Flushed;
    return Flush(std::move(report));
}

// The job ran quit: that ends the job, not the load. Its pages so far stand;
// the next job gets a new interpreter (a writer's document is finished).
GsResult GsBridge::Impl::JobQuit() {
    m_jobOpen = false;
    m_wrapped = false;
    m_jobQuit = true;
    m_router.ReleaseErrorReport();
    Out("The job ended the interpreter with quit; the rest of its input is not interpreted.\n");
    if (m_options.kind == GsKind::Render) {
        m_process.Kill();
        m_relaunch = true;
    } else {
        Call(GsFrameType::Quit);
        m_router.Flush();
        m_process.Kill();
        m_documentEnded = true;
    }
    return GsResult::Ok;
}

GsResult GsBridge::Impl::AfterCall(int code) {
    if (code == kProcessLost) return LostProcess();
    m_router.Flush();
    if (code >= 0 || code == gs_error_NeedInput) {
        m_router.ReleaseErrorReport();
        return GsResult::Ok;
    }
    if (code == gs_error_Quit && m_wrapped) return JobQuit();
    std::string report = m_router.TakeErrorReport();
    if (code <= gs_error_Fatal) {
        // Fatal, or the start-up files ran quit: the instance cannot take another job.
        m_panicked = true;
        m_jobOpen = false;
        if (report.empty())
            report = code == gs_error_Quit ? "The interpreter ended while it started.\n" : "Fatal interpreter error.\n";
        if (m_hooks.panic) m_hooks.panic(report);
        return GsResult::Panicked;
    }
    return Flush(std::move(report));
}

GsResult GsBridge::Impl::Flush(std::string report) {
    if (report.empty()) report = "Unrecoverable error in the job.\n";
    m_flushed = true;
    Err(report);
    if (m_hooks.status) m_hooks.status(5);
    // The failed run is ended at once: Ghostscript takes the next job only after that.
    EndRun();
    return GsResult::Flushed;
}

void GsBridge::Impl::EndRun() {
    if (!m_jobOpen) return;
    m_jobOpen = false;
    int code = Call(GsFrameType::RunEnd);
    if (code == kProcessLost) {
        LostProcess();
        return;
    }
    m_router.Flush();
    if (m_flushed) {
        m_router.TakeErrorReport();  // the rest of a flushed job says nothing new
        m_jobEnd.error.clear();
        if (code <= gs_error_Fatal) {
            // The interpreter ended with the failed job. A render load gives the next job a
            // new one, as after any failed job; a writer's one document cannot go on, and the
            // kit is told so (a load that stops without a word would seem to rip nothing).
            if (m_options.kind == GsKind::Render) {
                m_relaunch = true;
            } else {
                m_panicked = true;
                if (m_hooks.panic) m_hooks.panic("The interpreter ended with the failed job.\n");
            }
        }
        return;
    }
    AfterCall(code);
    if (!m_jobEnd.error.empty()) JobError();
}

// A stopped job: the rest of its input is not interpreted. The interrupt error is
// reported like any error of the job.
void GsBridge::Impl::Interrupt() { Flush("Unrecoverable error: interrupt\n"); }

GsResult GsBridge::Impl::Feed(const char* data, size_t length) {
    if (m_panicked) return GsResult::Panicked;
    if (!m_started) return GsResult::NotRunning;
    if (m_flushed) return GsResult::Flushed;
    if (m_jobQuit) return GsResult::Ok;
    if (m_documentEnded) {
        // The one document of the load was finished: nothing of this job can be written.
        Flush("Unrecoverable error: the document was ended by an earlier job's quit\n");
        return GsResult::Flushed;
    }
    if (!m_jobOpen && m_relaunch) {
        // The last job failed, ended its interpreter or may have changed it: this
        // one gets a new one.
        if (m_process.running()) Call(GsFrameType::Quit);
        m_process.Kill();
        ClearJobFiles();
        GsResult launched = Launch();
        if (launched == GsResult::Failed) {
            m_panicked = true;
            if (m_hooks.panic) m_hooks.panic("The interpreter could not be started again.\n");
            return GsResult::Panicked;
        }
        if (launched != GsResult::Ok) return launched;
    }
    if (!m_jobOpen) {
        GsResult begun = BeginJob(true);
        if (begun != GsResult::Ok) return begun;
    }
    m_feed = FeedState();
    m_feed.data = data;
    m_feed.length = length;
    m_feed.comments = m_comments.Scan(std::string_view(data, length));
    const GsResult result = FeedPieces();
    m_feed = FeedState();
    return result;
}

// The poll hook runs between pieces of at most kSubChunk bytes, at every
// side-channel request and while the interpreter works on a piece; a job that
// does not stop is ended with its process. While a page renders the next
// piece may follow at once (NextPiece).
GsResult GsBridge::Impl::FeedPieces() {
    FeedState& feed = m_feed;
    while (feed.pos < feed.length) {
        feed.end = PieceEnd();
        m_feeding = true;
        GsResult result = Interpret(feed.data + feed.pos, feed.end - feed.pos);
        m_feeding = false;
        if (result != GsResult::Ok || m_jobQuit) return result;
        feed.pos = feed.end;
        // A comment reaches the kit after everything before it was interpreted.
        if (feed.next < feed.comments.size() && feed.comments[feed.next].end == feed.pos) {
            if (m_hooks.comment) m_hooks.comment(feed.comments[feed.next].text);
            ++feed.next;
        }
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

// Where the piece from m_feed.pos ends: kSubChunk on, or at the next comment's end.
size_t GsBridge::Impl::PieceEnd() const {
    size_t end = std::min(m_feed.length, m_feed.pos + kSubChunk);
    if (m_feed.next < m_feed.comments.size() && m_feed.comments[m_feed.next].end <= end)
        end = m_feed.comments[m_feed.next].end;
    return end;
}

// While a page renders, the interpreter that has taken a piece of the input
// gets the next one at once, rather than waiting for the page: only where the
// piece went well, no comment is to reach the kit before the next, and the job
// is within its limits and not stopped (as between the pieces in FeedPieces).
bool GsBridge::Impl::NextPiece(int code, GsFrame& next) {
    FeedState& feed = m_feed;
    if (!m_serving || feed.data == nullptr || (code < 0 && code != gs_error_NeedInput)) return false;
    if (!m_jobEnd.error.empty() || feed.end >= feed.length) return false;
    if (feed.next < feed.comments.size() && feed.comments[feed.next].end == feed.end) return false;
    if (StopDue() != StopReason::None) return false;
    // The piece is over as AfterCall ends one that went well.
    m_router.Flush();
    m_router.ReleaseErrorReport();
    feed.pos = feed.end;
    feed.end = PieceEnd();
    next.type = GsFrameType::RunContinue;
    next.payload.assign(feed.data + feed.pos, feed.end - feed.pos);
    return true;
}

void GsBridge::Impl::Serve() {
    if (!m_rendering || m_serving || !m_process.running()) return;
    m_serving = true;
    // A page announced while the pages ahead were at their bound is answered
    // once one of them has rendered.
    while (!m_deferred.empty() && m_reply.empty()) {
        GsRequest request;
        if (ParseRequest(m_deferred.front(), m_token, request) != GsRequestParse::Ok ||
            !AnswerableWhileRendering(request))
            break;
        const std::string line = std::move(m_deferred.front());
        m_deferred.erase(m_deferred.begin());
        OnRequest(line);
    }
    m_process.Serve();
    m_serving = false;
}

GsResult GsBridge::Impl::EndJob() {
    if (m_panicked) return GsResult::Panicked;
    if (!m_started) return GsResult::NotRunning;
    // The end of the input ends the job procedure, which checks the job's device
    // and says how the job ended. A job flushed before has been reported then.
    const bool flushedBefore = m_flushed;
    if (m_jobOpen) EndRun();
    GsResult result = m_panicked ? GsResult::Panicked : m_flushed && !flushedBefore ? GsResult::Flushed : GsResult::Ok;
    // Every page reached its BeginPage (pdfwrite starts the next page at each
    // showpage), so the last page was announced inside the call that ended it.
    // A job may have left anything behind in its interpreter (another device,
    // its own definitions, in local or global memory): the next job gets a new
    // one, as a job of a printer's server starts afresh. The writers keep theirs,
    // as their one document would start again.
    if (m_options.kind == GsKind::Render && (m_flushed || m_wrapped)) m_relaunch = true;
    if (m_relaunch) StartUpSpawner();
    m_flushed = false;
    m_wrapped = false;
    m_jobQuit = false;
    m_jobEnd = JobEnd();
    m_comments = GsCommentScanner();
    m_deadline.reset();
    m_timeLimit = 0;
    m_hostDeadline.reset();
    return result;
}

// ---- The side channel --------------------------------------------------------------------

void GsBridge::Impl::OnRequest(std::string_view line) {
    GsRequest request;
    GsRequestParse parse = ParseRequest(line, m_token, request);
    if (parse == GsRequestParse::Foreign) return;
    if (m_serving && (!m_deferred.empty() || (parse == GsRequestParse::Ok && !AnswerableWhileRendering(request)))) {
        m_deferred.emplace_back(line);
        return;
    }
    GsReply reply;
    if (parse == GsRequestParse::Ok && request.verb == "jobend") {
        // The job is over: nothing is left to stop.
        reply = JobEndVerb(request.verb, request.operands);
    } else if (pastTimeLimit()) {
        reply = GsReply::Error("timeout");
    } else if (Poll() != 0) {
        reply = GsReply::Error("interrupt");
    } else if (parse == GsRequestParse::Malformed) {
        reply = GsReply::Error("syntaxerror");
    } else {
        reply = Dispatch(request);
    }
    m_reply = FormatReply(reply);
}

bool GsBridge::Impl::AnswerableWhileRendering(const GsRequest& request) const {
    if (request.verb == "pagedone" && m_pending.size() >= kPagesAhead) return false;
    for (const char* verb : kVerbsWhileRendering) {
        if (request.verb == verb) return true;
    }
    return false;
}

GsReply GsBridge::Impl::Dispatch(const GsRequest& request) {
    for (const Verb& verb : kVerbs) {
        if (request.verb == verb.name) return (this->*verb.handler)(request.verb, request.operands);
    }
    return GsReply::Error("undefined");
}

GsReply GsBridge::Impl::Operator(const std::string& verb, const std::vector<GsToken>& operands) {
    if (!m_hooks.operatorRequest) return GsReply::Error("undefined");
    return m_hooks.operatorRequest(verb, operands);
}

GsReply GsBridge::Impl::OutputDevice(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 1 || !m_hooks.deviceOpen) return GsReply::Error("configurationerror");
    return m_hooks.deviceOpen(operands[0].Text()) == 0 ? GsReply() : GsReply::Error("configurationerror");
}

bool GsBridge::Impl::ApplyPageDeviceKey(const std::string& key, const GsToken& value) {
    bool isNumberPair = value.type == GsToken::Type::Array && value.elements.size() == 2 &&
                        value.elements[0].IsNumber() && value.elements[1].IsNumber();
    if (key == "PageSize" || key == "HWResolution") {
        if (!isNumberPair) return false;
        double* target = key == "PageSize" ? &m_state.pageWidth : &m_state.xResolution;
        target[0] = value.elements[0].Number();
        (key == "PageSize" ? m_state.pageHeight : m_state.yResolution) = value.elements[1].Number();
        return true;
    }
    if (key == "SeparationOrder" || key == "SeparationColorNames") {
        if (value.type != GsToken::Type::Array) return false;
        (key == "SeparationOrder" ? m_state.separationOrder : m_state.separationColorNames) = Names(value);
        return true;
    }
    if (key == "Orientation") {
        if (value.type != GsToken::Type::Integer || value.integer < 0 || value.integer > 3) return false;
        m_state.orientation = int(value.integer);
        return true;
    }
    if (key == "ProcessColorModel") {
        if (value.type != GsToken::Type::Name && value.type != GsToken::Type::String) return false;
        m_state.processColorModel = value.text;
        return true;
    }
    struct Flag {
        const char* key;
        bool GsPageState::*field;
    };
    static const Flag kFlags[] = {
        {"MirrorPrint", &GsPageState::mirrorPrint},     {"NegativePrint", &GsPageState::negativePrint},
        {"Separations", &GsPageState::separations},     {"UseCIEColor", &GsPageState::useCIEColor},
        {"LockScreens", &GsPageState::lockScreens},     {"BlackOverprint", &GsPageState::blackOverprint},
        {"CMYKOverprint", &GsPageState::cmykOverprint},
    };
    for (const Flag& flag : kFlags) {
        if (key != flag.key) continue;
        if (!IsBoolean(value)) return false;
        m_state.*flag.field = value.boolean;
        return true;
    }
    return false;
}

GsReply GsBridge::Impl::PageDevice(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 2) return GsReply::Error("syntaxerror");
    const std::string& key = operands[0].Text();
    GsToken value = operands[1];
    if (m_hooks.pageDeviceKey) {
        GsKeyReply answer = m_hooks.pageDeviceKey(key, value);
        if (!answer.error.empty()) return GsReply::Error(answer.error);
        if (answer.taken) return {};
    }
    return ApplyPageDeviceKey(key, value) ? GsReply() : GsReply::Error("typecheck");
}

GsReply GsBridge::Impl::UserParam(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 2) return GsReply::Error("syntaxerror");
    return ApplyPageDeviceKey(operands[0].Text(), operands[1]) ? GsReply() : GsReply::Error("typecheck");
}

GsReply GsBridge::Impl::Halftone(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 1 || operands[0].type != GsToken::Type::Array) return GsReply::Error("syntaxerror");
    if (m_state.lockScreens) return {"", {GsToken::Boolean(true)}};
    std::map<std::string, GsScreen> screens;
    for (const GsToken& entry : operands[0].elements) {
        const std::vector<GsToken>& e = entry.elements;
        if (entry.type != GsToken::Type::Array || e.size() != 4 || !e[1].IsNumber() || !e[2].IsNumber())
            return GsReply::Error("typecheck");
        GsScreen screen;
        screen.frequency = e[1].Number();
        screen.angle = e[2].Number();
        if (e[3].type == GsToken::Type::Array) {
            for (const GsToken& sample : e[3].elements) screen.sampledSpot.push_back(sample.Number());
            int size = 0;
            while (size_t((size + 1) * (size + 1)) <= screen.sampledSpot.size()) ++size;
            screen.sampledSize = size_t(size * size) == screen.sampledSpot.size() ? size : 0;
        } else {
            screen.spotFunction = e[3].Text();
        }
        screens[e[0].Text()] = std::move(screen);
    }
    m_state.screens = std::move(screens);
    if (m_hooks.halftone) {
        for (const auto& [colorant, screen] : m_state.screens) m_hooks.halftone(colorant, screen);
    }
    return {"", {GsToken::Boolean(false)}};
}

// The job may place its own input and what lies in the library's folders and
// its private folder; nothing else, whatever the path names.
GsReply GsBridge::Impl::PdfFile(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 2 || operands[0].type != GsToken::Type::String) return GsReply::Error("typecheck");
    std::string path = operands[0].text;
    static const std::string kOsRoot = "%os%";
    if (path.compare(0, kOsRoot.size(), kOsRoot) == 0) path.erase(0, kOsRoot.size());
    std::string error, reason;
    int handle = m_originals.Open(path, ReadableFolders(), m_options.inputFiles, m_options.tempFolder, error, reason);
    if (handle == 0) {
        if (!reason.empty()) Err("The PDF file cannot be opened: " + reason + "\n");
        return GsReply::Error(error);
    }
    GsToken document;
    document.type = GsToken::Type::PdfDocument;
    document.integer = handle;
    return {"", {document}};
}

GsReply GsBridge::Impl::PdfPageRotation(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 2 || operands[1].type != GsToken::Type::Integer) return GsReply::Error("typecheck");
    const GsPdfOriginals::Document* document = m_originals.Find(int(operands[0].integer));
    if (document == nullptr) return GsReply::Error("typecheck");
    long long page = operands[1].integer;
    if (page < 1 || size_t(page) > document->rotations.size()) return GsReply::Error("rangecheck");
    return {"", {GsToken::Integer(document->rotations[size_t(page - 1)])}};
}

GsReply GsBridge::Impl::PdfPage(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 3 || operands[1].type != GsToken::Type::Integer ||
        operands[2].type != GsToken::Type::Array || operands[2].elements.size() != 6)
        return GsReply::Error("typecheck");
    const GsPdfOriginals::Document* document = m_originals.Find(int(operands[0].integer));
    if (document == nullptr) return GsReply::Error("typecheck");
    long long page = operands[1].integer;
    if (page < 1 || size_t(page) > document->rotations.size()) return GsReply::Error("rangecheck");
    GsPlacedPdfPage placed;
    placed.index = int(m_state.pdfPages.size());
    placed.pdfFile = document->file.fd();
    placed.pageNumber = int(page);
    for (size_t i = 0; i < 6; ++i) placed.matrix[i] = operands[2].elements[i].Number();
    m_state.pdfPages.push_back(placed);
    return {"", {GsToken::Integer(placed.index)}};
}

GsReply GsBridge::Impl::SubstFont(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 2 || operands[0].Text().empty() || operands[1].Text().empty())
        return GsReply::Error("typecheck");
    m_state.substitutedFonts[operands[0].Text()] = operands[1].Text();
    return {};
}

// The job's time limit in seconds, counted from now; 0 lifts it.
GsReply GsBridge::Impl::JobTimeout(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 1 || !operands[0].IsNumber()) return GsReply::Error("typecheck");
    const double seconds = operands[0].Number();
    if (!(seconds >= 0) || seconds > 1e9) return GsReply::Error("rangecheck");
    m_timeLimit = seconds;
    if (seconds == 0) m_deadline.reset();
    else
        m_deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                            std::chrono::duration<double>(seconds));
    return {};
}

// The job procedure's end: [ error-name command ]; the error (null: none) fails the job.
GsReply GsBridge::Impl::JobEndVerb(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 2) return GsReply::Error("syntaxerror");
    if (operands[0].type != GsToken::Type::Null && m_jobEnd.error.empty()) {
        const std::string command = operands[1].Text().empty() ? "--nostringval--" : operands[1].Text();
        m_jobEnd.error = "Unrecoverable error: " + operands[0].Text() + " in " + command + "\n";
    }
    return {};
}

GsReply GsBridge::Impl::PageDone(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 3 || operands[0].type != GsToken::Type::Integer || !operands[1].IsNumber() ||
        !operands[2].IsNumber())
        return GsReply::Error("syntaxerror");
    int count = int(operands[0].integer);
    if (m_options.kind != GsKind::Render || count <= m_lastPage) return {};
    // BeginPage runs after pdfwrite closed the page: its file is complete. The
    // request itself may be forged by the job, so the file must show it: a plain
    // file in the job's folder that the interpreter no longer holds open. It is
    // kept open as it was checked: the interpreter goes on with the next page
    // while this one renders (RenderPending), and the job could put a link to
    // another file under its name meanwhile.
    for (int page = m_lastPage + 1; page <= count; ++page) {
        GsPageDone done;
        done.pageNumber = page;
        done.pdfPath = PageFile(m_options.tempFolder, page);
        done.state = m_state;
        done.state.pageWidth = operands[1].Number();
        done.state.pageHeight = operands[2].Number();
        GsHeldFile file = GsHeldFile::OpenPlain(done.pdfPath);
        struct stat info;
        if (!file.ok() || ::fstat(file.fd(), &info) != 0 || m_process.HoldsOpen(info.st_dev, info.st_ino)) {
            m_process.Abandon("it announced page " + std::to_string(page) + " before the page was written");
            return GsReply::Error("ioerror");
        }
        done.pdfFile = file.release();
        m_pending.push_back(std::move(done));
        m_state.pdfPages.clear();
    }
    m_lastPage = count;
    return {};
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
const GsPageState& GsBridge::pageState() const { return m_impl->pageState(); }

}  // namespace gsbridge
