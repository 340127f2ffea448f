// The processing monitor as the operator works it: three files queued while the printer takes
// no data, so that the first job stays running; the pending list reordered
// (Move Up, and a beep where nothing can move), a job held and restarted, the running job
// deleted (it is cancelled and rejected); the others printed once the printer takes data
// again; the completed and rejected tabs with their times; Clear List.
#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "app/CDlgHFMonitor.h"
#include "app/queue/HFJob.h"
#include "app/queue/HotFolderMgr.h"
#include "platform/mfc/MessageBeep.h"
#include "res/resource.h"
#include "tests/scenarios/Desktop.h"
#include "tests/scenarios/Operator.h"
#include "tests/scenarios/Program.h"
#include "tests/scenarios/Road.h"
#include "tests/scenarios/Sight.h"
#include "widgets/CEditWnd.h"

namespace scenario {
namespace {

QWidget* List(CDlgHFMonitor* monitor) { return Control(monitor, IDC_HFM_LIST); }
QWidget* Button(CDlgHFMonitor* monitor, int number) {
    static constexpr int kIds[] = {IDC_HFM_BUTTON1, IDC_HFM_BUTTON2, IDC_HFM_BUTTON3, IDC_HFM_BUTTON4};
    return Control(monitor, kIds[number - 1]);
}

// The row of the job named so, clicked.
bool SelectRow(CDlgHFMonitor* monitor, const std::string& name) {
    QPoint at;
    QWidget* viewport = RowAt(List(monitor), name, &at);
    if (!viewport) {
        ADD_FAILURE() << "no row " << name;
        return false;
    }
    return Click(viewport, at);
}

// The first column of the rows, or the whole rows.
std::vector<std::string> Names(CDlgHFMonitor* monitor) {
    std::vector<std::string> names;
    for (const std::string& row : Rows(List(monitor))) names.push_back(row.substr(0, row.find('|')));
    return names;
}
std::string Second(CDlgHFMonitor* monitor, const std::string& name) {
    for (const std::string& row : Rows(List(monitor)))
        if (row.substr(0, row.find('|')) == name) return row.substr(row.find('|') + 1);
    return "(no row " + name + ")";
}

// The seconds an elapsed time "h:mm:ss" reads, or -1.
int Seconds(const std::string& text) {
    int h, m, s;
    return std::sscanf(text.c_str(), "%d:%d:%d", &h, &m, &s) == 3 ? (h * 60 + m) * 60 + s : -1;
}

// An elapsed time of less than a minute, as these short jobs take.
bool IsElapsed(const std::string& text) {
    int h, m, s;
    char end;
    return std::sscanf(text.c_str(), "%d:%2d:%2d%c", &h, &m, &s, &end) == 3 && h == 0 && m == 0 && s < 60;
}

TEST(Monitor, HoldMoveAndDeleteARunningJobThenTheCompletedAndRejectedTabsShowTheirTimes) {
    const std::string corpus = CorpusInput("text_graphic_image.pdf");
    if (corpus.empty()) GTEST_SKIP() << "no text_graphic_image.pdf in the corpus";
    ASSERT_TRUE(OnScreen()) << "needs Xvfb";
    Program program(Program::Settings::kStallingPrinter);
    const std::string first = program.CopyIn(corpus);
    ASSERT_TRUE(program.Start());
    CDlgHFMonitor* monitor = OpenMonitor(program);
    ASSERT_NE(monitor, nullptr);

    // The printer takes no data: the first job keeps running in its print stage.
    const std::string names[] = {"a.pdf", "b.pdf", "c.pdf"};
    for (const std::string& name : names) {
        const std::string file = program.Folder() + "/in/" + name;
        std::filesystem::copy_file(first, file, std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(QueueFile(program, file));
    }
    HotFolderMgr* manager = Manager(program);
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(WaitFor([&] { return manager->GetRunning() && TabTitle(monitor, 0) == "Pending (3 files)"; }, 30000))
        << TabTitle(monitor, 0);
    EXPECT_TRUE(WaitFor([&] { return Second(monitor, "a.pdf") == "Processing..."; }, 10000))
        << Second(monitor, "a.pdf");
    EXPECT_EQ(Names(monitor), (std::vector<std::string>{"a.pdf", "b.pdf", "c.pdf"}));
    Shoot(monitor->GetWidget()->window(), "monitor-pending");

    // Move Up: c before b; once more and it would pass the running job, which beeps.
    tess_mfc::TakeBeeps();
    ASSERT_TRUE(SelectRow(monitor, "c.pdf"));
    EXPECT_EQ(Text(Button(monitor, 2)), "Move Up");
    EXPECT_TRUE(Click(Button(monitor, 2)));
    EXPECT_TRUE(WaitFor([&] { return Names(monitor) == std::vector<std::string>{"a.pdf", "c.pdf", "b.pdf"}; }, 5000));
    EXPECT_TRUE(tess_mfc::TakeBeeps().empty());
    EXPECT_TRUE(Click(Button(monitor, 2)));
    EXPECT_EQ(tess_mfc::TakeBeeps().size(), 1u) << "Move Up past the running job did not beep";
    EXPECT_EQ(Names(monitor), (std::vector<std::string>{"a.pdf", "c.pdf", "b.pdf"}));

    // Hold b: its status says so and the button offers Restart.
    ASSERT_TRUE(SelectRow(monitor, "b.pdf"));
    EXPECT_EQ(Text(Button(monitor, 1)), "Hold");
    EXPECT_TRUE(Click(Button(monitor, 1)));
    EXPECT_TRUE(WaitFor([&] { return Second(monitor, "b.pdf") == "On hold"; }, 5000)) << Second(monitor, "b.pdf");
    EXPECT_EQ(Text(Button(monitor, 1)), "Restart");

    // Delete the running job: it is cancelled and ends on the rejected tab.
    ASSERT_TRUE(SelectRow(monitor, "a.pdf"));
    EXPECT_TRUE(Click(Button(monitor, 1)));
    EXPECT_EQ(tess_mfc::TakeBeeps().size(), 1u) << "holding the running job did not beep";
    EXPECT_TRUE(Click(Button(monitor, 4)));
    ASSERT_TRUE(WaitFor([&] { return manager->GetRejected() != nullptr; }, 60000)) << "the running job kept running";
    EXPECT_TRUE(WaitFor([&] { return TabTitle(monitor, 2) == "Rejected (1 file)"; }, 5000)) << TabTitle(monitor, 2);
    Shoot(monitor->GetWidget()->window(), "monitor-deleted");

    // c runs next (b is held) and stalls too; the times shown are its own.
    ASSERT_TRUE(WaitFor([&] { return Second(monitor, "c.pdf") == "Processing..."; }, 30000))
        << Second(monitor, "c.pdf");
    HFJob* running = manager->GetRunning();
    ASSERT_NE(running, nullptr);
    char started[32];
    const std::time_t start = running->GetStartTime();
    std::strftime(started, sizeof started, "%X", std::localtime(&start));
    EXPECT_TRUE(WaitFor([&] { return Text(Control(monitor, IDC_HFM_STARTED)) == started; }, 3000))
        << Text(Control(monitor, IDC_HFM_STARTED)) << " for a job started at " << started;
    // Its elapsed time counts up while it stalls: after a second or two, seconds, no minutes.
    auto elapsed = [&] { return Text(Control(monitor, IDC_HFM_ELAPSED)); };
    EXPECT_TRUE(WaitFor([&] { return Seconds(elapsed()) >= 2; }, 10000)) << elapsed();
    EXPECT_TRUE(IsElapsed(elapsed())) << elapsed();

    // The printer takes data again: c prints; b waits on hold until Restart.
    program.Printer().StopStalling();
    ASSERT_TRUE(WaitForIdleQueue(program));
    EXPECT_TRUE(WaitFor([&] { return TabTitle(monitor, 1) == "Completed (1 file)"; }, 5000)) << TabTitle(monitor, 1);
    EXPECT_EQ(Names(monitor), (std::vector<std::string>{"b.pdf"}));
    ASSERT_TRUE(SelectRow(monitor, "b.pdf"));
    EXPECT_TRUE(Click(Button(monitor, 1)));
    EXPECT_TRUE(WaitFor([&] { return manager->GetRunning() != nullptr || !manager->GetPending(); }, 10000));
    ASSERT_TRUE(WaitForIdleQueue(program));
    EXPECT_TRUE(WaitFor([&] { return TabTitle(monitor, 1) == "Completed (2 files)"; }, 5000)) << TabTitle(monitor, 1);
    EXPECT_EQ(TabTitle(monitor, 0), "Pending (0 files)");
    EXPECT_GT(program.Printer().ReceivedSize(), 0u);

    // The completed tab: the jobs in their order with their elapsed times, Reprint offered.
    ASSERT_TRUE(ClickTab(monitor->GetDlgItem(IDC_HFM_TAB), "Completed (2 files)"));
    EXPECT_EQ(Names(monitor), (std::vector<std::string>{"c.pdf", "b.pdf"}));
    EXPECT_TRUE(IsElapsed(Second(monitor, "c.pdf"))) << Second(monitor, "c.pdf");
    EXPECT_TRUE(IsElapsed(Second(monitor, "b.pdf"))) << Second(monitor, "b.pdf");
    EXPECT_EQ(Text(Button(monitor, 1)), "Clear List");
    EXPECT_EQ(Text(Button(monitor, 2)), "Reprint");
    EXPECT_FALSE(Button(monitor, 3)->isVisible());
    Shoot(monitor->GetWidget()->window(), "monitor-completed");

    // The rejected tab: the deleted job at the time it was rejected (today, to the minute).
    ASSERT_TRUE(ClickTab(monitor->GetDlgItem(IDC_HFM_TAB), "Rejected (1 file)"));
    EXPECT_EQ(Names(monitor), (std::vector<std::string>{"a.pdf"}));
    char day[8];
    const std::time_t now = std::time(nullptr);
    std::strftime(day, sizeof day, "%a ", std::localtime(&now));
    EXPECT_EQ(Second(monitor, "a.pdf").rfind(day, 0), 0u) << Second(monitor, "a.pdf");
    EXPECT_EQ(Text(Button(monitor, 2)), "File's Log...");
    Shoot(monitor->GetWidget()->window(), "monitor-rejected");

    // Clear List empties the tab.
    EXPECT_TRUE(Click(Button(monitor, 1)));
    EXPECT_TRUE(WaitFor([&] { return TabTitle(monitor, 2) == "Rejected (0 files)"; }, 5000)) << TabTitle(monitor, 2);
    EXPECT_TRUE(Rows(List(monitor)).empty());
    program.ExpectNoBoxes("the monitor");
    EXPECT_TRUE(program.Exit());
}

// The rejected job's File's Log... window shows the log's lines one under the other, not
// with an empty line after each (the log ends its lines with CR LF).
TEST(Monitor, TheFilesLogOfARejectedJobShowsItsLinesSingleSpaced) {
    ASSERT_TRUE(OnScreen()) << "needs Xvfb";
    Program program;
    ASSERT_TRUE(program.Start());
    const std::string broken = program.Folder() + "/in/broken.ps";
    std::filesystem::create_directories(program.Folder() + "/in");
    std::ofstream(broken) << "%!PS-Adobe-3.0\n/undefinedname_of_this_page load\nshowpage\n";
    CDlgHFMonitor* monitor = OpenMonitor(program);
    ASSERT_NE(monitor, nullptr);
    ASSERT_TRUE(QueueFile(program, broken));
    ASSERT_TRUE(WaitForIdleQueue(program));
    ASSERT_TRUE(WaitFor([&] { return TabTitle(monitor, 2) == "Rejected (1 file)"; }, 5000)) << TabTitle(monitor, 2);
    ASSERT_TRUE(ClickTab(monitor->GetDlgItem(IDC_HFM_TAB), "Rejected (1 file)"));
    ASSERT_TRUE(SelectRow(monitor, "broken.ps"));
    EXPECT_TRUE(Click(Button(monitor, 2)));
    ASSERT_TRUE(WaitFor([&] { return monitor->GetLogWindow() != nullptr; }, 5000)) << "no log window";
    const std::string text = Text(monitor->GetLogWindow()->GetEdit().GetWidget());
    EXPECT_FALSE(text.empty());
    // Double-spaced, every line has an empty one after it.
    int empty = 0, lines = 0;
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        ++(end == at ? empty : lines);
        at = end + 1;
    }
    EXPECT_LT(empty, lines / 2) << empty << " empty lines among " << lines << ": " << text.substr(0, 300);
    EXPECT_EQ(text.find("\r"), std::string::npos) << "the window shows the carriage returns";
}

}  // namespace
}  // namespace scenario
