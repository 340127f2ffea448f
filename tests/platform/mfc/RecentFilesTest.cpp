/*
 * Follows an application's recent-file list from adding entries, through the ini profile, to the
 * File menu that shows and opens them. RecentApp records the paths it is asked to open instead of
 * reading files, and can be made to fail by the path's name. LoadStdProfileSettings has to come
 * first because it makes the list, and ExitInstance writes the list out for the next application
 * object that uses the same profile.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <string>
#include <vector>

#include "platform/mfc/CDocument.h"
#include "platform/mfc/CFrameWnd.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/ResourceTables.h"
#include "tests/platform/mfc/TestDialogs.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TempDir.h"

const tess_mfc::ResourceTables& TestDialogResources();

namespace {

// Opens what it is asked to, unless the path names a file that is gone.
class RecentApp : public CWinApp {
  public:
    RecentApp(const std::string& profile) : CWinApp("RecentTest"), m_profile(profile) {
        // Only a pointer is stored, into m_profile's own characters, so that member must stay
        // unchanged while the profile is in use.
        m_pszProfileName = m_profile.c_str();
    }
    // A non-null result counts as opened, so one unused document stands for every file; a path
    // with "gone" in it gives null, the failure the menu test needs.
    CDocument* OpenDocumentFile(const char* path) override {
        opened.push_back(path);
        return std::string(path).find("gone") == std::string::npos ? &m_document : nullptr;
    }
    // GetSize is the number of slots, not of files, so empty slots come out as empty strings: a
    // fresh list of 4 gives four of them.
    std::vector<std::string> Entries() {
        std::vector<std::string> out;
        for (int i = 0; i < m_pRecentFileList->GetSize(); ++i) out.push_back((*m_pRecentFileList)[i].str());
        return out;
    }
    std::vector<std::string> opened;

  private:
    std::string m_profile;
    CDocument m_document;
};

class RecentFiles : public testing::Test {
  protected:
    void SetUp() override {
        tess_test::EnsureQtApp();
        tess_mfc::RegisterResources(&TestDialogResources());
    }
    tess_test::TempDir dir;
};

TEST_F(RecentFiles, TheListKeepsTheNewestFirstAndComesBackFromTheProfile) {
    {
        // Lives in a block of its own, so it is gone before the second application reads the
        // profile.
        RecentApp app(dir.file("app.ini"));
        app.LoadStdProfileSettings(4);
        ASSERT_NE(app.m_pRecentFileList, nullptr);
        EXPECT_EQ(app.Entries(), (std::vector<std::string>(4)));
        for (const char* path : {"/data/one.ps", "/data/two.ps", "/data/three.ps", "/data/four.ps", "/data/five.ps"})
            app.AddToRecentFileList(path);
        app.AddToRecentFileList("/data/three.ps");  // listed already: moves to the top
        app.AddToRecentFileList("");                // nothing to list
        // Five paths went into four slots, so one.ps fell off the end and left five, four, three,
        // two; adding three.ps again moved it up without a second copy.
        EXPECT_EQ(app.Entries(),
                  (std::vector<std::string>{"/data/three.ps", "/data/five.ps", "/data/four.ps", "/data/two.ps"}));
        // Takes out five.ps; those below move up and the last slot is empty, so the next path
        // added pushes nothing off.
        app.m_pRecentFileList->Remove(1);
        app.AddToRecentFileList("relative.ps");  // listed with its full path
        EXPECT_EQ(app.Entries(), (std::vector<std::string>{QDir::current().filePath("relative.ps").toStdString(),
                                                           "/data/three.ps", "/data/four.ps", "/data/two.ps"}));
        // Drops two.ps, so the profile is written with three entries and the list read back ends
        // with an empty slot.
        app.m_pRecentFileList->Remove(3);
        app.ExitInstance();
    }
    RecentApp again(dir.file("app.ini"));
    again.LoadStdProfileSettings(4);
    EXPECT_EQ(again.Entries(), (std::vector<std::string>{QDir::current().filePath("relative.ps").toStdString(),
                                                         "/data/three.ps", "/data/four.ps", ""}));
    again.LoadStdProfileSettings(2);  // a shorter list reads the first entries
    EXPECT_EQ(again.Entries(),
              (std::vector<std::string>{QDir::current().filePath("relative.ps").toStdString(), "/data/three.ps"}));
}

// Writes a menu as one string for comparing: each item's text, the last two digits of its id and
// "~" if it is greyed, with "|" between items. "Recent &File16~" is thus a greyed item whose id
// ends in 16.
std::string Items(const CMenu* menu) {
    std::string out;
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
        CString text;
        menu->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
        out += (out.empty() ? "" : "|") + text.str() + std::to_string(menu->GetMenuItemID(i) % 100);
        if (menu->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) out += "~";
    }
    return out;
}

// The File popup's recent-file item becomes one item for each entry as the popup opens; an entry
// chosen opens its file, and one that no longer opens goes from the list.
TEST_F(RecentFiles, TheMenuShowsTheEntriesAndOpensTheOneChosen) {
    RecentApp app(dir.file("app.ini"));
    app.LoadStdProfileSettings(4);
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(IDR_TEST_FRAME));
    CMenu* file = frame->GetMenu()->GetSubMenu(0);
    // The id, not the text, marks this item as the place where the entries go.
    ASSERT_TRUE(file->InsertMenu(0, MF_BYPOSITION | MF_STRING, ID_FILE_MRU_FILE1, "Recent &File"));
    auto* popup = qobject_cast<QMenu*>(tess_mfc::MenuWidget(file->m_hMenu));
    ASSERT_NE(popup, nullptr);
    auto open = [&] {
        // Opening the popup is what refreshes its items. popup() returns at once, so they can be
        // read before it is hidden again.
        popup->popup(QPoint(0, 0));
        std::string items = Items(file);
        popup->hide();
        return items;
    };
    // No entries: the item keeps its text, greyed; the frame's own item after it is updated too.
    EXPECT_EQ(open(), "Recent &File16~|&Alpha" + std::to_string(ID_TEST_ALPHA % 100) + "~");

    std::string deep = "/home/user/jobs/2026/december/posters/big & bold.ps";
    app.AddToRecentFileList("/data/gone.ps");
    app.AddToRecentFileList(deep.c_str());
    app.AddToRecentFileList(QDir::current().filePath("here.ps").toUtf8().constData());
    std::string alpha = "|&Alpha" + std::to_string(ID_TEST_ALPHA % 100) + "~";
    // The last path added comes first. A file in the current directory shows by name alone, a long
    // path loses its middle, and the "&" of a file name is doubled so that it is drawn and not
    // taken for a mnemonic. The ids run on from the first: 16, 17, 18.
    EXPECT_EQ(open(), "&1 here.ps16|&2 /home/.../big && bold.ps17|&3 /data/gone.ps18" + alpha);
    EXPECT_EQ(open(), "&1 here.ps16|&2 /home/.../big && bold.ps17|&3 /data/gone.ps18" + alpha);  // again the same

    popup->popup(QPoint(0, 0));
    popup->actions()[1]->trigger();
    popup->hide();
    // The file is opened by its full path, not by the shortened text of the menu.
    EXPECT_EQ(app.opened, std::vector<std::string>{deep});
    popup->popup(QPoint(0, 0));
    // Opening gone.ps returns null, which takes the entry off the list; the next opening of the
    // popup shows two entries.
    popup->actions()[2]->trigger();
    popup->hide();
    EXPECT_EQ(app.opened.back(), "/data/gone.ps");
    EXPECT_EQ(app.Entries()[2], "");  // it went
    EXPECT_EQ(open(), "&1 here.ps16|&2 /home/.../big && bold.ps17" + alpha);
    delete frame;
}

}  // namespace
