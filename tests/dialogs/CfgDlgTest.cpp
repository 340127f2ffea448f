/*
 * Drives the dialog that loads, saves and deletes named configurations, using files in a sandbox
 * folder. Each test prepares files and any message box answers, then Run shows the dialog and acts
 * on it from a callback while DoModal is running. Controls can be examined only inside that
 * callback, so it copies what is needed into locals; the dialog's result, the files, the database,
 * the boxes and the beeps are checked afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "dialogs/CCfgDlg.h"
#include "platform/mfc/DialogScript.h"
#include "platform/mfc/MessageBeep.h"
#include "tests/dialogs/DialogsTestSupport.h"

namespace {

using dialogs_test::Click;

class SavedConfigurations : public dialogs_test::DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        db.Create();
        // Empties the record of beeps, so that a test counts only its own.
        tess_mfc::TakeBeeps();
    }
    // Runs the dialog, acting on it once it is shown.
    INT_PTR Run(CCfgDlg& dialog, std::function<void()> act) {
        // Has to be set up before DoModal, which doesn't return until the dialog ends. Capturing
        // the dialog by reference is fine because it outlives that call. The IDCANCEL ending keeps
        // a test that never closes the dialog from hanging.
        dialogs_test::WhenModal([&dialog, act = std::move(act)] {
            act();
            if (dialog.IsWindowVisible()) dialog.EndDialog(IDCANCEL);  // still open
        });
        return dialog.DoModal();
    }
    // The casts are unchecked and need the dialog's window to exist, so use these helpers only
    // from within Run's callback.
    static CEdit* Name(CCfgDlg& d) { return static_cast<CEdit*>(d.GetDlgItem(CCfgDlg::kNameBox)); }
    static CListBox* List(CCfgDlg& d) { return static_cast<CListBox*>(d.GetDlgItem(CCfgDlg::kList)); }
    static std::vector<std::string> Entries(CCfgDlg& d) {
        std::vector<std::string> entries;
        for (int i = 0; i < List(d)->GetCount(); ++i) {
            CString text;
            List(d)->GetText(i, text);
            entries.push_back(text.str());
        }
        return entries;
    }

    dialogs_test::ResourceSandbox sandbox;
    tess_mfc::DialogScript script;
    QBXOptsDb db;
};

// For the kind "Print" a file must start with "cfgPrint_" and must not end in "~", so two of the
// four files remain. The search keeps full file names; the dialog shows them without the prefix,
// "cfgPrint_Glossy" as "Glossy".
TEST_F(SavedConfigurations, ListsTheirKindWithoutPrefixOrBackups) {
    sandbox.Write("cfgPrint_Glossy", "layScale=100\n");
    sandbox.Write("cfgPrint_Glossy~", "layScale=100\n");
    sandbox.Write("cfgPrint_Matte", "layScale=50\n");
    sandbox.Write("cfgHot_Other", "x=1\n");
    ConfigFileList list;
    ASSERT_EQ(CCfgDlg::FindConfigs("Print", list), 0);
    EXPECT_EQ(list.prefix, "cfgPrint_");
    EXPECT_EQ(list.folder, sandbox.folder);
    // Sorted here so that the check doesn't depend on the order in which the search returns files.
    std::sort(list.files.begin(), list.files.end());
    EXPECT_EQ(list.files, (std::vector<std::string>{"cfgPrint_Glossy", "cfgPrint_Matte"}));

    CCfgDlg dialog(nullptr, &db, "Print");
    dialog.SetMode(CCfgDlg::kLoad);
    bool okEnabled = true, nameReadOnly = false;
    CString title, okCaption;
    Run(dialog, [&] {
        EXPECT_EQ(Entries(dialog), (std::vector<std::string>{"Glossy", "Matte"}));  // sorted
        okEnabled = dialog.GetDlgItem(IDOK)->IsWindowEnabled();
        // Any one of three signs will do: the window style, a disabled box or the widget's own
        // read-only property.
        nameReadOnly = Name(dialog)->GetStyle() & ES_READONLY || !Name(dialog)->IsWindowEnabled() ||
                       Name(dialog)->GetWidget()->property("readOnly").toBool();
        title = dialog.GetWindowText();
        okCaption = dialog.GetDlgItem(IDOK)->GetWindowText();
    });
    EXPECT_FALSE(okEnabled);  // nothing chosen yet
    EXPECT_TRUE(nameReadOnly);
    EXPECT_EQ(title, "Load Print Configuration");
    EXPECT_EQ(okCaption, "Load");
}

// A folder that doesn't exist is no error: the search reports 0 as on success, and the dialog
// opens with an empty list and no message box. IDCANCEL comes from Run closing it.
TEST_F(SavedConfigurations, WithNoFolderYetTheListIsEmpty) {
    tess_test::ScopedEnv elsewhere("QPMResDir", sandbox.temp.file("missing"));
    ConfigFileList list;
    EXPECT_EQ(CCfgDlg::FindConfigs("Print", list), 0);
    EXPECT_TRUE(list.files.empty());
    CCfgDlg dialog(nullptr, &db, "Print");
    dialog.SetMode(CCfgDlg::kLoad);
    EXPECT_EQ(Run(dialog, [&] { EXPECT_EQ(List(dialog)->GetCount(), 0); }), IDCANCEL);
    EXPECT_TRUE(script.Boxes().empty());
}

TEST_F(SavedConfigurations, ChoosingLoadsTheFileIntoTheCallersDatabase) {
    sandbox.Write("cfgPrint_Glossy", "layScale=100\nprinting_copies=3\n");
    // An entry the file lacks, to show that loading replaces the database's contents and doesn't
    // merge into them.
    db.SetString("stale", "yes");
    CCfgDlg dialog(nullptr, &db, "Print");
    dialog.SetMode(CCfgDlg::kLoad);
    const INT_PTR result = Run(dialog, [&] {
        List(dialog)->SetCurSel(0);
        // Selecting an entry from code sends no notification, so the test sends the one a user's
        // click would cause. The dialog reacts to it by filling the name box and enabling OK.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CCfgDlg::kList, LBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(List(dialog)->GetSafeHwnd()));
        EXPECT_EQ(Name(dialog)->GetWindowText(), "Glossy");
        EXPECT_TRUE(dialog.GetDlgItem(IDOK)->IsWindowEnabled());
        Click(dialog.GetDlgItem(IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetName(), "Glossy");
    EXPECT_EQ(dialog.GetPath(), sandbox.folder + "cfgPrint_Glossy");
    EXPECT_STREQ(db.GetString("printing_copies", ""), "3");
    EXPECT_FALSE(db.Exists("stale"));  // the database holds the file alone
}

TEST_F(SavedConfigurations, TheNameBoxDropsPathAndPatternCharacters) {
    CCfgDlg dialog(nullptr, &db, "Print");
    dialog.SetMode(CCfgDlg::kSave);
    int caret = -1;
    bool okBefore = true, okAfter = false;
    Run(dialog, [&] {
        okBefore = dialog.GetDlgItem(IDOK)->IsWindowEnabled();
        // Five characters go in and two are dropped, which puts the caret at 5 - 2 = 3.
        Name(dialog)->SetWindowText("A/B*C");
        int end;
        Name(dialog)->GetSel(caret, end);
        okAfter = dialog.GetDlgItem(IDOK)->IsWindowEnabled();
        EXPECT_EQ(Name(dialog)->GetWindowText(), "ABC");
    });
    EXPECT_FALSE(okBefore);
    EXPECT_TRUE(okAfter);
    EXPECT_EQ(caret, 3);  // where the typing was, less the two characters removed
    // One beep for the whole edit, although two characters were removed.
    EXPECT_EQ(tess_mfc::TakeBeeps().size(), 1u);
}

TEST_F(SavedConfigurations, SavingOverAnExistingOneAsksFirst) {
    sandbox.Write("cfgPrint_Glossy", "layScale=100\n");
    db.SetString("layScale", "75");
    // Queued before the dialog runs, because the question appears while DoModal is still busy.
    script.AnswerBox(IDNO);
    CCfgDlg dialog(nullptr, &db, "Print");
    dialog.SetMode(CCfgDlg::kSave);
    bool stillOpen = false;
    Run(dialog, [&] {
        Name(dialog)->SetWindowText("Glossy");
        Click(dialog.GetDlgItem(IDOK));
        // Answering No returns to the open dialog, so a different name can be typed; the file
        // keeps its 100.
        stillOpen = dialog.IsWindowVisible();
    });
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].caption, "Save Configuration");
    EXPECT_EQ(script.Boxes()[0].type, MB_ICONQUESTION | MB_YESNO);
    EXPECT_STREQ(sandbox.Read("cfgPrint_Glossy").GetString("layScale", ""), "100");

    script.AnswerBox(IDYES);
    CCfgDlg again(nullptr, &db, "Print");
    again.SetMode(CCfgDlg::kSave);
    EXPECT_EQ(Run(again,
                  [&] {
                      Name(again)->SetWindowText("Glossy");
                      Click(again.GetDlgItem(IDOK));
                  }),
              IDOK);
    EXPECT_STREQ(sandbox.Read("cfgPrint_Glossy").GetString("layScale", ""), "75");
    // Saving adds this entry, which the test never put into the database.
    EXPECT_STREQ(sandbox.Read("cfgPrint_Glossy").GetString("SettingsVersion", ""), "4");

    // An empty name is refused with its message.
    CCfgDlg empty(nullptr, &db, "Print");
    empty.SetMode(CCfgDlg::kSave);
    // OK is disabled while the name is empty, so the command is sent directly to reach the
    // handler's own check.
    Run(empty, [&] { empty.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    // The script keeps the boxes of all three dialogs, so the newest is the last.
    EXPECT_EQ(script.Boxes().back().text, "Please specify a name for the configuration before saving.");
}

TEST_F(SavedConfigurations, DeletingAsksAndLeavesNothingSelected) {
    sandbox.Write("cfgPrint_Glossy", "layScale=100\n");
    sandbox.Write("cfgPrint_Matte", "layScale=50\n");
    script.AnswerBox(IDYES);
    CCfgDlg dialog(nullptr, &db, "Print");
    dialog.SetMode(CCfgDlg::kLoad);
    Run(dialog, [&] {
        // The list is sorted, so index 0 is Glossy and Matte must survive.
        List(dialog)->SetCurSel(0);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CCfgDlg::kList, LBN_SELCHANGE), 0);
        Click(dialog.GetDlgItem(CCfgDlg::kDelete));
        EXPECT_EQ(Entries(dialog), std::vector<std::string>{"Matte"});
        // The selection must not slide on to the next entry, or a second Delete would offer to
        // remove Matte.
        EXPECT_EQ(List(dialog)->GetCurSel(), LB_ERR);
        // Sent as a message, so the handler itself has to cope with an empty selection, whatever
        // state the button is in. It answers with a box and deletes nothing.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CCfgDlg::kDelete, BN_CLICKED), 0);
    });
    EXPECT_FALSE(sandbox.Exists("cfgPrint_Glossy"));
    EXPECT_TRUE(sandbox.Exists("cfgPrint_Matte"));
    ASSERT_EQ(script.Boxes().size(), 2u);
    EXPECT_EQ(script.Boxes()[0].text, "Do you really want to delete the Glossy\nhot folder configuration?");
    EXPECT_EQ(script.Boxes()[0].caption, "Confirmation");
    EXPECT_EQ(script.Boxes()[1].text, "Hot folder Configuration");  // Delete with nothing chosen
    EXPECT_EQ(tess_mfc::TakeBeeps().size(), 2u);
}

}  // namespace
