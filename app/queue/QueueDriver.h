#pragma once
#include "app/queue/HFJobLog.h"

#include <functional>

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

    // One timer step: with scan, the hot-folder scan first (of every running folder, or with
    // dueOnly of those whose ScanFrequency has passed); then the waiting jobs start. The scan's
    // result (0 when it found nothing wrong); errors receive its messages.
    int Tick(ErrStack& errors, bool scan, bool dueOnly = false);
    void StartQueuedJobs();
    // 0 when the job's worker runs; a job that cannot start is rejected at once.
    int StartJob(HFJob* job);
    // A progress row of the plug-in arrived: a plug-in that waits for its printer goes back to
    // the front of the pending list.
    void OnProgressRow(Plugin* plugin);
    // The plug-in's worker ended with result: the post-processing's result (0 when all went
    // well, HFJob::kDiskFull when it stopped the job's hot folder for lack of space).
    int OnFinished(Plugin* plugin, int result);
    void SetClosePending(bool pending) { m_closePending = pending; }
    bool IsClosePending() const { return m_closePending; }
    void SetExitPending(bool pending) { m_exitPending = pending; }
    bool IsExitPending() const { return m_exitPending; }

    // The jobs that still have a worker: the running ones and the pending ones whose worker
    // waits to be resumed (a print job waiting for its printer).
    int CountLive() const;
    static bool HasLiveWorker(const HFJob* job);
    // Asks a job with a worker to stop: it ends through its finish message and is rejected.
    // False when the job has no worker.
    static bool CancelLive(HFJob* job);
    // The close of the queue: true when nothing runs and the queue may close now. Otherwise the
    // close becomes pending (no job starts any more) and, when askStop answers yes, every job
    // with a worker is cancelled; the queue then closes after the last job's end (onClosed).
    bool RequestClose(const std::function<bool()>& askStop);
    // Called once the last job of a pending close finished cleanly, with the exit-pending flag.
    std::function<void(bool exitPending)> onClosed;
    // Takes each finished job's log, piece by piece, for the RIP log; unset, the logs go nowhere.
    std::function<void(const char* text)> appendToRipLog;

    HFJobLog& GetJobLog() { return m_jobLog; }

  private:
    // The post-processing result (0 when all went well).
    int FinishJob(HFJob* job);
    // The ended job's post-processing and its line in the monthly job log, which says what
    // failed: 0, or the failure, written into the job's log.
    int PostProcess(HFJob* job);
    // The ripped files of a job whose post-processing failed that are still in the temporary
    // folder (nothing moves them from there any more).
    static void RemoveRipsLeftInTemp(HFJob* job);
    // The job's log into the RIP log (lines of at most 1000 characters, then a blank line); then
    // a rejected job's log file is closed and kept, a completed job's text kept and its file deleted.
    void CopyJobLogToRipLog(HFJob* job);

    HotFolderMgr& m_manager;
    QBXOptsDb& m_prefs;
    PIProgress& m_progress;
    HFJobLog m_jobLog;
    bool m_closePending = false;
    bool m_exitPending = false;
};
