/*
 * Opens the preferences dialog modally and checks its tree, its page switching and what OK, Cancel
 * and failures do to the preference files. The fixture keeps a sandbox folder for the files, a
 * script that answers and records message boxes, the main preferences and the plug-in manager. A
 * test adds its plug-ins and writes "Main.prf" first, builds the dialog from the preferences and
 * the manager, and then passes its actions to Run. The actions work on the live tree and pages.
 * The number DoModal returns tells how the dialog ended, with -2 meaning it was still open after
 * the actions.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>

#include <functional>
#include <string>

#include "core/base/ErrStack.h"
#include "dialogs/CDlgPrefs.h"
#include "platform/mfc/DialogScript.h"
#include "printing/PluginManager.h"
#include "tests/dialogs/DialogsTestSupport.h"
#include "tests/dialogs/PrefsTestPlugins.h"

namespace {

using dialogs_test::PagePlugin;
using dialogs_test::PageRIPPlugin;

// Each test gets a new fixture. Members go in reverse order of declaration, so the plug-ins are
// destroyed before the preferences, the script and the sandbox. A test's dialog is a local object
// and is gone before all of them.
class PrefsDialog : public dialogs_test::DialogTest {
  public:
    // The dialogs take this database by pointer, so it is created here, before a test body can
    // build one.
    void SetUp() override {
        DialogTest::SetUp();
        mainPrefs.Create();
    }
    // Gives the plug-in back under its own type, so a caller can keep the pointer or set a test
    // field at once, as in Add(new PagePlugin("Broken", true))->createResult = -4.
    template <class P>
    P* Add(P* plugin) {
        ErrStack errors;
        plugins.Add(plugin, &errors);
        return plugin;
    }
    // The three built-in kinds: the print plug-in (a RIP plug-in), the reprint plug-in with a
    // page and the variant without one.
    void AddBuiltinLike() {
        // Both pointers are overwritten on each call. Tests that empty the manager between cases
        // must call this again before they touch print or reprint, which otherwise still name the
        // removed plug-ins.
        print = Add(new PageRIPPlugin("Velto EG3"));
        reprint = Add(new PagePlugin("Reprint", true));
        // The last part of this path names the page's file, so this page is stored in
        // "reprint.prf".
        reprint->prefsPath = "Main\\plugins\\process\\RIP\\print\\reprint";
        Add(new PagePlugin("Reprint without options", false));
    }
    // The temporary folder is the sandbox's own, which exists, so the application page has no
    // reason to ask about a missing folder while a test presses OK.
    void WriteMain(const std::string& more = "") {
        sandbox.Write("Main.prf", "temp = " + sandbox.temp.path() + "\nmaxHFJobs = 3\n" + more);
    }
    // Runs the dialog and acts once it shows; a dialog still open then is closed as it stands.
    INT_PTR Run(CDlgPrefs& dialog, std::function<void()> act) {
        // The action is queued before DoModal because that call returns only once the dialog has
        // ended. The dialog can be held by reference, as it outlives the call.
        dialogs_test::WhenModal([&dialog, act = std::move(act)] {
            act();
            // -2 is neither IDOK nor IDCANCEL, so it can't be mistaken for an end the dialog chose
            // itself. If the action has already ended the dialog, the window is hidden and the
            // first result stands. Without this line a dialog that refuses OK would block the
            // test.
            if (dialog.IsWindowVisible()) dialog.EndDialog(-2);
        });
        return dialog.DoModal();
    }
    // "text{child,child}" from item on, siblings separated by blanks.
    static std::string Dump(CTreeCtrl& tree, HTREEITEM item, const char* separator = " ") {
        std::string out;
        for (; item; item = tree.GetNextSiblingItem(item)) {
            if (!out.empty()) out += separator;
            out += tree.GetItemText(item).str();
            // A leaf gets no braces. The recursion passes a comma, so only the top level is
            // separated by blanks: "Tessaline{General} Configuration Types{PostScript/PDF{Velto
            // EG3},Reprint}".
            if (HTREEITEM child = tree.GetChildItem(item)) out += "{" + Dump(tree, child, ",") + "}";
        }
        return out;
    }
    static bool Expanded(CTreeCtrl& tree, HTREEITEM item) { return tree.GetItemState(item, TVIS_EXPANDED) != 0; }
    // Searches depth first from item on through its later siblings, and the first exact match
    // wins. "Reprint" therefore doesn't match "Reprint without options". A null item gives null,
    // which also ends the recursion at a leaf.
    static HTREEITEM Find(CTreeCtrl& tree, HTREEITEM item, const std::string& text) {
        for (; item; item = tree.GetNextSiblingItem(item)) {
            if (tree.GetItemText(item).str() == text) return item;
            if (HTREEITEM found = Find(tree, tree.GetChildItem(item), text)) return found;
        }
        return nullptr;
    }

    dialogs_test::ResourceSandbox sandbox;
    tess_mfc::DialogScript script;
    QBXOptsDb mainPrefs;
    PluginManager plugins;
    // Null until AddBuiltinLike has run. The fixture never deletes these two; the manager holds
    // the plug-ins.
    PageRIPPlugin* print = nullptr;
    PagePlugin* reprint = nullptr;
};

// "Configuration Types" appears once a plug-in has a page. RIP plug-ins share one "PostScript/PDF"
// item even when another was added between them: First, Other, Second gives
// PostScript/PDF{First,Second},Other.
TEST_F(PrefsDialog, TheTreeFollowsThePluginsThatHavePages) {
    struct Case {
        const char* name;
        std::function<void(PrefsDialog&)> add;
        const char* tree;
    };
    const Case cases[] = {
        {"no plug-in", [](PrefsDialog&) {}, "Tessaline{General}"},
        {"no page", [](PrefsDialog& t) { t.Add(new PagePlugin("Plain", false)); }, "Tessaline{General}"},
        {"built-in kinds", [](PrefsDialog& t) { t.AddBuiltinLike(); },
         "Tessaline{General} Configuration Types{PostScript/PDF{Velto EG3},Reprint}"},
        {"two RIP plug-ins",
         [](PrefsDialog& t) {
             t.Add(new PageRIPPlugin("First", "Main\\plugins\\process\\RIP\\first"));
             t.Add(new PagePlugin("Other", true));
             t.Add(new PageRIPPlugin("Second", "Main\\plugins\\process\\RIP\\second"));
         },
         "Tessaline{General} Configuration Types{PostScript/PDF{First,Second},Other}"},
    };
    // The rows share one fixture, so the manager is emptied at the start of each by deleting its
    // first plug-in until none is left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (Plugin* plugin = plugins.GetFirst()) plugins.DeletePlugin(plugin);
        c.add(*this);
        WriteMain();
        CDlgPrefs dialog(nullptr, &mainPrefs, &plugins);
        std::string tree;
        // Starts as false, so the check fails if the action never runs. Every item that has
        // children must be open. The rows without "Configuration Types" test the application item
        // alone.
        bool expanded = false;
        EXPECT_EQ(Run(dialog,
                      [&] {
                          CTreeCtrl& t = dialog.GetTree();
                          tree = Dump(t, t.GetRootItem());
                          expanded = Expanded(t, dialog.GetAppItem());
                          if (HTREEITEM types = dialog.GetConfigTypesItem()) {
                              expanded = expanded && Expanded(t, types);
                              if (HTREEITEM rip = Find(t, types, "PostScript/PDF"))
                                  expanded = expanded && Expanded(t, rip);
                          }
                      }),
                  -2);
        EXPECT_EQ(tree, c.tree);
        EXPECT_TRUE(expanded);
    }
}

TEST_F(PrefsDialog, SelectingAnItemShowsItsPageAndTitle) {
    AddBuiltinLike();
    WriteMain();
    CDlgPrefs dialog(nullptr, &mainPrefs, &plugins);
    Run(dialog, [&] {
        CTreeCtrl& tree = dialog.GetTree();
        // The order here is the order of the digits in shown(): application, process, RIP, print,
        // reprint. "00100" thus means that the RIP page alone is visible.
        CPagePrefs* pages[] = {&dialog.GetAppPage(), &dialog.GetProcessPage(), &print->ripPage, &print->page,
                               &reprint->page};
        auto shown = [&] {
            std::string out;
            for (CPagePrefs* page : pages) out += page->IsWindowVisible() ? '1' : '0';
            return out;
        };
        EXPECT_EQ(shown(), "00000");  // the dialog selects nothing itself
        struct Step {
            const char* item;
            const char* pages;
        };
        // Every step compares all five digits, so it proves that the page before was hidden as
        // well as that the new one is shown. "Configuration Types" has no page and must leave the
        // area empty.
        for (const Step& step :
             {Step{"General", "01000"}, Step{"Configuration Types", "00000"}, Step{"PostScript/PDF", "00100"},
              Step{"Velto EG3", "00010"}, Step{"Reprint", "00001"}, Step{"Tessaline", "10000"}}) {
            // A failed ASSERT leaves only this lambda, and Run still closes the dialog afterwards.
            ASSERT_TRUE(tree.SelectItem(Find(tree, tree.GetRootItem(), step.item))) << step.item;
            EXPECT_EQ(shown(), step.pages) << step.item;
            CString title;
            dialog.GetDlgItemText(CDlgPrefs::kTitle, title);
            EXPECT_EQ(title.str(), step.item);
        }
    });
}

TEST_F(PrefsDialog, OkWritesTheMainAndEveryPluginFile) {
    AddBuiltinLike();
    WriteMain();
    CDlgPrefs dialog(nullptr, &mainPrefs, &plugins);
    EXPECT_EQ(Run(dialog,
                  [&] {
                      EXPECT_EQ(print->ripPage.Shown().str(), "default");  // no RIP.prf yet
                      print->ripPage.Type("64");
                      print->page.Type("printer");
                      reprint->page.Type("again");
                      // SendMessage returns after the command has been handled. The dialog is then
                      // already closed, so Run leaves the IDOK result alone.
                      dialog.SendMessage(WM_COMMAND, IDOK);
                  }),
              IDOK);
    // The 3 comes from WriteMain and must survive the round trip. "units" was not in that file,
    // and saving adds it with "inches".
    EXPECT_EQ(std::string(sandbox.Read("Main.prf").GetString("maxHFJobs", "")), "3");
    EXPECT_EQ(std::string(sandbox.Read("Main.prf").GetString("units", "")), "inches");
    EXPECT_EQ(std::string(sandbox.Read("RIP.prf").GetString("totalsize", "")), "64");
    EXPECT_EQ(std::string(sandbox.Read("print.prf").GetString("setting", "")), "printer");
    EXPECT_EQ(std::string(sandbox.Read("reprint.prf").GetString("setting", "")), "again");
}

// Leaving a page is never refused; its check comes on OK, which then stays on the page.
TEST_F(PrefsDialog, AFailedCheckKeepsTheDialogOnItsPage) {
    struct Case {
        const char* name;
        std::function<void(PrefsDialog&, CDlgPrefs&)> spoil;
        const char* selected;
    };
    const Case cases[] = {
        {"process page",
         [](PrefsDialog&, CDlgPrefs& d) { d.GetProcessPage().SetDlgItemText(CPagePrefsProcess::kMaxJobs, "x"); },
         "General"},
        {"RIP page", [](PrefsDialog& t, CDlgPrefs&) { t.print->ripPage.checkResult = 5; }, "PostScript/PDF"},
        {"plug-in page", [](PrefsDialog& t, CDlgPrefs&) { t.reprint->page.checkResult = 7; }, "Reprint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (Plugin* plugin = plugins.GetFirst()) plugins.DeletePlugin(plugin);
        AddBuiltinLike();
        WriteMain();
        CDlgPrefs dialog(nullptr, &mainPrefs, &plugins);
        std::string selected;
        EXPECT_EQ(Run(dialog,
                      [&] {
                          CTreeCtrl& tree = dialog.GetTree();
                          c.spoil(*this, dialog);
                          // The spoilt page is left before OK is pressed. The final selection
                          // therefore shows that OK itself went back to the failing page.
                          tree.SelectItem(dialog.GetAppItem());
                          dialog.SendMessage(WM_COMMAND, IDOK);
                          selected = tree.GetItemText(tree.GetSelectedItem()).str();
                      }),
                  -2);  // still open
        EXPECT_EQ(selected, c.selected);
        // The Reprint row fails on a page other than the RIP one and still leaves no "RIP.prf", so
        // the checks come before that file is written.
        EXPECT_FALSE(sandbox.Exists("RIP.prf"));
    }
}

// Cancel saves when the preferences were created for this opening: "Main.prf" was missing, or
// the frame has just written its defaults on the first start.
TEST_F(PrefsDialog, CancelSavesOnlyPreferencesJustCreated) {
    struct Case {
        const char* name;
        bool mainExists;
        int opening;
        bool saved;
    };
    const Case cases[] = {
        {"missing Main.prf", false, CDlgPrefs::kFromMenu, true},
        {"first start", true, CDlgPrefs::kFirstStart, true},
        {"from the menu", true, CDlgPrefs::kFromMenu, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (Plugin* plugin = plugins.GetFirst()) plugins.DeletePlugin(plugin);
        ::unlink((sandbox.folder + "Main.prf").c_str());
        // The files left by the row before would pass for files saved by this one.
        for (const char* file : {"RIP.prf", "print.prf", "reprint.prf"}) ::unlink((sandbox.folder + file).c_str());
        AddBuiltinLike();
        if (c.mainExists) WriteMain();
        // The database is shared by the rows too, so each one starts with a newly created one.
        mainPrefs.Close();
        mainPrefs.Create();
        if (!c.mainExists) script.AnswerBox(IDOK);  // the default temporary folder is accepted
        CDlgPrefs dialog(nullptr, &mainPrefs, &plugins, c.opening);
        EXPECT_EQ(Run(dialog, [&] { dialog.SendMessage(WM_COMMAND, IDCANCEL); }), IDCANCEL);
        for (const char* file : {"RIP.prf", "print.prf", "reprint.prf"})
            EXPECT_EQ(sandbox.Exists(file), c.saved) << file;
        // Says something only for the row that starts without the file; there Cancel must have
        // written it.
        EXPECT_TRUE(c.mainExists || sandbox.Exists("Main.prf"));
        if (c.saved) {
            // Nothing was typed, so the saved text is the page's default.
            EXPECT_EQ(std::string(sandbox.Read("print.prf").GetString("setting", "")), "default");
        }
    }
}

TEST_F(PrefsDialog, AnUnreadableMainFileGivesThreeWithoutTheDialog) {
    sandbox.Write("Main.prf", "first = 1\nsecond = 2\nthis line has no separator\n");
    CDlgPrefs dialog(nullptr, &mainPrefs, &plugins);
    bool shown = false;
    dialogs_test::WhenModal([&] { shown = true; });
    EXPECT_EQ(dialog.DoModal(), CDlgPrefs::kUnreadable);
    QCoreApplication::processEvents();
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].caption, "Tessaline preferences couldn't be loaded.");
    // The icon shares the type value with the button flags, so its bits are masked out before the
    // comparison.
    EXPECT_EQ(script.Boxes()[0].type & MB_ICONWARNING, unsigned(MB_ICONWARNING));
    // No window handle: the load failed before a dialog window was kept.
    EXPECT_FALSE(dialog.GetSafeHwnd());
}

// A "Main.prf" that cannot be written is no success: the dialog tells so and stays open.
TEST_F(PrefsDialog, AFailedSaveOfTheMainFileKeepsTheDialogOpen) {
    AddBuiltinLike();
    WriteMain();
    CDlgPrefs dialog(nullptr, &mainPrefs, &plugins);
    // Starts at the success value, so the later check fails if the action doesn't run.
    int result = 0;
    EXPECT_EQ(Run(dialog,
                  [&] {
                      // A folder in the file's place cannot be written, whoever runs the test.
                      ::unlink((sandbox.folder + "Main.prf").c_str());
                      ::mkdir((sandbox.folder + "Main.prf").c_str(), 0700);
                      // Saving is tried twice, once directly and once through OK, and each try
                      // brings its own message box. That is why at least two are expected below.
                      result = dialog.SaveSettings();
                      dialog.SendMessage(WM_COMMAND, IDOK);
                  }),
              -2);
    EXPECT_NE(result, 0);
    ASSERT_GE(script.Boxes().size(), 2u);
    EXPECT_EQ(script.Boxes()[0].caption, "Tessaline preferences couldn't be saved.");
    EXPECT_FALSE(sandbox.Exists("print.prf"));  // the plug-in files come after
}

TEST_F(PrefsDialog, APluginPageThatCannotBeMadeCancelsTheDialogWithTheMessages) {
    Add(new PagePlugin("Broken", true))->createResult = -4;
    WriteMain();
    CDlgPrefs dialog(nullptr, &mainPrefs, &plugins);
    // The action does nothing, and Run would end a visible dialog with -2. IDCANCEL therefore
    // shows that the dialog ended itself when the page reported -4.
    EXPECT_EQ(Run(dialog, [] {}), IDCANCEL);
    ASSERT_EQ(script.Boxes().size(), 1u);
    // The text is searched rather than compared, so other messages may stand beside this one in
    // the box.
    EXPECT_NE(script.Boxes()[0].text.find("[CDlgPrefs::LoadPluginPrefsPages] Error creating preference page."),
              std::string::npos)
        << script.Boxes()[0].text;
    EXPECT_EQ(script.Boxes()[0].type & MB_ICONERROR, unsigned(MB_ICONERROR));
}

}  // namespace
