#pragma once
#include <string>

#include "platform/mfc/CWnd.h"

class HotFolderMgr;
class HFJob;

// An unattended run ("--run-once" on the command line): message boxes are written to the
// standard output and answer their default button, the dropped file's job goes to the queue with
// the options of its configuration, and once the queue has nothing left to run the program says
// where the job's files are and quits: 0 when the job completed, 1 otherwise.
class RunOnce : public CWnd {
  public:
    enum class Outcome { kNoJob, kRunning, kCompleted, kFailed };

    // Takes the switch out of the arguments (argc shrinks); true when it was there.
    static bool TakeSwitch(int& argc, char** argv);
    // Message boxes from now on only write their caption and text to the standard output.
    static void WriteMessageBoxes();
    // What the queue's jobs have come to; a null queue has no job.
    static Outcome QueueOutcome(const HotFolderMgr* queue);
    // What a finished job tells the user: the ripped raster files and the print file when it
    // completed, its log when it failed.
    static std::string Report(HFJob& job, bool completed);

    // Watches the program's queue from now on.
    BOOL Start();

  protected:
    void OnTimer(UINT_PTR id) override;
    DECLARE_MESSAGE_MAP()
};
