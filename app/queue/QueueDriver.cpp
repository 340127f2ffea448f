#include "app/queue/QueueDriver.h"

#include "app/queue/HFJob.h"
#include "app/queue/HotFolder.h"
#include "app/queue/HotFolderMgr.h"
#include "app/queue/NameGrouper.h"
#include "core/base/ErrStack.h"
#include "core/options/QBXOptsDb.h"
#include "jobs/Plugin.h"

#include <ctime>

QueueDriver::QueueDriver(HotFolderMgr& manager, QBXOptsDb& prefs, PIProgress& progress)
    : m_manager(manager), m_prefs(prefs), m_progress(progress) {}

int QueueDriver::Tick(ErrStack& errors, bool scan) {
    const int result = scan ? m_manager.Monitor(&errors) : 0;
    StartQueuedJobs();
    return result;
}

void QueueDriver::StartQueuedJobs() {
    for (;;) {
        // A preference file without the key still lets one job run at a time.
        const long limit = m_prefs.GetLong("maxHFJobs", 1L);
        if (m_manager.CountRunning() >= limit) return;
        HFJob* job = m_manager.NextReadyJob();
        if (!job || m_closePending) return;
        NameGrouper* grouper = job->GetHotFolder().HasGrouper() ? job->GetHotFolder().GetGrouper() : nullptr;
        if (!job->CheckInputFiles(grouper ? grouper->ChecksEachName() : true)) {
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
    m_manager.RemoveRunning(job);
    job->SetState(kJobQueued | kJobArrivingExclusive);
    m_manager.AddPending(job, true);
}

void QueueDriver::OnFinished(Plugin* plugin, int result) {
    HFJob* job = m_manager.FindJobByPlugin(plugin);
    if (!job) return;
    if (result != 0) job->SetState(kJobError);
    FinishJob(job);
}

void QueueDriver::FinishJob(HFJob* job) {
    if (m_manager.CountRunning() == 0) return;
    if (job->GetPlugin() && job->GetPlugin()->GetStatus() != Plugin::kOk) job->SetState(kJobError);
    m_manager.RemoveRunning(job);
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
}
