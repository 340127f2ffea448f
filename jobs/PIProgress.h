#pragma once
#include <mutex>

#include "jobs/JobMessages.h"
#include "jobs/PIProgressRow.h"
#include "platform/win32/win32_types.h"

// The channel between running jobs and the window that shows them: every report is a posted
// message, so a worker never waits for the user-interface thread except while the window keeps
// it paused. One channel may serve every job of a window; its status reaches all of them.
class PIProgress {
  public:
    enum Status { kRun = 0, kPaused = 1, kCancel = 2 };

    PIProgress() = default;
    virtual ~PIProgress() = default;
    PIProgress(const PIProgress&) = delete;
    PIProgress& operator=(const PIProgress&) = delete;

    // The window that receives the messages.
    virtual HWND GetWindow() = 0;

    int GetStatus();
    void SetStatus(int status);
    // Back to running; called before a job's worker starts.
    void Reset() { m_status = kRun; }
    // Holds the caller while the window keeps the channel paused; false once it is cancelled.
    bool CheckContinue();

    // Each returns false when nothing was posted (the window is gone). A row that was not posted
    // is deleted here, never lost.
    bool PostRowCount(int count);
    bool PostRowUpdate(const PIProgressRow& row);
    bool PostFinished(Plugin* plugin, int result);

  private:
    std::mutex m_lock;
    int m_status = kRun;
};
