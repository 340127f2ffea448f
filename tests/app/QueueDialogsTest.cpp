// The queue's small dialogs, headless: the progress dialog runs jobs of real worker threads and
// is driven from inside its modal loop; message boxes are answered by the test. Pictures of the
// progress dialog at three rows and of the preflight conditions are kept as test artefacts
// (test-artefacts/queue-progress-three-rows.png, queue-preflight-conditions.png in the build tree).
#include "app/queuedialogs/CDlgNewProcOpts.h"
#include "app/queuedialogs/CDlgProgress.h"
#include "app/queuedialogs/CDlgRIPErrors.h"
#include "core/base/ErrStack.h"
#include "core/options/QBXOptsDb.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/MessageBeep.h"
#include "platform/win32/win32_messagebox.h"
#include "res/TessalineResources.h"
#include "res/resource.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/XDisplay.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace {

using jobs_test::TestPlugin;

class QueueDialogs : public testing::Test {
  protected:
    // The beeps left by earlier tests are taken and dropped here, so that a test that checks for
    // beeps sees just its own.
    void SetUp() override {
        tess_test::EnsureQtApp();
        tess_mfc::RegisterResources(&TessalineResources());
        tess_mfc::TakeBeeps();
    }
    // The sinks the tests install capture their locals by reference, so an empty one takes their
    // place before another test can raise a box.
    void TearDown() override { Win32SetMessageBoxSink({}); }
};

// Calls step from inside the modal loop that starts next, again and again until it answers true.
void WhileModal(std::function<bool()> step) {
    // With interval 0 the timer fires on each turn of the event loop, but not before DoModal runs
    // that loop, so call this first. The step may hold references to the test's locals and must
    // therefore answer true before the dialog goes.
    auto* timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step = std::move(step)] {
        if (!step()) return;
        timer->stop();
        // The running lambda, and the step inside it, belong to this timer's connection. Deleting
        // the timer at once would destroy them in mid-call.
        timer->deleteLater();
    });
    timer->start();
}

// A client rectangle starts at 0, 0, so its bottom is the height.
int ClientHeight(CWnd& wnd) {
    RECT r;
    wnd.GetClientRect(&r);
    return r.bottom;
}

// Qt calls a widget visible only while its window is shown too, so this answers usefully only
// inside the modal loop.
bool Shown(CWnd& dialog, int id) { return dialog.GetDlgItem(id)->GetWidget()->isVisible(); }

// Sends what a control sends its parent: the id in the low word, the notification code in the high
// word. SendMessage returns after the handler has run, so callers can check the outcome on the
// next line.
void Command(CWnd& dialog, int id, UINT code = BN_CLICKED) {
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, code),
                       reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->GetSafeHwnd()));
}

// The job and the modal step take turns through three promises: the job waits at one row, at
// three, and at one again, while the step measures the dialog and then releases it. Without them
// the job could be over before a height was read.
TEST_F(QueueDialogs, ProgressGrowsToTheRowsInUseAndShrinksBack) {
    TestPlugin plugin;
    std::promise<void> begin, shrink, end;
    plugin.run = [&](TestPlugin& p) {
        begin.get_future().wait();
        p.SetRowCount(3);
        for (int i = 0; i < 3; ++i) p.GetRow(i).caption = "Row " + std::to_string(i);
        // 3 of 4 makes 75 percent, the bar position the step waits for before it measures three
        // rows.
        p.GetRow(2).total = 4, p.GetRow(2).done = 3;
        p.PostProgressRows();
        shrink.get_future().wait();
        p.SetRowCount(1);
        p.PostProgressRows();
        end.get_future().wait();
        return 0;
    };
    CDlgProgress dialog(nullptr, &plugin);
    int stage = 0, oneRow = 0, threeRows = 0, backToOne = 0;
    WhileModal([&] {
        if (stage == 0) {
            oneRow = ClientHeight(dialog);
            EXPECT_TRUE(Shown(dialog, IDC_PROGRESS_ROW_BAR0));
            EXPECT_FALSE(Shown(dialog, IDC_PROGRESS_ROW_BAR0 + 1));
            begin.set_value();
            // The comma moves to the next stage and still answers false, so the timer calls again
            // and each promise is set only once.
            return ++stage, false;
        }
        auto* bar = static_cast<CProgressCtrl*>(dialog.GetDlgItem(IDC_PROGRESS_ROW_BAR0 + 2));
        // The row count alone is not enough: the bar's position shows that the posted values have
        // reached the controls as well.
        if (stage == 1 && dialog.GetRowsInUse() == 3 && bar->GetPos() == 75) {
            threeRows = ClientHeight(dialog);
            EXPECT_TRUE(Shown(dialog, IDC_PROGRESS_ROW_LABEL0 + 2));
            EXPECT_FALSE(Shown(dialog, IDC_PROGRESS_ROW_LABEL0 + 3));
            CString caption;
            dialog.GetDlgItem(IDC_PROGRESS_ROW_LABEL0 + 2)->GetWindowText(caption);
            EXPECT_STREQ(caption, "Row 2");
            dialog.GetWidget()->grab().save(tess_test::ArtefactPath("queue-progress-three-rows").c_str());
            shrink.set_value();
            return ++stage, false;
        }
        if (stage == 2 && dialog.GetRowsInUse() == 1) {
            backToOne = ClientHeight(dialog);
            EXPECT_FALSE(Shown(dialog, IDC_PROGRESS_ROW_LABEL0 + 1));
            // The buttons stay inside the dialog, below the last row shown.
            RECT button, bar;
            dialog.GetDlgItem(IDC_PROGRESS_PAUSE)->GetWindowRect(&button);
            dialog.GetDlgItem(IDC_PROGRESS_ROW_BAR0)->GetWindowRect(&bar);
            // GetWindowRect gives screen coordinates. Both rectangles are brought into the
            // dialog's own, where the client height is the lower limit for the button.
            dialog.ScreenToClient(&button), dialog.ScreenToClient(&bar);
            EXPECT_GT(button.top, bar.bottom);
            EXPECT_LE(button.bottom, backToOne);
            end.set_value();
            return true;
        }
        return false;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_GT(threeRows, oneRow);
    EXPECT_EQ(backToOne, oneRow);
}

TEST_F(QueueDialogs, ProgressCancelQuestionPausesTheJobAndNoRestoresTheStatusBefore) {
    for (bool pausedBefore : {false, true}) {
        SCOPED_TRACE(pausedBefore ? "paused before" : "running before");
        TestPlugin plugin;
        std::promise<void> end;
        // The job stays in its run until the step has finished with the questions, so it cannot
        // end the dialog while one is being asked.
        plugin.run = [&](TestPlugin&) {
            end.get_future().wait();
            return 0;
        };
        CDlgProgress dialog(nullptr, &plugin);
        std::vector<int> statusWhileAsked;
        std::vector<std::string> asked;
        // One answer for each expected question: the first is No, the second Yes. The list is
        // empty after that, so a third question must not reach the sink.
        std::vector<int> answers = {IDNO, IDYES};
        Win32SetMessageBoxSink([&](HWND, const char* text, const char* caption, unsigned) {
            // The status is read while the box is up. It has to be paused in both passes, whether
            // the job was running or already paused.
            statusWhileAsked.push_back(dialog.GetStatus());
            asked.push_back(std::string(text) + "|" + caption);
            const int answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        });
        WhileModal([&] {
            if (pausedBefore) Command(dialog, IDC_PROGRESS_PAUSE);
            const int before = dialog.GetStatus();
            EXPECT_EQ(before, pausedBefore ? PIProgress::kPaused : PIProgress::kRun);
            CString pauseText;
            dialog.GetDlgItem(IDC_PROGRESS_PAUSE)->GetWindowText(pauseText);
            EXPECT_STREQ(pauseText, pausedBefore ? "Continue" : "Pause");
            Command(dialog, IDCANCEL);  // No
            EXPECT_EQ(dialog.GetStatus(), before);
            EXPECT_TRUE(dialog.GetDlgItem(IDC_PROGRESS_PAUSE)->IsWindowEnabled());
            Command(dialog, IDCANCEL);  // Yes
            EXPECT_EQ(dialog.GetStatus(), PIProgress::kCancel);
            EXPECT_FALSE(dialog.GetDlgItem(IDC_PROGRESS_PAUSE)->IsWindowEnabled());
            Command(dialog, IDCANCEL);  // already cancelling: no third question
            end.set_value();
            return true;
        });
        // The job itself returns 0, yet the dialog answers IDCANCEL: the confirmed cancel
        // outweighs the job's result.
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(statusWhileAsked, (std::vector<int>{PIProgress::kPaused, PIProgress::kPaused}));
        EXPECT_EQ(asked, (std::vector<std::string>{"Cancel?|Confirmation", "Cancel?|Confirmation"}));
    }
}

// A plug-in whose start fails with a reason on the error stack.
class UnstartablePlugin : public TestPlugin {
  public:
    // Fails in the call itself and never gets to the run function that the test sets.
    int Process(ErrStack* errors, PIProgress*) override {
        errors->Push(-1, "no worker today");
        return -1;
    }
};

// No modal step is needed here, as each dialog ends by itself. A result of 0 gives IDOK and a
// result of 1 gives kFailed, both without a box; a failed start gives kFailed and one warning box.
TEST_F(QueueDialogs, ProgressEndsWithTheJobsResult) {
    std::vector<std::string> boxes;
    Win32SetMessageBoxSink([&](HWND, const char* text, const char*, unsigned type) {
        boxes.push_back(text);
        EXPECT_EQ(type, MB_ICONWARNING);
        return IDOK;
    });
    struct Case {
        const char* name;
        int runResult;
        bool starts;
        INT_PTR expected;
    };
    for (const Case& c : {Case{"succeeds", 0, true, IDOK}, Case{"fails", 1, true, CDlgProgress::kFailed},
                          Case{"cannot start", 0, false, CDlgProgress::kFailed}}) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        TestPlugin runs;
        UnstartablePlugin unstartable;
        // Both operands are lvalues, so the reference binds to the object chosen and the override
        // of Process stays in effect; nothing is copied.
        TestPlugin& plugin = c.starts ? runs : unstartable;
        plugin.run = [&c](TestPlugin&) { return c.runResult; };
        CDlgProgress dialog(nullptr, &plugin);
        EXPECT_EQ(dialog.DoModal(), c.expected);
        // Without a job log the reason of a failed start is shown.
        ASSERT_EQ(boxes.size(), c.starts ? 0u : 1u);
        if (!c.starts) {
            EXPECT_NE(boxes[0].find("no worker today"), std::string::npos);
        }
    }
}

const char* const kConditionKeys[] = {"PFE_RGBColors",    "PFE_TrueTypeFonts", "PFE_SpotColors",
                                      "PFE_RGBImages",    "PFE_PresepPSFile",  "PFE_MissingFonts",
                                      "PFE_LowResImages", "PFE_JPEGCompImages"};
// The same eight conditions in the same order as the keys above.
const int kConditionIds[] = {IDC_PFE_RGB_COLORS,     IDC_PFE_TRUETYPE_FONTS, IDC_PFE_SPOT_COLORS,
                             IDC_PFE_RGB_IMAGES,     IDC_PFE_PRESEP_PS_FILE, IDC_PFE_MISSING_FONTS,
                             IDC_PFE_LOW_RES_IMAGES, IDC_PFE_JPEG_IMAGES};

TEST_F(QueueDialogs, PreflightConditionsOkWritesAllEightAndCancelNothing) {
    QBXOptsDb options;
    options.Create();
    CDlgRIPErrors dialog(nullptr, &options);
    WhileModal([&] {
        for (int id : kConditionIds) EXPECT_EQ(dialog.IsDlgButtonChecked(id), UINT(BST_UNCHECKED)) << id;
        dialog.GetWidget()->grab().save(tess_test::ArtefactPath("queue-preflight-conditions").c_str());
        Command(dialog, IDOK);
        return true;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The default "missing" tells a key that was never written from one written as false, so this
    // proves that OK stores unchecked boxes too.
    for (const char* key : kConditionKeys) EXPECT_STREQ(options.GetString(key, "missing"), "false") << key;

    // One condition is now true and the others are false. The second dialog flips one box each way
    // before Cancel, so a stray write in either direction would show.
    options.SetBool("PFE_SpotColors", true);
    CDlgRIPErrors again(nullptr, &options);
    WhileModal([&] {
        EXPECT_EQ(again.IsDlgButtonChecked(IDC_PFE_SPOT_COLORS), UINT(BST_CHECKED));
        again.CheckDlgButton(IDC_PFE_SPOT_COLORS, BST_UNCHECKED);
        again.CheckDlgButton(IDC_PFE_MISSING_FONTS, BST_CHECKED);
        Command(again, IDCANCEL);
        return true;
    });
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    EXPECT_TRUE(options.GetBool("PFE_SpotColors"));
    EXPECT_FALSE(options.GetBool("PFE_MissingFonts"));
}

class NamedPlugin : public TestPlugin {
  public:
    // Keeps the pointer and not a copy, so the name must outlive the plug-in; the test passes
    // string literals.
    NamedPlugin(const char* name, bool listed) : m_name(name), m_listed(listed) {}
    const char* GetDisplayName() override { return m_name; }
    bool ShowInProcessList() override { return m_listed; }

  private:
    const char* m_name;
    bool m_listed;
};

TEST_F(QueueDialogs, HotFolderTypeOffersTheListedPluginsAndTheLastOfANameWins) {
    NamedPlugin print("Print", false), first("Preview", true), other("Archive", true), second("Preview", true);
    NodeDoubleLink* head = nullptr;
    for (NamedPlugin* p : {&print, &first, &other, &second}) p->PushBack(&head);
    // Starts out set, so that the check after the constructor shows that the dialog clears the
    // choice before the user makes one.
    Plugin* chosen = &print;
    CDlgNewProcOpts dialog(nullptr, &chosen, &print);
    EXPECT_EQ(chosen, nullptr);
    WhileModal([&] {
        auto* list = static_cast<CListBox*>(dialog.GetDlgItem(IDC_NPO_LIST));
        std::vector<std::string> shown;
        for (int i = 0; i < list->GetCount(); ++i) {
            CString text;
            list->GetText(i, text);
            shown.emplace_back(text);
        }
        EXPECT_EQ(shown, (std::vector<std::string>{"Preview", "Archive", "Preview"}));
        Command(dialog, IDOK);  // nothing selected: a beep, the dialog stays
        EXPECT_EQ(tess_mfc::TakeBeeps(), std::vector<UINT>{MB_OK});
        EXPECT_TRUE(dialog.IsModal());
        // Row 0 is the first "Preview", but the choice comes out as the second: the plug-in is
        // settled by its name, and the later one in the list wins.
        list->SetCurSel(0);
        Command(dialog, IDC_NPO_LIST, LBN_DBLCLK);
        return true;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(chosen, &second);
}

}  // namespace
