/*
 * Drives the running program to a queued and finished job: it hands over a file, presses Print on
 * the sheet that opens, and watches the queue. The queue is fetched from Program on each call,
 * since it may not exist yet. A missing queue or monitor is recorded as a test failure and also
 * returned as null or false, so callers can stop.
 */
#include "tests/scenarios/Road.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "app/CDlgHFMonitor.h"
#include "app/CQueueDoc.h"
#include "app/queue/HFJob.h"
#include "app/queue/HotFolderMgr.h"
#include "dialogs/CPrintPropertySheet.h"
#include "platform/mfc/CTabCtrl.h"
#include "res/resource.h"
#include "tests/app/QueueWindowSupport.h"
#include "tests/scenarios/Operator.h"
#include "tests/scenarios/Program.h"

namespace scenario {

CPrintPropertySheet* AsSheet(QWidget* dialog) { return dynamic_cast<CPrintPropertySheet*>(CWnd::FromWidget(dialog)); }

bool QueueFile(Program& program, const std::string& file) {
    bool printed = false;
    // The handler sets printed by reference. Its ASSERT_NE leaves only the lambda, so without the
    // right sheet printed stays false.
    WithModal([&] { EXPECT_EQ(program.HandOver(file), 0); },
              [&](QWidget* dialog) {
                  CPrintPropertySheet* sheet = AsSheet(dialog);
                  ASSERT_NE(sheet, nullptr) << "the hand-over opened " << Describe(dialog);
                  printed = Click(Control(sheet, IDOK));
              });
    return printed;
}

CDlgHFMonitor* OpenMonitor(Program& program) {
    if (!ChooseMenu(program.Window(), {"View", "Queue Window..."})) return nullptr;
    CQueueDoc* queue = program.Queue();
    CDlgHFMonitor* monitor = queue ? queue->GetMonitor() : nullptr;
    if (!monitor) ADD_FAILURE() << "Queue Window showed no monitor";
    else WaitFor([&] { return monitor->GetWidget()->isVisible(); }, 5000);
    return monitor;
}

std::string TabTitle(CDlgHFMonitor* monitor, int tab) {
    auto* tabs = monitor ? static_cast<CTabCtrl*>(monitor->GetDlgItem(IDC_HFM_TAB)) : nullptr;
    return tabs ? app_test::TabText(*tabs, tab) : "";
}

HotFolderMgr* Manager(Program& program) {
    CQueueDoc* queue = program.Queue();
    if (!queue) ADD_FAILURE() << "nothing made the queue";
    return queue ? &queue->GetManager() : nullptr;
}

// False means either no queue or that boundMs ran out.
bool WaitForIdleQueue(Program& program, int boundMs) {
    HotFolderMgr* manager = Manager(program);
    if (!manager) return false;
    // Both lists are read afresh on each poll. Held jobs don't count: two held jobs with nothing
    // running are idle, while one unheld job is not.
    auto ready = [&] {
        for (HFJob* job = manager->GetPending(); job; job = job->Next())
            if (!(job->GetState() & kJobHeld)) return false;
        return manager->GetRunning() == nullptr;
    };
    return WaitFor(ready, boundMs);
}

}  // namespace scenario
