// The steps that many scenarios take on their way: a file queued through the print-option
// sheet as it opens, and the queue's windows.
#pragma once

#include <string>

class CDlgHFMonitor;
class CPrintPropertySheet;
class HFJob;
class HotFolderMgr;
class QWidget;

namespace scenario {

class Program;

// A hang bound far above the seconds a corpus page takes to rip and print.
constexpr int kJobBoundMs = 240000;

CPrintPropertySheet* AsSheet(QWidget* dialog);
// The file handed over by a second start; its sheet's Print pressed as it stands. False, with a
// failure, when no sheet came.
bool QueueFile(Program& program, const std::string& file);
// View > Queue Window; the monitor shown.
CDlgHFMonitor* OpenMonitor(Program& program);
// The monitor's tab titles as shown, and the jobs of a list as their rows.
std::string TabTitle(CDlgHFMonitor* monitor, int tab);
// The queue's manager; null (with a failure) when nothing made the queue.
HotFolderMgr* Manager(Program& program);
// Waits until neither a job is pending (unheld) nor running.
bool WaitForIdleQueue(Program& program, int boundMs = kJobBoundMs);

}  // namespace scenario
