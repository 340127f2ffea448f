/*
 * Runs the queue without anyone at the screen. TakeSwitch clears the switch from the arguments,
 * WriteMessageBoxes turns message boxes into output text, and Start sets up a hidden window whose
 * timer asks QueueOutcome four times a second how the queue stands. Once nothing is pending or
 * running, OnTimer prints the report, sets the exit code and closes the main window.
 */
#include "app/RunOnce.h"

#include <cstdio>
#include <cstring>

#include "app/CFernhallApp.h"
#include "app/CQueueDoc.h"
#include "app/queue/HFJob.h"
#include "app/queue/HotFolderMgr.h"
#include "core/base/VirtualLog.h"
#include "jobs/Plugin.h"
#include "platform/mfc/WindowClasses.h"
#include "platform/win32/win32_messagebox.h"

namespace {

constexpr const char* kSwitch = "--run-once";
constexpr const char* kClassName = "TessalineRunOnce";
constexpr UINT_PTR kWatchTimer = 1;
constexpr UINT kWatchMs = 250;

void Say(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

BEGIN_MESSAGE_MAP(RunOnce, CWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

bool RunOnce::TakeSwitch(int& argc, char** argv) {
    // Example: {prog, --run-once, a.tif} becomes {prog, a.tif} with argc 2 and argv[2] null. The
    // program's own name is kept without being compared.
    bool found = false;
    int kept = argc > 0 ? 1 : 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] && std::strcmp(argv[i], kSwitch) == 0) found = true;
        else argv[kept++] = argv[i];
    }
    if (kept < argc) argv[kept] = nullptr;
    argc = kept;
    return found;
}

void RunOnce::WriteMessageBoxes() {
    Win32SetMessageBoxSink([](HWND, const char* text, const char* caption, unsigned type) {
        Say(std::string(caption) + ": " + text + "\n");
        return Win32MessageBoxDefaultAnswer(type);
    });
}

RunOnce::Outcome RunOnce::QueueOutcome(const HotFolderMgr* queue) {
    if (!queue) return Outcome::kNoJob;
    // The order decides: unfinished jobs come first, so no verdict falls while work is left, and
    // one rejected job outweighs any number of completed ones.
    if (queue->GetPending() || queue->GetRunning()) return Outcome::kRunning;
    if (queue->GetRejected()) return Outcome::kFailed;
    return queue->GetCompleted() ? Outcome::kCompleted : Outcome::kNoJob;
}

std::string RunOnce::Report(HFJob& job, bool completed) {
    std::string text;
    Plugin* plugin = job.GetPlugin();
    if (completed && plugin) {
        for (Plugin::PIFile* f = plugin->GetOutputFiles(); f; f = static_cast<Plugin::PIFile*>(f->GetNext()))
            text += "Ripped raster file: " + f->GetPath() + "\n";
        // The job's own printer wins over the configuration's.
        for (QBXOptsDb* options : {&plugin->GetJobOptions(), &plugin->GetPrefs()}) {
            if (!options->Exists("printing_printer_type")) continue;
            if (std::strcmp(options->GetString("printing_printer_type", ""), "file") == 0)
                text += std::string("Print file: ") + options->GetString("printing_printer", "") + "\n";
            // The first options that name a printer type settle it, even when that type is not
            // "file".
            break;
        }
        return text;
    }
    text = "The job of \"" + std::string(job.GetInputPath(0) ? job.GetInputPath(0) : "") + "\" failed:\n";
    VirtualLog& log = job.GetLog();
    std::string lines = log.GetReadBackText();
    // A failed job's log was closed at its end, its file kept.
    if (!log.IsOpen() && !log.GetFileName().empty()) log.Open(nullptr, log.GetFileName().c_str());
    char line[1024];
    for (bool first = true; log.IsOpen() && log.ReadLine(line, sizeof line, first); first = false) lines += line;
    // Each log line is indented by two spaces and ends in a line break, the last one too when the
    // log lacks it.
    for (size_t start = 0; start < lines.size();) {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos) end = lines.size();
        text += "  " + lines.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return text;
}

BOOL RunOnce::Start() {
    WNDCLASS wc{};
    // The class is registered only when it is not there yet, so starting a second window does not
    // fail on it.
    if (!GetClassInfo(AfxGetInstanceHandle(), kClassName, &wc)) {
        wc.lpfnWndProc = ::DefWindowProc;
        wc.lpszClassName = kClassName;
        if (!AfxRegisterClass(&wc)) return FALSE;
    }
    // A window nobody sees: it only carries the timer.
    if (!CreateEx(0, kClassName, nullptr, 0, CRect(0, 0, 1, 1), nullptr, 0)) return FALSE;
    return SetTimer(kWatchTimer, kWatchMs) != 0;
}

void RunOnce::OnTimer(UINT_PTR id) {
    if (id != kWatchTimer) return;
    auto* app = dynamic_cast<CFernhallApp*>(AfxGetApp());
    if (!app) return;
    CQueueDoc* queue = app->GetQueueDocument(false);
    // No queue document counts as no job, so the run ends at this tick; past the kNoJob branch
    // queue is therefore not null.
    const Outcome outcome = QueueOutcome(queue ? &queue->GetManager() : nullptr);
    if (outcome == Outcome::kRunning) return;
    // Stopped before reporting, so that the report and the close come only once.
    KillTimer(kWatchTimer);
    if (outcome == Outcome::kNoJob) {
        Say("Nothing was queued to rip.\n");
    } else {
        HotFolderMgr& manager = queue->GetManager();
        HFJob* job = outcome == Outcome::kCompleted ? manager.GetCompleted() : manager.GetRejected();
        Say(Report(*job, outcome == Outcome::kCompleted));
        // The ripped raster file takes the road of opened files: into a viewer window.
        Plugin::PIFile* ripped = job->GetPlugin() ? job->GetPlugin()->GetOutputFiles() : nullptr;
        if (outcome == Outcome::kCompleted && ripped && app->GetMainFrame())
            app->GetMainFrame()->GetDropRoad().ProcessFileList({ripped->GetPath()});
    }
    app->SetExitCode(outcome == Outcome::kCompleted ? 0 : 1);
    // Posted, not sent: the close is handled after this handler has returned, with the exit code
    // already set.
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_CLOSE);
}
