// The program's other windows as the operator opens them: the RIP log after a job and its
// Clear Log; the printer information of the loopback network printer and of the USB printer;
// a network printer added by typing its address; the masks dialog; a print configuration saved
// from the sheet and loaded into the next one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QWidget>

#include "app/CFernhallApp.h"
#include "app/riplog/CRipLogDoc.h"
#include "app/riplog/CRipLogView.h"
#include "dialogs/CDlgIPPrinter.h"
#include "dialogs/CDlgPrinterInfo.h"
#include "dialogs/CPagePrefsPrint.h"
#include "dialogs/CPrintPropertySheet.h"
#include "printers/connections/PrinterStatus.h"
#include "printers/connections/VeltoPrinter.h"
#include "res/resource.h"
#include "tests/scenarios/Desktop.h"
#include "tests/scenarios/Operator.h"
#include "tests/scenarios/Program.h"
#include "tests/scenarios/Road.h"
#include "tests/scenarios/Sight.h"
#include "tests/scenarios/TextFit.h"

namespace scenario {
namespace {

// The preferences' page of the print plug-in, chosen in the category tree.
bool ChoosePrintPage(QWidget* dialog) {
    // The categories are tried in order until one brings up the page, so neither its name nor its
    // place in the tree is fixed here. The row texts are collected once, before the first click,
    // while the tree is looked up again for each row.
    for (const std::string& row : Rows(Shown(dialog, 1561))) {
        QPoint at;
        // Only the text before the first "|" is searched for. A row without a "|" is used whole,
        // since find then returns npos and substr takes everything.
        QWidget* viewport = RowAt(Shown(dialog, 1561), row.substr(0, row.find('|')), &at);
        if (!viewport || !Click(viewport, at)) continue;
        Settle();
        // The page is recognised by its Add network printer button, looked for once the click has
        // settled.
        if (Shown(dialog, CPagePrefsPrint::kAddNetworkPrinter)) return true;
    }
    // This records the failure without leaving the function; the false result is what stops the
    // callers, through their ASSERT_TRUE.
    ADD_FAILURE() << "no category shows the print plug-in's page";
    return false;
}

// The entries of a combo box in index order. A null widget or one of another class gives an empty
// list, so a missing control reads as one without entries.
std::vector<std::string> Items(QWidget* combo) {
    std::vector<std::string> items;
    if (auto* box = qobject_cast<QComboBox*>(combo))
        for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
    return items;
}

// The log is read only after the queue has gone idle, so the job's text has to be in it by then.
// Clear Log is checked straight after the menu choice, with no waiting.
TEST(Dialogs, TheRipLogShowsTheJobsTextAndClearLogEmptiesIt) {
    const std::string corpus = CorpusInput("text_graphic_image.pdf");
    if (corpus.empty()) GTEST_SKIP() << "no text_graphic_image.pdf in the corpus";
    ASSERT_TRUE(OnScreen()) << "needs Xvfb";
    Program program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(QueueFile(program, program.CopyIn(corpus)));
    ASSERT_TRUE(WaitForIdleQueue(program));
    ASSERT_TRUE(ChooseMenu(program.Window(), {"View", "Log Window..."}));
    CRipLogDoc* log = CRipLogDoc::Get(&program.App(), false, false);
    ASSERT_NE(log, nullptr) << "Log Window showed no log";
    EXPECT_TRUE(WaitFor([&] { return log->GetLogView()->GetWidget()->isVisible(); }, 5000));
    // The text is held in a string of its own, so the check and its failure message use what the
    // log held before Clear Log.
    const std::string text = log->GetLogView()->GetText();
    EXPECT_NE(text.find("text_graphic_image"), std::string::npos) << text.substr(0, 400);
    Shoot(program.Window(), "dialogs-rip-log");
    ASSERT_TRUE(ChooseMenu(program.Window(), {"View", "Clear Log"}));
    EXPECT_EQ(log->GetLogView()->GetText(), "");
    program.ExpectNoBoxes("the RIP log");
    EXPECT_TRUE(program.Exit());
}

// Each printer in the list is chosen in turn and its status and model are read into one line, and
// the lines are compared as a whole, order included.
TEST(Dialogs, PrinterInformationShowsTheLoopbackNetworkAndUsbPrinters) {
    ASSERT_TRUE(OnScreen()) << "needs Xvfb";
    Program program;
    ASSERT_TRUE(program.Start());
    // The start asks every printer for its status; a dialog opened while that query holds the
    // USB printer shows the record from before it. The operator opens it once the start is over.
    WaitFor(
        [] {
            // The record is made anew for each poll, so nothing from an earlier answer carries
            // over. The result of the wait is not checked: if the printer is not online after 10
            // seconds, the comparison of the lines shows it.
            PrinterStatus status;
            return GetPrinterStatus(status, true, "USB", "0", nullptr) == PrinterStatus::kOnline;
        },
        10000);
    // Both lists live outside the callbacks, because they are filled while the dialog is open and
    // compared after it has closed.
    std::vector<std::string> printers, shown;
    WithModal(
        [&] {
            ChooseMenu(program.Window(), {"File", "Printer info..."});
        },
        [&](QWidget* dialog) {
            QWidget* list = Shown(dialog, CDlgPrinterInfo::kPrinter);
            printers = Items(list);
            for (const std::string& printer : printers) {
                // A printer that cannot be chosen adds no line, which makes the comparison below
                // fail.
                if (!ChooseInCombo(list, QString::fromStdString(printer))) continue;
                // "(unknown)" is the text waited out here. The "Unknown" of an empty port differs
                // from it, so that ends the wait as well.
                WaitFor([&] { return Text(Shown(dialog, CDlgPrinterInfo::kModel)) != "(unknown)"; }, 5000);
                // For the first port the parts "USB1", "Online" and "eg0" become "USB1: Online,
                // eg0".
                shown.push_back(printer + ": " + Text(Shown(dialog, CDlgPrinterInfo::kStatus)) + ", " +
                                Text(Shown(dialog, CDlgPrinterInfo::kModel)));
                for (const std::string& cut : CutTexts(dialog)) ADD_FAILURE() << printer << ": " << cut;
                // The line has already been added, so the pictures are numbered from 1.
                Shoot(dialog, "dialogs-printer-info-" + std::to_string(shown.size()));
            }
            EXPECT_TRUE(Click(Shown(dialog, IDOK)));
        });
    // The loopback network printer and the USB printer on the first port answer online as the
    // eg0 model; the empty ports read Unknown twice.
    EXPECT_EQ(shown, (std::vector<std::string>{"USB1: Online, eg0", "USB2: Unknown, Unknown", "USB3: Unknown, Unknown",
                                               "USB4: Unknown, Unknown", "127.0.0.1: Online, eg0"}));
    // The USB printer was asked through the printer's USB library.
    EXPECT_GT(program.UsbPrinter().Requests(), 0);
    program.ExpectNoBoxes("the printer information");
    EXPECT_TRUE(program.Exit());
}

// The address typed into the preferences' Add network printer dialog, three digits a field.
void AddNetworkPrinter(Program& program, const QString& typed) {
    WithModal(
        [&] {
            ChooseMenu(program.Window(), {"View", "Preferences..."});
        },
        [&](QWidget* dialog) {
            // A failed ASSERT returns from this lambda only; the calling test goes on to its own
            // checks.
            ASSERT_TRUE(ChoosePrintPage(dialog));
            WithModal([&] { Click(Shown(dialog, CPagePrefsPrint::kAddNetworkPrinter)); },
                      [&](QWidget* add) {
                          QWidget* address = Shown(add, CDlgIPPrinter::kAddress);
                          ASSERT_NE(address, nullptr);
                          // Type is given no widget, so the click has to put the focus into the
                          // address control first.
                          Click(address);
                          Type(typed);
                          Shoot(add, "dialogs-add-printer");
                          EXPECT_TRUE(Click(Shown(add, IDOK)));
                      });
            // The inner dialog is accepted before the preferences are, and the callers read the
            // printer list only after both.
            EXPECT_TRUE(Click(Shown(dialog, IDOK)));
        });
}

TEST(Dialogs, ANetworkPrinterAddedByItsTypedAddressJoinsThePrinterList) {
    ASSERT_TRUE(OnScreen()) << "needs Xvfb";
    Program program;
    ASSERT_TRUE(program.Start());
    AddNetworkPrinter(program, "127000000002");
    program.ExpectNoBoxes("adding the printer");
    // The option is read while the program still runs, so the list must be stored once the
    // preferences are accepted, not only at exit.
    const std::string list = program.Option("print.prf", "printing_printer_list");
    EXPECT_NE(list.find("127.0.0.2"), std::string::npos) << list;
    EXPECT_TRUE(program.Exit());
}

// A dot moves on to the address control's next field, as it does on every system.
TEST(Dialogs, ANetworkPrinterAddedWithDotsInItsAddress) {
    ASSERT_TRUE(OnScreen()) << "needs Xvfb";
    Program program;
    ASSERT_TRUE(program.Start());
    AddNetworkPrinter(program, "127.0.0.2");
    const std::string list = program.Option("print.prf", "printing_printer_list");
    EXPECT_NE(list.find("127.0.0.2"), std::string::npos) << list;
}

TEST(Dialogs, TheMasksDialogShowsTheMasksAndTheirSizes) {
    ASSERT_TRUE(OnScreen()) << "needs Xvfb";
    Program program;
    ASSERT_TRUE(program.Start());
    std::vector<std::string> masks, sizes;
    WithModal(
        [&] {
            ChooseMenu(program.Window(), {"View", "Preferences..."});
        },
        [&](QWidget* dialog) {
            ASSERT_TRUE(ChoosePrintPage(dialog));
            WithModal([&] { Click(Shown(dialog, CPagePrefsPrint::kCustomMasks)); },
                      [&](QWidget* masksDialog) {
                          QWidget* mask = Shown(masksDialog, IDC_PM_MASK);
                          masks = Items(mask);
                          // With two or more masks the second is chosen, so the sizes read next
                          // are those offered after a change of mask. With a single mask they are
                          // those of the initial selection.
                          if (masks.size() > 1) {
                              EXPECT_TRUE(ChooseInCombo(mask, QString::fromStdString(masks[1])));
                          }
                          sizes = Items(Shown(masksDialog, IDC_PM_MASK_SIZE));
                          Shoot(masksDialog, "dialogs-masks");
                          EXPECT_TRUE(Click(Shown(masksDialog, IDOK)));
                      });
            EXPECT_TRUE(Click(Shown(dialog, IDCANCEL)));
        });
    // A missing combo box also gives an empty list, so these two checks cover that case too.
    EXPECT_FALSE(masks.empty()) << "no masks listed";
    EXPECT_FALSE(sizes.empty()) << "no mask sizes listed";
    program.ExpectNoBoxes("the masks dialog");
    EXPECT_TRUE(program.Exit());
}

TEST(Dialogs, AConfigurationSavedFromTheSheetIsLoadedIntoTheNextOne) {
    const std::string corpus = CorpusInput("text_graphic_image.pdf");
    if (corpus.empty()) GTEST_SKIP() << "no text_graphic_image.pdf in the corpus";
    ASSERT_TRUE(OnScreen()) << "needs Xvfb";
    Program program;
    ASSERT_TRUE(program.Start());
    const std::string input = program.CopyIn(corpus);
    // The page is fetched from the sheet at each use; the copies field is on the first one.
    auto page = [](CPrintPropertySheet* sheet) { return sheet->GetPage(0); };
    // Copies 3 saved as "three".
    WithModal([&] { program.HandOver(input); },
              [&](QWidget* dialog) {
                  CPrintPropertySheet* sheet = AsSheet(dialog);
                  ASSERT_NE(sheet, nullptr);
                  EXPECT_TRUE(TypeInto(Control(page(sheet), IDC_GEN_COPIES), "3"));
                  WithModal([&] { Click(Control(sheet, CPrintPropertySheet::kSaveConfigId)); },
                            [&](QWidget* config) {
                                EXPECT_TRUE(TypeInto(Shown(config, IDC_CONFIG_NAME), "three"));
                                Shoot(config, "dialogs-save-config");
                                EXPECT_TRUE(Click(Shown(config, IDOK)));
                            });
                  // The sheet is cancelled after saving, so the configuration has to outlast a
                  // sheet that was never accepted.
                  EXPECT_TRUE(Click(Control(sheet, IDCANCEL)));
              });
    program.ExpectNoBoxes("saving the configuration");
    // The next sheet starts at 1 copy; the configuration loaded sets 3.
    std::vector<std::string> configurations;
    WithModal([&] { program.HandOver(input); },
              [&](QWidget* dialog) {
                  CPrintPropertySheet* sheet = AsSheet(dialog);
                  ASSERT_NE(sheet, nullptr);
                  // This shows that the 3 typed into the first sheet did not carry over, so the 3
                  // read at the end comes from the loaded configuration.
                  EXPECT_EQ(Text(Control(page(sheet), IDC_GEN_COPIES)), "1");
                  WithModal([&] { Click(Control(sheet, CPrintPropertySheet::kLoadConfigId)); },
                            [&](QWidget* config) {
                                QWidget* list = Shown(config, IDC_CONFIG_LIST);
                                // The rows are read while the dialog is open and checked once it
                                // has closed. That check needs a row that is exactly "three".
                                configurations = Rows(list);
                                QPoint at;
                                if (QWidget* row = RowAt(list, "three", &at)) Click(row, at);
                                // The program asks before the loaded options replace the sheet's.
                                program.Script().AnswerBox(IDOK);
                                // This click brings up the question, so the answer has to be in
                                // place before it.
                                EXPECT_TRUE(Click(Shown(config, IDOK)));
                            });
                  EXPECT_EQ(Text(Control(page(sheet), IDC_GEN_COPIES)), "3");
                  EXPECT_TRUE(Click(Control(sheet, IDCANCEL)));
              });
    EXPECT_NE(std::find(configurations.begin(), configurations.end(), "three"), configurations.end())
        << ::testing::PrintToString(configurations);
    // An ASSERT, because back() on an empty list is undefined.
    ASSERT_FALSE(program.Script().Boxes().empty());
    EXPECT_NE(program.Script().Boxes().back().text.find("three"), std::string::npos);
    // A box did come in this test, so "Confirmation" is passed here besides the usual label.
    program.ExpectNoBoxes("loading the configuration", "Confirmation");
    EXPECT_TRUE(program.Exit());
}

}  // namespace
}  // namespace scenario
