#include "app/queue/QueueDriver.h"

#include "app/queue/HFJob.h"
#include "app/queue/HotFolder.h"
#include "app/queue/HotFolderMgr.h"
#include "app/queue/NameGrouper.h"
#include "core/base/ErrStack.h"
#include "core/options/BoundedSetting.h"
#include "core/options/QBXOptsDb.h"
#include "jobs/Plugin.h"

#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

bool InList(HFJob* head, const HFJob* job) {
    for (HFJob* j = head; j; j = j->Next())
        if (j == job) return true;
    return false;
}

}  // namespace

QueueDriver::QueueDriver(HotFolderMgr& manager, QBXOptsDb& prefs, PIProgress& progress)
    : m_manager(manager), m_prefs(prefs), m_progress(progress) {}

int QueueDriver::Tick(ErrStack& errors, bool scan, bool dueOnly) {
    const int result = scan ? m_manager.Monitor(&errors, dueOnly) : 0;
    StartQueuedJobs();
    return result;
}

void QueueDriver::StartQueuedJobs() {
    for (;;) {
        // A preference file without the key still lets one job run at a time; a value that
        // would let none run at all (or is no number) is not taken as it stands.
        constexpr long kMostJobs = 64;
        const long limit = BoundedSetting(m_prefs, "maxHFJobs", 1, 1, kMostJobs, "Main.prf");
        if (m_manager.CountRunning() >= limit) return;
        // A pending close is seen before the next job takes its resources: only a job whose
        // worker waits may still go on, so that it can end.
        if (m_closePending) {
            HFJob* waiting = m_manager.GetPending();
            while (waiting && !(HasLiveWorker(waiting) && waiting->IsReady())) waiting = waiting->Next();
            if (!waiting) return;
            StartJob(waiting);
            continue;
        }
        HFJob* job = m_manager.NextReadyJob();
        if (!job) return;
        NameGrouper* grouper = job->GetHotFolder().HasGrouper() ? job->GetHotFolder().GetGrouper() : nullptr;
        // A job whose worker waits to be resumed is alive: only its own end may destroy it.
        if (!HasLiveWorker(job) && !job->CheckInputFiles(grouper ? grouper->ChecksEachName() : true)) {
            m_manager.RemovePending(job);
            delete job;
            continue;
        }
        StartJob(job);
    }
}

int QueueDriver::StartJob(HFJob* job) {
    ErrStack errors;
    Plugin* plugin = job->GetPlugin();
    if (!plugin || plugin->GetStatus() != Plugin::kWaiting) {
        if (const int result = m_manager.StartJob(&errors, job, &m_progress, nullptr); result != 0) {
            m_manager.RemovePending(job);
            m_manager.RemoveRunning(job);
            job->GetLog().WriteErrors(&errors, true);
            errors.Clear();
            job->SetState(kJobError);
            m_manager.AddRejected(job);
            PostProcess(job);
            return result;
        }
        m_manager.RemovePending(job);
        job->SetStartTime(std::time(nullptr));
    } else {
        m_manager.RemovePending(job);
        plugin->Resume();
    }
    job->SetState(kJobProcessing);
    m_manager.AddRunning(job);
    return 0;
}

void QueueDriver::OnProgressRow(Plugin* plugin) {
    HFJob* job = m_manager.FindJobByPlugin(plugin);
    if (!job || !plugin || plugin->GetStatus() != Plugin::kWaiting) return;
    // A repeated row of a job that already went back to the pending list changes nothing.
    if (!InList(m_manager.GetRunning(), job)) return;
    m_manager.RemoveRunning(job);
    job->SetState(kJobQueued | kJobArrivingExclusive);
    m_manager.AddPending(job, true);
}

int QueueDriver::OnFinished(Plugin* plugin, int result) {
    HFJob* job = m_manager.FindJobByPlugin(plugin);
    if (!job) return 0;
    if (result != 0) job->SetState(kJobError);
    return FinishJob(job);
}

int QueueDriver::FinishJob(HFJob* job) {
    // A job cancelled while its worker waited ends from the pending list; a job in neither list
    // has already been finished.
    const bool pending = InList(m_manager.GetPending(), job);
    if (!pending && !InList(m_manager.GetRunning(), job)) return 0;
    if (job->GetPlugin() && job->GetPlugin()->GetStatus() != Plugin::kOk) job->SetState(kJobError);
    m_manager.RemoveRunning(job);
    m_manager.RemovePending(job);
    if (job->GetState() & kJobError) {
        m_manager.AddRejected(job);
    } else {
        job->SetState(kJobComplete);
        m_manager.AddCompleted(job);
    }
    job->SetLastChangeTime(std::time(nullptr));
    const int r = PostProcess(job);
    CopyJobLogToRipLog(job);
    if (r == 0 && m_closePending && CountLive() == 0 && onClosed) onClosed(m_exitPending);
    return r;
}

int QueueDriver::PostProcess(HFJob* job) {
    // The title is taken while the inputs are where the job found them: the failed job's log
    // is named after it.
    job->GetTitle(job->GetPlugin());
    std::vector<std::string> inputs;
    for (int n = 0; const char* path = job->GetInputPath(n); ++n) inputs.push_back(path);
    ErrStack errors;
    HotFolder& folder = job->GetHotFolder();
    const int r = (job->GetState() & kJobComplete) ? folder.PostProcess_Complete(&errors, *job)
                                                   : folder.PostProcess_Error(&errors, *job);
    std::string failure;
    if (r != 0) {
        for (int i = 0; i < errors.GetCount(); ++i) {
            std::string text = errors.GetEntry(i).GetText();
            // The bracketed name of the operation says nothing to the reader of the job log.
            if (text.rfind('[', 0) == 0 && text.find("] ") != std::string::npos) text.erase(0, text.find("] ") + 2);
            failure += (failure.empty() ? "" : " ") + text;
        }
        failure = "Post-processing failed: " + failure;
        job->GetLog().WriteErrors(&errors, true);
        // An input left where it was would be taken again by the next scan, and ripped and
        // printed again, for ever: it waits until it changes.
        if (job->GetKind() == kHotFolderJob)
            for (const std::string& input : inputs) folder.GetUnprocessed().Remember(input);
        RemoveRipsLeftInTemp(job);
    }
    m_jobLog.WriteHFLog(*job, m_prefs, failure);
    return r;
}

void QueueDriver::RemoveRipsLeftInTemp(HFJob* job) {
    Plugin* plugin = job->GetPlugin();
    if (!plugin) return;
    const std::string temp = QueueTempFolder();
    for (Plugin::PIFile* f = plugin->GetOutputFiles(); f; f = static_cast<Plugin::PIFile*>(f->GetNext()))
        if (FolderPart(f->GetPath()) == temp) ::unlink(f->GetPath().c_str());
}

void QueueDriver::CopyJobLogToRipLog(HFJob* job) {
    VirtualLog& log = job->GetLog();
    if (appendToRipLog) {
        char piece[1001];
        for (bool first = true; log.ReadLine(piece, sizeof piece, first); first = false) appendToRipLog(piece);
        appendToRipLog("\n\n");
    }
    if (job->GetState() & kJobComplete) log.Discard(VirtualLog::ReadBack::Yes);
    else log.Close(VirtualLog::ReadBack::No, VirtualLog::Name::Keep);
}

bool QueueDriver::HasLiveWorker(const HFJob* job) {
    return job->GetPlugin() && job->GetPlugin()->GetStatus() == Plugin::kWaiting;
}

int QueueDriver::CountLive() const {
    int live = m_manager.CountRunning();
    for (HFJob* job = m_manager.GetPending(); job; job = job->Next())
        if (HasLiveWorker(job)) ++live;
    return live;
}

bool QueueDriver::CancelLive(HFJob* job) {
    if (job->GetState() & kJobProcessing) {
        job->Cancel();
        return true;
    }
    if (!HasLiveWorker(job)) return false;
    // The resume wakes the waiting worker at once; it finds the cancel and ends.
    job->GetPlugin()->SetStatus(Plugin::kCancelled);
    job->SetState(kJobCanceling);
    job->GetPlugin()->Resume();
    return true;
}

bool QueueDriver::RequestClose(const std::function<bool()>& askStop) {
    if (CountLive() == 0) return true;
    m_closePending = true;
    if (askStop && askStop()) {
        m_progress.SetStatus(PIProgress::kCancel);
        for (HFJob* job = m_manager.GetPending(); job; job = job->Next())
            if (HasLiveWorker(job)) CancelLive(job);
    }
    return false;
}
