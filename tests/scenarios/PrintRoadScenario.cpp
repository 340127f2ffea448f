// A file handed over by a second start of the program, the print-option sheet worked by the
// pointer and the keys (every page visited, an edit, check boxes, combo boxes), its defaults
// saved, Print; the job through the queue to the loopback printer; the next hand-over's sheet
// shows the saved options, and its Cancel queues nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <fstream>
#include <map>

#include "app/CDlgHFMonitor.h"
#include "app/CQueueDoc.h"
#include "app/queue/HFJob.h"
#include "dialogs/CPrintPropertySheet.h"
#include "jobs/Plugin.h"
#include "platform/mfc/CTabCtrl.h"
#include "platform/mfc/grid/GridCtrl.h"
#include "printers/models/PrintFileValidator.h"
#include "res/resource.h"
#include "tests/app/QueueWindowSupport.h"
#include "tests/scenarios/Desktop.h"
#include "tests/scenarios/Operator.h"
#include "tests/scenarios/Program.h"
#include "tests/scenarios/Road.h"
#include "tests/scenarios/Sight.h"

namespace scenario {
namespace {

CWnd* Page(CPrintPropertySheet* sheet, const std::string& caption) {
    for (int i = 0; i < sheet->GetPageCount(); ++i)
        if (sheet->GetPage(i)->GetCaption().str() == caption) return sheet->GetPage(i);
    return nullptr;
}

// The operator visits each page by its tab; each shows as the active page.
std::vector<std::string> VisitEveryPage(CPrintPropertySheet* sheet, const std::string& shotPrefix) {
    std::vector<std::string> captions;
    for (int i = 0; i < sheet->GetPageCount(); ++i) captions.push_back(sheet->GetPage(i)->GetCaption().str());
    for (const std::string& caption : captions) {
        if (!ClickTab(sheet->GetTabControl(), caption)) continue;
        Settle();
        CPropertyPage* active = sheet->GetActivePage();
        EXPECT_TRUE(active && active->GetCaption().str() == caption) << "the tab " << caption << " showed another page";
        EXPECT_TRUE(active && active->GetWidget()->isVisible()) << caption;
        Shoot(sheet->GetWidget(), shotPrefix + caption);
    }
    return captions;
}

TEST(PrintRoad, AHandedOverFileIsPrintedWithTheOptionsSetInTheSheetAndTheNextSheetShowsThem) {
    const std::string corpus = CorpusInput("text_graphic_image.pdf");
    if (corpus.empty()) GTEST_SKIP() << "no text_graphic_image.pdf in the corpus";
    ASSERT_TRUE(OnScreen()) << "needs Xvfb";
    Program program;
    // The sheet may have the input deleted after the job: the program works on a copy.
    const std::string pdf = program.CopyIn(corpus);
    ASSERT_TRUE(program.Start());

    std::vector<std::string> pages;
    std::string inputHandling, shapeChosen;
    WithModal([&] { EXPECT_EQ(program.HandOver(pdf), 0); },
              [&](QWidget* dialog) {
                  CPrintPropertySheet* sheet = AsSheet(dialog);
                  ASSERT_NE(sheet, nullptr) << "the hand-over opened " << Describe(dialog);
                  EXPECT_EQ(dialog->windowTitle().toStdString(), "Print");
                  pages = VisitEveryPage(sheet, "print-sheet-");
                  ASSERT_TRUE(ClickTab(sheet->GetTabControl(), "General"));
                  CWnd* general = Page(sheet, "General");
                  // Copies typed; Mirror clicked; Negative passed with Tab, Force Black Overprint
                  // reached with Tab and ticked with Space.
                  EXPECT_TRUE(TypeInto(Control(general, IDC_GEN_COPIES), "2"));
                  EXPECT_TRUE(Click(Control(general, IDC_GEN_MIRROR)));
                  Key(Qt::Key_Tab);
                  EXPECT_EQ(QApplication::focusWidget(), Control(general, IDC_GEN_NEGATIVE));
                  Key(Qt::Key_Tab);
                  EXPECT_EQ(QApplication::focusWidget(), Control(general, IDC_GEN_OVERPRINT));
                  Key(Qt::Key_Space);
                  EXPECT_TRUE(Checked(Control(general, IDC_GEN_MIRROR)));
                  EXPECT_FALSE(Checked(Control(general, IDC_GEN_NEGATIVE)));
                  EXPECT_TRUE(Checked(Control(general, IDC_GEN_OVERPRINT)));
                  // The input's handling chosen in its list by the pointer.
                  QWidget* handling = Control(general, IDC_GEN_INPUT_HANDLING);
                  inputHandling = Text(handling) == "Save" ? "Delete" : "Save";
                  EXPECT_TRUE(ChooseInCombo(handling, QString::fromStdString(inputHandling)));
                  // The job name typed on the Advanced page: one too long keeps the page open
                  // with its box, until it is short enough.
                  ASSERT_TRUE(ClickTab(sheet->GetTabControl(), "Advanced"));
                  CWnd* advanced = Page(sheet, "Advanced");
                  EXPECT_TRUE(TypeInto(Control(advanced, IDC_EG_JOBNAME), "Scenario job"));
                  ClickTab(sheet->GetTabControl(), "Screening");
                  EXPECT_EQ(sheet->GetActivePage(), advanced) << "a job name of 12 letters left the page";
                  ASSERT_EQ(program.Script().Boxes().size(), 1u);
                  EXPECT_EQ(program.Script().Boxes()[0].caption, "Job name error");
                  program.ExpectNoBoxes("the job name", "Job name error");
                  EXPECT_TRUE(TypeInto(Control(advanced, IDC_EG_JOBNAME), "Scenario"));
                  // The screen shape chosen by the keys once the printer's screens are off.
                  ASSERT_TRUE(ClickTab(sheet->GetTabControl(), "Screening"));
                  CWnd* screening = Page(sheet, "Screening");
                  if (Checked(Control(screening, IDC_SCR_PRINTER_DEFAULT))) {
                      EXPECT_TRUE(Click(Control(screening, IDC_SCR_PRINTER_DEFAULT)));
                  }
                  QWidget* shape = Control(screening, IDC_SCR_SHAPE);
                  const std::string shapeBefore = Text(shape);
                  if (Click(shape)) {
                      Key(Qt::Key_Escape);  // the list that the click opened closes again
                      Key(Qt::Key_Down);
                  }
                  EXPECT_NE(Text(shape), shapeBefore) << "the Down key did not change the shape";
                  shapeChosen = Text(shape);
                  Shoot(dialog, "print-sheet-changed");
                  // Save defaults, then Print.
                  EXPECT_TRUE(Click(Control(sheet, ID_APPLY_NOW)));
                  EXPECT_TRUE(Click(Control(sheet, IDOK)));
              });
    program.ExpectNoBoxes("the sheet");
    for (const char* page : {"General", "Advanced", "Screening", "Color", "Layout"})
        EXPECT_NE(std::find(pages.begin(), pages.end(), page), pages.end()) << "no page " << page;
    EXPECT_EQ(program.Option("print_defaults.prf", "printing_number_copies"), "2");
    EXPECT_EQ(program.Option("print_defaults.prf", "layMirror"), "true");

    CQueueDoc* queue = program.Queue();
    ASSERT_NE(queue, nullptr) << "Print queued nothing";
    HotFolderMgr& manager = queue->GetManager();
    ASSERT_TRUE(WaitFor([&] { return !manager.GetPending() && !manager.GetRunning(); }, kJobBoundMs));
    HFJob* job = manager.GetCompleted();
    ASSERT_NE(job, nullptr) << "the job was rejected";
    auto& tabs = *static_cast<CTabCtrl*>(queue->GetMonitor()->GetDlgItem(IDC_HFM_TAB));
    EXPECT_TRUE(WaitFor([&] { return app_test::TabText(tabs, 1) == "Completed (1 file)"; }, 5000))
        << app_test::TabText(tabs, 1);
    Shoot(program.Window(), "print-road-completed");
    // The job ran with the options set, and the printer took a sound print file.
    QBXOptsDb& options = job->GetPlugin()->GetJobOptions();
    EXPECT_EQ(options.GetInt("printing_number_copies", 0), 2);
    EXPECT_TRUE(options.GetBool("layMirror"));
    EXPECT_FALSE(options.GetBool("layNegative"));
    EXPECT_TRUE(options.GetBool("forceOverprint"));
    EXPECT_EQ(options.GetBool("printing_deletepsfile"), inputHandling == "Delete");
    const std::string data = program.Printer().ReceivedData();
    const PrintFileCheck check = CheckPrintFileBytes(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    EXPECT_EQ(check.result, PrintFileCheck::kPasses) << check.message;
    EXPECT_EQ(!std::ifstream(pdf), inputHandling == "Delete") << "the input's handling was " << inputHandling;

    // The next hand-over's sheet starts from the saved defaults; its Cancel queues nothing.
    program.CopyIn(corpus);
    WithModal([&] { EXPECT_EQ(program.HandOver(pdf), 0); },
              [&](QWidget* dialog) {
                  CPrintPropertySheet* sheet = AsSheet(dialog);
                  ASSERT_NE(sheet, nullptr);
                  CWnd* general = Page(sheet, "General");
                  EXPECT_EQ(Text(Control(general, IDC_GEN_COPIES)), "2");
                  EXPECT_TRUE(Checked(Control(general, IDC_GEN_MIRROR)));
                  EXPECT_FALSE(Checked(Control(general, IDC_GEN_NEGATIVE)));
                  EXPECT_TRUE(Checked(Control(general, IDC_GEN_OVERPRINT)));
                  ASSERT_TRUE(ClickTab(sheet->GetTabControl(), "Screening"));
                  CWnd* screening = Page(sheet, "Screening");
                  EXPECT_FALSE(Checked(Control(screening, IDC_SCR_PRINTER_DEFAULT)));
                  EXPECT_EQ(Text(Control(screening, IDC_SCR_SHAPE)), shapeChosen);
                  EXPECT_TRUE(Click(Control(sheet, IDCANCEL)));
              });
    Settle(1500);
    EXPECT_EQ(manager.GetPending(), nullptr) << "Cancel queued the file";
    EXPECT_EQ(manager.GetRunning(), nullptr);
    program.ExpectNoBoxes("the second sheet");
    EXPECT_TRUE(program.Exit());
}

// The sheet's tab strip lies inside the sheet, below its title, with the active page's tab
// marked.
TEST(PrintRoad, TheSheetsTabsLieInsideItAndTheActiveTabIsMarked) {
    const std::string corpus = CorpusInput("text_graphic_image.pdf");
    if (corpus.empty()) GTEST_SKIP() << "no text_graphic_image.pdf in the corpus";
    ASSERT_TRUE(OnScreen()) << "needs Xvfb";
    Program program;
    ASSERT_TRUE(program.Start());
    WithModal(
        [&] { program.HandOver(program.CopyIn(corpus)); },
        [&](QWidget* dialog) {
            CPrintPropertySheet* sheet = AsSheet(dialog);
            ASSERT_NE(sheet, nullptr);
            auto* tabs = static_cast<CTabCtrl*>(sheet->GetTabControl());
            for (int i = 0; i < tabs->GetItemCount(); ++i) {
                RECT r{};
                tabs->GetItemRect(i, &r);
                const QPoint topLeft = tabs->GetWidget()->mapTo(dialog, QPoint(r.left, r.top));
                EXPECT_GE(topLeft.y(), 0) << "the tab " << tabs->GetItemText(i).str() << " is cut";
            }
            ClickTab(tabs, "Layout");
            EXPECT_EQ(tabs->GetCurSel(), sheet->GetPageIndex(sheet->GetActivePage()));
            // The active tab stands out from the others in the strip as the screen shows
            // it (a picture of the widget would paint it anew).
            Settle(200);
            QWidget* strip = tabs->GetWidget();
            const QPoint origin = strip->mapToGlobal(QPoint(0, 0));
            const QImage shown =
                dialog->screen()->grabWindow(0, origin.x(), origin.y(), strip->width(), strip->height()).toImage();
            const qreal ratio = shown.devicePixelRatio();
            auto pixel = [&](const RECT& r) {
                return shown.pixel(QPoint((r.left + r.right) / 2, r.bottom - 2) * ratio);
            };
            // Each other tab looks unlike the active one.
            RECT active{};
            tabs->GetItemRect(tabs->GetCurSel(), &active);
            for (int i = 0; i < tabs->GetItemCount(); ++i) {
                RECT other{};
                if (i == tabs->GetCurSel() || !tabs->GetItemRect(i, &other)) continue;
                EXPECT_NE(pixel(active), pixel(other)) << "the active tab looks like " << tabs->GetItemText(i).str();
            }
            Click(Control(sheet, IDCANCEL));
        });
}

// The Color page's grid of inks worked by the pointer and the keys: the Black row's print order
// chosen in its cell's list by the pointer (a double-click opens it), the Yellow row's by the
// keys (its cell clicked, Space opens the list, Up, Enter); a chosen order swaps with the ink that
// had it, and the job prints with the orders shown.
TEST(PrintRoad, TheInkOrdersChosenInTheGridByPointerAndKeysReachTheJob) {
    const std::string corpus = CorpusInput("text_graphic_image.pdf");
    if (corpus.empty()) GTEST_SKIP() << "no text_graphic_image.pdf in the corpus";
    ASSERT_TRUE(OnScreen()) << "needs Xvfb";
    Program program;
    ASSERT_TRUE(program.Start());
    constexpr int kOrder = 3;
    const char* const inks[] = {"Cyan", "Magenta", "Yellow", "Black"};
    std::map<std::string, int> expected;
    std::string shown;
    WithModal([&] { program.HandOver(program.CopyIn(corpus)); },
              [&](QWidget* dialog) {
                  CPrintPropertySheet* sheet = AsSheet(dialog);
                  ASSERT_NE(sheet, nullptr);
                  ASSERT_TRUE(ClickTab(sheet->GetTabControl(), "Color"));
                  auto* grid = dynamic_cast<CGridCtrl*>(Page(sheet, "Color")->GetDlgItem(IDC_COLOR_GRID));
                  ASSERT_NE(grid, nullptr);
                  std::map<std::string, int> rows;
                  for (int r = 1; r < grid->GetRowCount(); ++r) rows[grid->GetItemText(r, 0).str()] = r;
                  for (const char* ink : inks) ASSERT_TRUE(rows.count(ink)) << "no row " << ink;
                  auto order = [&](const char* ink) { return std::atoi(grid->GetItemText(rows[ink], kOrder)); };
                  for (const char* ink : inks) expected[ink] = order(ink);
                  // A chosen order swaps with the ink that had it.
                  auto choose = [&](const char* ink, int to) {
                      for (auto& [other, had] : expected)
                          if (had == to) had = expected[ink];
                      expected[ink] = to;
                  };
                  auto centre = [&](const char* ink) {
                      RECT r{};
                      grid->GetCellRect(rows[ink], kOrder, &r);
                      return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                  };
                  auto orders = [&] {
                      std::map<std::string, int> now;
                      for (const char* ink : inks) now[ink] = order(ink);
                      return now;
                  };
                  // By the pointer.
                  EXPECT_TRUE(DoubleClick(grid->GetWidget(), centre("Black")));
                  ASSERT_NE(grid->GetEditor(), nullptr) << "the double-click opened no list";
                  const int first = expected["Black"] == 1 ? 2 : 1;
                  EXPECT_TRUE(ChooseInCombo(grid->GetEditor()->GetWidget(), QString::number(first)));
                  if (grid->GetEditor()) Key(Qt::Key_Return);
                  Settle();
                  choose("Black", first);
                  EXPECT_EQ(orders(), expected) << "after the pointer";
                  // By the keys.
                  EXPECT_TRUE(Click(grid->GetWidget(), centre("Yellow")));
                  Key(Qt::Key_Space);
                  ASSERT_NE(grid->GetEditor(), nullptr) << "Space opened no list";
                  const bool up = expected["Yellow"] > 1;
                  Key(up ? Qt::Key_Up : Qt::Key_Down);
                  Key(Qt::Key_Return);
                  Settle();
                  choose("Yellow", expected["Yellow"] + (up ? -1 : 1));
                  EXPECT_EQ(orders(), expected) << "after the keys";
                  Shoot(dialog, "print-sheet-grid");
                  for (const char* ink : inks) shown += (shown.empty() ? "" : "|") + std::to_string(order(ink));
                  EXPECT_TRUE(Click(Control(sheet, IDOK)));
              });
    program.ExpectNoBoxes("the grid");
    ASSERT_TRUE(WaitForIdleQueue(program));
    HotFolderMgr* manager = Manager(program);
    ASSERT_NE(manager, nullptr);
    HFJob* job = manager->GetCompleted();
    ASSERT_NE(job, nullptr) << "the job was rejected";
    // The job's table lists the process inks in that order.
    EXPECT_EQ(
        std::string(job->GetPlugin()->GetJobOptions().GetString("output_channel_order", "")).substr(0, shown.size()),
        shown);
    EXPECT_TRUE(program.Exit());
}

}  // namespace
}  // namespace scenario
