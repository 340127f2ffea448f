// The print-option sheet headless: its buttons and tabs as it sets them up, the defaults and
// configurations it stores, the configurations it loads into its pages, a page whose options
// are damaged, and printing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>

#include "dialogs/CCfgDlg.h"
#include "dialogs/CPrintPropertySheet.h"
#include "platform/mfc/DialogScript.h"
#include "platform/mfc/MessageBeep.h"
#include "tests/dialogs/DialogsTestSupport.h"

namespace {

using dialogs_test::Click;

// The sheet with its saved-configuration dialog played by the test.
class PlayedSheet : public CPrintPropertySheet {
  public:
    using CPrintPropertySheet::CPrintPropertySheet;
    // Acts on the configuration dialog once it is up. If it is empty or leaves the dialog open,
    // the dialog is cancelled.
    std::function<void(CCfgDlg&)> playDialog;
    int dialogs = 0;
    int dialogMode = 0;

  protected:
    // Stands in for the step that opens the dialog. The count and the mode are noted first, so a
    // test can tell whether the sheet got this far and for which purpose.
    INT_PTR RunConfigDialog(CCfgDlg& dialog) override {
        ++dialogs;
        dialogMode = dialog.GetMode();
        dialogs_test::WhenModal([this, &dialog] {
            if (playDialog) playDialog(dialog);
            // Without this a dialog left open would keep DoModal from returning, and the test
            // would hang.
            if (dialog.IsWindowVisible()) dialog.EndDialog(IDCANCEL);
        });
        return dialog.DoModal();
    }
};

class PrintSheet : public dialogs_test::DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        // Clears beeps left by earlier tests, so that a test counts only its own.
        tess_mfc::TakeBeeps();
        options.Create();
        options.SetString("layScale", "100");
        options.SetString("outputFile", "/ripped/poster.qpm");
        options.SetString("everglaze_job_name", "POSTER");
        options.SetBool("printing_riponly", true);
        // Marks the job name as belonging to this job alone, which the saving tests expect to be
        // missing from the stored files.
        advanced.jobOnly = {"everglaze_job_name"};
        sheet.AddPage(&general);
        sheet.AddPage(&advanced);
    }
    // Runs the sheet, acting on it once it is up; a sheet still open is then cancelled.
    INT_PTR Run(std::function<void()> act) {
        // Queued before DoModal, which blocks until the sheet closes. The result is IDOK if the
        // action printed, and otherwise comes from the cancel here.
        dialogs_test::WhenModal([this, act = std::move(act)] {
            act();
            if (sheet.IsWindowVisible()) sheet.PressButton(CPropertySheet::PSBTN_CANCEL);
        });
        return sheet.DoModal();
    }
    // SendMessage returns only when the command has been handled, including any dialog it opens,
    // so the effects can be checked straight afterwards.
    void Command(UINT id) { sheet.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // Turns the screen rectangle into the coordinates of the child's parent, so that buttons and
    // tabs of the same sheet can be compared with each other.
    static CRect Place(CWnd* child) {
        CRect r;
        child->GetWindowRect(&r);
        child->GetParent()->ScreenToClient(&r);
        return r;
    }
    // A configuration named name, chosen and confirmed in the dialog.
    static void Choose(CCfgDlg& dialog, const char* name) {
        dialog.GetDlgItem(CCfgDlg::kNameBox)->SetWindowText(name);
        Click(dialog.GetDlgItem(IDOK));
    }

    dialogs_test::ResourceSandbox sandbox;
    tess_mfc::DialogScript script;
    QBXOptsDb options;
    dialogs_test::StubPage general{&options, {"layScale"}};
    dialogs_test::StubPage advanced{&options, {"printing_copies", "everglaze_job_name"}, IDD_STUB_PAGE_B};
    // Declared last, and so destroyed before the pages and options it points to.
    PlayedSheet sheet{&options, 799};
};

TEST_F(PrintSheet, ItsButtonsAndTabsAreSetUpAsTheProgramDrawsThem) {
    CRect ok, cancel, load, save, tabs, item;
    CString okCaption, applyCaption;
    bool applyEnabled = false;
    // Everything is measured while the sheet is up, since its controls are gone once DoModal has
    // returned.
    Run([&] {
        ok = Place(sheet.GetDlgItem(IDOK));
        cancel = Place(sheet.GetDlgItem(IDCANCEL));
        load = Place(sheet.GetDlgItem(CPrintPropertySheet::kLoadConfigId));
        save = Place(sheet.GetDlgItem(CPrintPropertySheet::kSaveConfigId));
        tabs = Place(&sheet.GetTabs());
        sheet.GetTabs().GetItemRect(0, &item);
        okCaption = sheet.GetDlgItem(IDOK)->GetWindowText();
        applyCaption = sheet.GetDlgItem(ID_APPLY_NOW)->GetWindowText();
        applyEnabled = sheet.GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled();
    });
    EXPECT_TRUE(sheet.IsInitialized());
    EXPECT_EQ(okCaption, "Print");
    EXPECT_EQ(applyCaption, "Save defaults");
    EXPECT_TRUE(applyEnabled);
    EXPECT_EQ(sheet.GetTabs().GetOwnerDrawMode(), 2);
    EXPECT_EQ(sheet.GetTabs().GetBackColor(), RGB(0, 0, 0));
    EXPECT_EQ(CEnTabCtrl::GetLookFlags(), CEnTabCtrl::kUnselectedOnBackground);
    // The pictures size the buttons, the tabs take the Print button's size.
    EXPECT_EQ(ok.Size(), sheet.GetButton(IDOK).GetImageSize());
    EXPECT_EQ(item.Size(), ok.Size());
    // Load and Save Config repeat at the left the spacing of Print and Cancel at the right.
    EXPECT_EQ(load.left, tabs.left);
    EXPECT_EQ(load.top, cancel.top);
    EXPECT_EQ(save.left - load.left, cancel.left - ok.left);
    EXPECT_EQ(save.top, cancel.top);
    EXPECT_EQ(load.Size(), sheet.GetButton(CPrintPropertySheet::kLoadConfigId).GetImageSize());
    // The look flags are shared by the whole class, so they are reset here, or later tests would
    // draw their tabs with them.
    CEnTabCtrl::SetLookFlags(false, 0);
}

TEST_F(PrintSheet, SaveDefaultsKeepsTheOutputFileAndDropsWhatIsThisJobsAlone) {
    Run([&] { Command(ID_APPLY_NOW); });
    ASSERT_TRUE(sandbox.Exists("print_defaults.prf"));
    // The file is read back into a database of its own, so the checks see what was written and not
    // the job's options.
    QBXOptsDb defaults = sandbox.Read("print_defaults.prf");
    EXPECT_STREQ(defaults.GetString("outputFile", ""), "/ripped/poster.qpm");
    EXPECT_STREQ(defaults.GetString("layScale", ""), "100");
    EXPECT_FALSE(defaults.Exists("everglaze_job_name"));
    // The key is dropped from a copy, so the running job still has its name after saving.
    EXPECT_TRUE(options.Exists("everglaze_job_name"));  // the job keeps its own
    // Success is reported by one beep and no message box.
    EXPECT_EQ(tess_mfc::TakeBeeps().size(), 1u);
    EXPECT_TRUE(script.Boxes().empty());
}

// A configuration leaves out the output file as well, which the defaults keep. The name typed in
// the dialog becomes the end of the stored name, so "Glossy" gives cfgPrint_Glossy.
TEST_F(PrintSheet, SaveConfigStoresNeitherTheOutputFileNorTheJobName) {
    sheet.playDialog = [](CCfgDlg& dialog) { Choose(dialog, "Glossy"); };
    Run([&] { Command(CPrintPropertySheet::kSaveConfigId); });
    EXPECT_EQ(sheet.dialogMode, CCfgDlg::kSave);
    ASSERT_TRUE(sandbox.Exists("cfgPrint_Glossy"));
    QBXOptsDb saved = sandbox.Read("cfgPrint_Glossy");
    EXPECT_STREQ(saved.GetString("layScale", ""), "100");
    EXPECT_FALSE(saved.Exists("outputFile"));
    EXPECT_FALSE(saved.Exists("everglaze_job_name"));

    // A page that refuses to prepare the copy stops the saving before the dialog.
    advanced.prepares = false;
    PlayedSheet again(&options, 799);
    dialogs_test::StubPage page(&options, {"layScale"});
    page.prepares = false;
    again.AddPage(&page);
    dialogs_test::WhenModal([&] {
        again.SendMessage(WM_COMMAND, MAKEWPARAM(CPrintPropertySheet::kSaveConfigId, BN_CLICKED), 0);
        again.PressButton(CPropertySheet::PSBTN_CANCEL);
    });
    again.DoModal();
    // The count stays 0 because the refusal comes before the step that opens the dialog.
    EXPECT_EQ(again.dialogs, 0);
}

TEST_F(PrintSheet, LoadConfigTakesOnlyTheKeysThePagesOwn) {
    // The foreign key belongs to neither page and must not reach the options, whichever answer is
    // given.
    sandbox.Write("cfgPrint_Matte", "layScale=50\nprinting_copies=4\nforeign=1\n");
    // Cancel has to come first: it expects layScale still at the 100 from SetUp, while the OK
    // round changes it to 50.
    for (int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        script.AnswerBox(answer);
        dialogs_test::StubPage first(&options, {"layScale"});
        dialogs_test::StubPage second(&options, {"printing_copies"}, IDD_STUB_PAGE_B);
        PlayedSheet s(&options, 799);
        s.AddPage(&first);
        s.AddPage(&second);
        s.playDialog = [](CCfgDlg& dialog) {  // the name is taken from the list
            auto* list = static_cast<CListBox*>(dialog.GetDlgItem(CCfgDlg::kList));
            // Selecting a line from code sends no notification, so the selection change is sent by
            // hand; only then does the dialog take over the name.
            list->SetCurSel(0);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CCfgDlg::kList, LBN_SELCHANGE), 0);
            Click(dialog.GetDlgItem(IDOK));
        };
        CString shown;
        dialogs_test::WhenModal([&] {
            // This one call runs the dialog through playDialog and then the confirmation, which
            // the script answers. When it returns, the page either shows the loaded value or is
            // unchanged.
            s.SendMessage(WM_COMMAND, MAKEWPARAM(CPrintPropertySheet::kLoadConfigId, BN_CLICKED), 0);
            shown = first.GetDlgItem(IDC_STUB_VALUE)->GetWindowText();
            s.PressButton(CPropertySheet::PSBTN_CANCEL);
        });
        s.DoModal();
        EXPECT_EQ(s.dialogMode, CCfgDlg::kLoad);
        ASSERT_FALSE(script.Boxes().empty());
        EXPECT_EQ(script.Boxes().back().text,
                  "Load configuration named: Matte?\nThis will discard all current settings!");
        EXPECT_EQ(script.Boxes().back().caption, "Confirmation");
        EXPECT_EQ(script.Boxes().back().type, unsigned(MB_ICONQUESTION | MB_OKCANCEL));
        if (answer == IDCANCEL) {
            EXPECT_STREQ(options.GetString("layScale", ""), "100");  // nothing changed
            // SetUp never sets the number of copies, so after a cancel it still reads as the empty
            // fallback.
            EXPECT_STREQ(options.GetString("printing_copies", ""), "");
        } else {
            EXPECT_STREQ(options.GetString("layScale", ""), "50");
            EXPECT_STREQ(options.GetString("printing_copies", ""), "4");
            EXPECT_EQ(shown, "50");  // the page shows what it took
        }
        EXPECT_FALSE(options.Exists("foreign"));
    }
}

TEST_F(PrintSheet, APageWithDamagedOptionsClosesTheSheetWithItsMessage) {
    // A page that leaves its options unread, and one that cannot read them at all.
    for (bool readsNothing : {true, false}) {
        SCOPED_TRACE(readsNothing);
        // A new script for each round lets the box count start from zero, so exactly one message
        // can be asked for.
        tess_mfc::DialogScript boxes;
        QBXOptsDb job;
        job.Create();
        // The damaged page sits between two good ones, so the test can see that loading stops
        // there and never reaches the last page.
        dialogs_test::StubPage first(&job, {"layScale"}), damaged(&job, {"layScale"}), last(&job, {"layScale"});
        (readsNothing ? damaged.takesLoad : damaged.loadResult) = false;
        CPrintPropertySheet closing(&job, 799);
        for (auto* page : {&first, &damaged, &last}) closing.AddPage(page);
        bool ranModal = false;
        dialogs_test::WhenModal([&] {  // only if the sheet were left in its loop
            ranModal = true;
            closing.PressButton(CPropertySheet::PSBTN_CANCEL);
        });
        EXPECT_EQ(closing.DoModal(), IDCANCEL);
        // Runs whatever is still queued while the local variables it refers to exist. The queued
        // action could otherwise run later, after they are gone.
        QCoreApplication::processEvents();
        EXPECT_FALSE(ranModal && closing.IsInitialized());
        EXPECT_FALSE(closing.IsInitialized());
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, "Error loading file settings.  This file appears to be damaged.");
        EXPECT_EQ(boxes.Boxes()[0].type, unsigned(MB_OK));
        EXPECT_TRUE(std::find(last.calls.begin(), last.calls.end(), "LoadFromDb") == last.calls.end());
    }
}

TEST_F(PrintSheet, PrintAppliesEveryPageAndEndsWithOk) {
    INT_PTR result = Run([&] {
        // The value is typed but not saved by the test, so finding 75 in the options shows that
        // Print applied the page.
        general.GetDlgItem(IDC_STUB_VALUE)->SetWindowText("75");
        Click(sheet.GetDlgItem(IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_STREQ(options.GetString("layScale", ""), "75");
    // The second page was never opened by the test and is saved all the same. At least one save is
    // asked for, because the exact number does not matter.
    EXPECT_GE(advanced.saveCalls, 1);

    // A page that will not apply keeps the sheet open on it.
    PlayedSheet stays(&options, 799);
    dialogs_test::StubPage one(&options, {"layScale"}), two(&options, {"printing_copies"}, IDD_STUB_PAGE_B);
    stays.AddPage(&one);
    stays.AddPage(&two);
    bool open = false;
    int active = -1;
    dialogs_test::WhenModal([&] {
        // The first page is the active one at the start and only the second is invalid, so the
        // active index of 1 shows that the sheet turned to the page that refused.
        two.valid = false;
        stays.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // Noted before the cancel below closes the sheet, which would hide that Print had left it
        // open.
        open = stays.IsWindowVisible();
        active = stays.GetActiveIndex();
        stays.PressButton(CPropertySheet::PSBTN_CANCEL);
    });
    // Print was refused, so it is the later cancel that ends the loop and gives the result.
    EXPECT_EQ(stays.DoModal(), IDCANCEL);
    EXPECT_TRUE(open);
    EXPECT_EQ(active, 1);
}

}  // namespace
