// The text window: where it goes on the screen for its placement text, the file it loads piece
// by piece, and the placement it writes back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/dialogs/DialogsTestSupport.h"
#include "widgets/CEditWnd.h"

namespace {

TEST(EditWndPlacement, ThePlacementIsReadAndClampedToTheScreen) {
    const struct {
        const char* placement;
        CRect rect;
    } cases[] = {
        {"-50,-10,5000,5000", {0, 0, 1920, 1080}},
        {"", {960, 20, 1900, 560}},
        {nullptr, {960, 20, 1900, 560}},
        {"100,abc", {100, 20, 1040, 560}},  // what cannot be read keeps its default
        {"3000,2000,-1,-1", {1900, 1060, 3820, 2140}},
        {"10,30,400,300", {10, 30, 410, 330}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CEditWnd::PlacementRect(c.placement, 1920, 1080), c.rect) << (c.placement ? c.placement : "null");
}

class EditWindow : public dialogs_test::DialogTest {
  protected:
    void TearDown() override {
        if (window.GetSafeHwnd()) window.DestroyWindow();
        DialogTest::TearDown();
    }
    // The window's lines, without their line ends.
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        std::istringstream text(window.GetEdit().GetWindowText().str());
        for (std::string line; std::getline(text, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    tess_test::TempDir dir;
    CEditWnd window;
    char placement[CEditWnd::kPlacementChars] = "10,30,400,300";
};

TEST_F(EditWindow, ALongLineArrivesInPiecesOfThreeHundred) {
    ASSERT_EQ(window.Create("RIP log", placement, nullptr), 0);
    EXPECT_TRUE(window.GetEdit().GetStyle() & ES_READONLY);

    const std::string path = dir.file("log.txt");
    std::ofstream(path) << "first\n" << std::string(700, 'x') << "\nlast\n";
    EXPECT_EQ(window.LoadFile(path.c_str()), 0);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "first");
    EXPECT_EQ(lines[1], std::string(300, 'x'));
    EXPECT_EQ(lines[2], std::string(300, 'x'));
    EXPECT_EQ(lines[3], std::string(100, 'x'));
    EXPECT_EQ(lines[4], "last");

    window.AppendText("more");
    EXPECT_EQ(Lines().back(), "more");

    // A file that cannot be read, or an empty one, leaves the window empty.
    std::ofstream(dir.file("empty.txt")).close();
    for (const std::string& other : {dir.file("missing.txt"), dir.file("empty.txt")}) {
        window.LoadFile(path.c_str());
        EXPECT_EQ(window.LoadFile(other.c_str()), 0);
        EXPECT_TRUE(window.GetEdit().GetWindowText().IsEmpty()) << other;
    }
}

// A job's log is written with CR LF line ends: each line shows once, as in the system's edit
// control, and so does text appended with them.
TEST_F(EditWindow, AFileWithCrLfLineEndsShowsEachLineOnce) {
    ASSERT_EQ(window.Create("RIP log", placement, nullptr), 0);
    const std::string path = dir.file("job.log");
    std::ofstream(path, std::ios::binary) << "%%[ Error: undefined ]%%\r\nJob rejected\r\n\r\nend\r\n";
    EXPECT_EQ(window.LoadFile(path.c_str()), 0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"%%[ Error: undefined ]%%", "Job rejected", "", "end"}));
    window.GetEdit().SetWindowText("");
    window.AppendText("one\r\ntwo\r\n");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"one", "two"}));
}

TEST_F(EditWindow, MovingOrResizingWritesThePlacementBack) {
    ASSERT_EQ(window.Create("RIP log", placement, nullptr), 0);
    window.MoveWindow(40, 50, 300, 200);
    CRect rect;
    window.GetWindowRect(&rect);
    EXPECT_EQ(std::string(placement), std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
                                          std::to_string(rect.Width()) + "," + std::to_string(rect.Height()));
    CRect client, edit;
    window.GetClientRect(&client);
    window.GetEdit().GetWindowRect(&edit);
    EXPECT_EQ(edit.Size(), client.Size());  // the edit fills the window
}

}  // namespace
