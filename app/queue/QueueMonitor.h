#pragma once
#include <string>

class HFJob;
class HotFolderMgr;

// The processing monitor's rules that need no window: the status texts, the elapsed and
// percentage figures of its fields and bars, the tab titles, and its commands on the pending
// list. Each command answers false when it has nothing to act on (the window beeps).
namespace QueueMonitor {

constexpr int kPendingTab = 0, kCompletedTab = 1, kRejectedTab = 2;
constexpr int kProgressRows = 10;

// The status of a job's state bits, the first that holds of held, folder held, canceling,
// processing and arriving; empty for any other state.
std::string GetStateText(int state);
// "h:mm:ss" with the hours taken modulo 24 (whole days are not shown).
std::string FormatElapsed(long long seconds);
// A completed job's time in its list, "hh:mm:ss" with the hours taken modulo 24.
std::string FormatJobTime(long long seconds);
// The percentage of a progress row, always within 0..100 (0 for a total of 0).
int ProgressPercent(long long done, long long total);
bool IsProgressRow(int index);
// The title of a tab for its number of jobs, singular for exactly one.
std::string TabTitle(int tab, int count);

// Hold or restart a job that waits; a running job cannot be held.
bool ToggleHold(HFJob* job);
// Moves a waiting job one place up or down the pending list; neither a running job nor the
// end of the list moves.
bool MoveJob(HotFolderMgr& manager, HFJob* job, bool up);
// A running job (or one whose worker waits) is cancelled and ends through its finish message;
// any other pending job leaves the list, a hot-folder job's inputs are deleted, and it goes.
bool DeleteJob(HotFolderMgr& manager, HFJob* job);

}  // namespace QueueMonitor
