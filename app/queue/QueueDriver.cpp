#include "app/queue/QueueDriver.h"

#include "app/queue/HFJob.h"
#include "app/queue/HotFolder.h"
#include "app/queue/HotFolderMgr.h"
#include "app/queue/NameGrouper.h"
#include "core/base/ErrStack.h"
#include "core/options/QBXOptsDb.h"
#include "jobs/Plugin.h"

#include <ctime>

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
        // A preference file without the key still lets one job run at a time.
        const long limit = m_prefs.GetLong("maxHFJobs", 1L);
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
            if (job->GetHotFolder().PostProcess_Error(&errors, *job) != 0) job->GetLog().WriteErrors(&errors, true);
            m_jobLog.WriteHFLog(*job, m_prefs);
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
    m_jobLog.WriteHFLog(*job, m_prefs);
    ErrStack errors;
    HotFolder& folder = job->GetHotFolder();
    const int r = (job->GetState() & kJobComplete) ? folder.PostProcess_Complete(&errors, *job)
                                                   : folder.PostProcess_Error(&errors, *job);
    if (r != 0) job->GetLog().WriteErrors(&errors, true);
    CopyJobLogToRipLog(job);
    if (r == 0 && m_closePending && CountLive() == 0 && onClosed) onClosed(m_exitPending);
    return r;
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
