#pragma once
#include "app/queue/HFJobLog.h"

class ErrStack;
class HFJob;
class HotFolderMgr;
class PIProgress;
class Plugin;
class QBXOptsDb;

// The processing monitor's work without its window: the timer step that starts waiting jobs
// (and scans the hot folders when asked), and the handling of a job's progress and end
// messages. The monitor window and the tests both drive the queue through it.
class QueueDriver {
  public:
    QueueDriver(HotFolderMgr& manager, QBXOptsDb& prefs, PIProgress& progress);

    // One timer step: with scan, the hot-folder scan first; then the waiting jobs start.
    // The scan's result (0 when it found nothing wrong); errors receive its messages.
    int Tick(ErrStack& errors, bool scan);
    void StartQueuedJobs();
    // 0 when the job's worker runs; a job that cannot start is rejected at once.
    int StartJob(HFJob* job);
    // A progress row of the plug-in arrived: a plug-in that waits for its printer goes back to
    // the front of the pending list.
    void OnProgressRow(Plugin* plugin);
    // The plug-in's worker ended with result.
    void OnFinished(Plugin* plugin, int result);
    void SetClosePending(bool pending) { m_closePending = pending; }

    HFJobLog& GetJobLog() { return m_jobLog; }

  private:
    void FinishJob(HFJob* job);

    HotFolderMgr& m_manager;
    QBXOptsDb& m_prefs;
    PIProgress& m_progress;
    HFJobLog m_jobLog;
    bool m_closePending = false;
};
