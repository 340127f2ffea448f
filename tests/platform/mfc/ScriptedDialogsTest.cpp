/*
 * Checks that message boxes and choosers can run without a user. A DialogScript is given answers
 * in advance; the box and chooser calls take them in order, and the script records what each call
 * asked. With no answer left, a box returns its default button and a chooser counts as cancelled.
 * The last test stands apart and covers CString's editing and its loading from a registered string
 * table.
 */
#include <gtest/gtest.h>

#include "platform/mfc/CFileDialog.h"
#include "platform/mfc/DialogScript.h"
#include "platform/mfc/MessageBoxes.h"
#include "platform/mfc/ResourceTables.h"
#include "tests/support/QtTestApp.h"

namespace {

using tess_mfc::DialogScript;

TEST(ScriptedDialogs, BoxesTakeTheScriptsAnswersAndRecordWhatTheyAsked) {
    tess_test::EnsureQtApp();
    tess_mfc::InstallQtMessageBoxes();  // a script set later still answers
    DialogScript script;
    script.AnswerBox(IDNO);
    AfxSetMessageBoxCaption("Tessaline");
    EXPECT_EQ(AfxMessageBox("Cancel the running jobs?", MB_YESNO | MB_ICONQUESTION), IDNO);
    // MB_DEFBUTTON2 makes the second button the default, which is Cancel in an OK and Cancel box.
    EXPECT_EQ(AfxMessageBox("Done.", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);  // no answer left: default
    ASSERT_EQ(script.Boxes().size(), 2u);
    EXPECT_EQ(script.Boxes()[0].text, "Cancel the running jobs?");
    EXPECT_EQ(script.Boxes()[0].caption, "Tessaline");
    EXPECT_EQ(script.Boxes()[0].type, MB_YESNO | MB_ICONQUESTION);
}

TEST(ScriptedDialogs, ChoosersTakeTheScriptsPaths) {
    tess_test::EnsureQtApp();
    DialogScript script;
    // Each call answers one chooser; several paths in it are one multiple selection, not answers
    // for several choosers.
    script.AnswerChooser({"/data/a.ps", "/data/b.eps"});
    script.AnswerChooser({});  // cancelled
    script.AnswerChooser({"/data/hot"});

    // The filter is made of pairs, a label and its patterns, with "|" between them and "||" at the
    // end.
    CFileDialog open(TRUE, "ps", nullptr, OFN_ALLOWMULTISELECT, "PostScript|*.ps;*.eps|All files|*.*||");
    open.m_ofn.lpstrTitle = "Open Files";
    ASSERT_EQ(open.DoModal(), IDOK);
    EXPECT_EQ(open.GetPathName(), "/data/a.ps");
    EXPECT_EQ(open.GetFileName(), "a.ps");
    EXPECT_EQ(open.GetFileExt(), "ps");
    EXPECT_EQ(open.GetFileTitle(), "a");
    EXPECT_EQ(open.GetFolderPath(), "/data");
    std::vector<std::string> all;
    // The position turns null once the last path has been handed out, which ends the loop.
    for (POSITION pos = open.GetStartPosition(); pos;) all.push_back(open.GetNextPathName(pos).str());
    EXPECT_EQ(all, (std::vector<std::string>{"/data/a.ps", "/data/b.eps"}));

    CFileDialog save(FALSE);
    EXPECT_EQ(save.DoModal(), IDCANCEL);
    EXPECT_EQ(save.GetStartPosition(), nullptr);

    CString folder;
    EXPECT_EQ(AfxChooseFolder(nullptr, "Hot folder", "/data", folder), IDOK);
    EXPECT_EQ(folder, "/data/hot");
    EXPECT_EQ(AfxChooseFolder(nullptr, nullptr, nullptr, folder), IDCANCEL);  // nothing left
    // Cancelled choosers are recorded too, and those given no title appear under their default
    // one, "Save As" or "Select Folder".
    EXPECT_EQ(script.Choosers(), (std::vector<std::string>{"Open Files", "Save As", "Hot folder", "Select Folder"}));
}

// The filter a file chooser opens with is the caller's index (1 the first), and the one the
// user chose comes back in it.
TEST(ScriptedDialogs, AFileChooserOpensWithTheFilterIndexAndGivesBackTheChosenOne) {
    tess_test::EnsureQtApp();
    DialogScript script;
    // The second argument plays the user's choice of filter, here the third, "All files".
    script.AnswerChooser({"/data/a.qpm"}, 3);
    script.AnswerChooser({"/data/b.qpm"});  // the filter is left as it was
    const char* filter = "Raster|*.qpm|TIFF|*.tif|All files|*.*||";
    CFileDialog open(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, filter);
    open.m_ofn.nFilterIndex = 2;
    ASSERT_EQ(open.DoModal(), IDOK);
    EXPECT_EQ(open.m_ofn.nFilterIndex, 3u);
    ASSERT_EQ(open.DoModal(), IDOK);
    EXPECT_EQ(open.m_ofn.nFilterIndex, 3u);
    // The first run opens with the caller's 2. The same dialog object then keeps the chosen 3, so
    // the second run opens with that.
    EXPECT_EQ(script.ChooserFilters(), (std::vector<unsigned>{2, 3}));
}

TEST(CStringTest, EditsAndLoadsFromTheStringTable) {
    static const tess_mfc::ResString strings[] = {{64998, "Out of memory."}};
    static const tess_mfc::ResourceTables tables = {strings, 1};
    tess_mfc::RegisterResources(&tables);
    CString s;
    EXPECT_TRUE(s.LoadString(64998));
    EXPECT_EQ(s, "Out of memory.");
    EXPECT_FALSE(s.LoadString(64999));
    EXPECT_EQ(s, "Out of memory.");  // unchanged
    // Taken out again so that these strings do not answer lookups in later tests.
    tess_mfc::UnregisterResources(&tables);

    CString t("  plate 3 of 12  ");
    t.Trim();
    EXPECT_EQ(t, "plate 3 of 12");
    EXPECT_EQ(t.Left(5), "plate");
    EXPECT_EQ(t.Mid(6, 1), "3");
    EXPECT_EQ(t.Right(2), "12");
    // A start past the end gives an empty string, not an error.
    EXPECT_EQ(t.Mid(40), "");
    // Positions count from 0: "plate" takes 0 to 4, the "3" is at 6 and "of" starts at 8.
    EXPECT_EQ(t.Find("of"), 8);
    EXPECT_EQ(t.Replace(" ", "_"), 3);
    EXPECT_EQ(t, "plate_3_of_12");
    t.Format("%d plates, %.1f in", 4, 2.5);
    EXPECT_EQ(t, "4 plates, 2.5 in");
    char* buffer = t.GetBuffer(64);
    std::snprintf(buffer, 64, "raw");
    // ReleaseBuffer sets the length again from the terminator written into the buffer; the string
    // held 16 characters before and has 3 now.
    t.ReleaseBuffer();
    EXPECT_EQ(t.GetLength(), 3);
}

}  // namespace
