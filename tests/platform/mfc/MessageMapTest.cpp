/*
 * Checks how a window's message map routes commands, messages, update requests and control
 * notifications. Handlers append a line to a shared list of calls, and the tests compare that list
 * and the returned results with what the maps should yield. Lookup starts in the derived window's
 * map and goes on to its base. The last test destroys the window and shows that its old handle no
 * longer leads anywhere.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QWidget>

#include "platform/mfc/CCmdUI.h"
#include "platform/mfc/CWnd.h"
#include "tests/support/QtTestApp.h"

namespace {

// The range includes both ends, 200 to 209. ID_ORPHAN has no entry in either map.
constexpr UINT ID_OPEN = 100, ID_SAVE = 101, ID_RANGE_FIRST = 200, ID_RANGE_LAST = 209, ID_ORPHAN = 300;
constexpr UINT WM_TEST = WM_USER + 5;

class BaseWnd : public CWnd {
  public:
    std::vector<std::string> calls;

  protected:
    void OnOpen() { calls.push_back("base open"); }
    // The fixed result lets a test tell a handled message from an unhandled one, which yields 0.
    LRESULT OnTest(WPARAM w, LPARAM l) {
        calls.push_back("test " + std::to_string(w) + " " + std::to_string(l));
        return 42;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
ON_COMMAND(ID_OPEN, OnOpen)
ON_MESSAGE(WM_TEST, OnTest)
END_MESSAGE_MAP()

// Overrides one command of its base, adds others and inherits the rest.
class DerivedWnd : public BaseWnd {
  public:
    bool saveEnabled = false;

  protected:
    // Not virtual: it wins because this class's map has its own ID_OPEN entry, found before the
    // base's.
    void OnOpen() { calls.push_back("derived open"); }
    void OnSave() { calls.push_back("save"); }
    void OnUpdateSave(CCmdUI* ui) {
        ui->Enable(saveEnabled);
        ui->SetCheck(1);
    }
    void OnRange(UINT id) { calls.push_back("range " + std::to_string(id)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DerivedWnd, BaseWnd)
ON_COMMAND(ID_OPEN, OnOpen)
ON_COMMAND(ID_SAVE, OnSave)
ON_UPDATE_COMMAND_UI(ID_SAVE, OnUpdateSave)
ON_COMMAND_RANGE(ID_RANGE_FIRST, ID_RANGE_LAST, OnRange)
END_MESSAGE_MAP()

class MessageMap : public testing::Test {
  protected:
    void SetUp() override {
        tess_test::EnsureQtApp();
        wnd.AttachWidget(new QWidget, nullptr, 0);
    }
    DerivedWnd wnd;
};

TEST_F(MessageMap, CommandsGoToTheMostDerivedHandler) {
    // The result tells whether a handler was found: 1 here, 0 for ID_ORPHAN below.
    EXPECT_EQ(wnd.SendMessage(WM_COMMAND, MAKEWPARAM(ID_OPEN, 0), 0), 1);
    wnd.SendMessage(WM_COMMAND, ID_SAVE, 0);
    wnd.SendMessage(WM_COMMAND, ID_RANGE_FIRST + 3, 0);
    wnd.SendMessage(WM_COMMAND, ID_RANGE_LAST + 1, 0);  // outside the range: nobody
    EXPECT_EQ(wnd.SendMessage(WM_COMMAND, ID_ORPHAN, 0), 0);
    EXPECT_EQ(wnd.calls, (std::vector<std::string>{"derived open", "save", "range 203"}));
}

// The derived map has no entry for this message, so the handler is found one map further down.
TEST_F(MessageMap, MessagesReachTheBaseMapWithTheirParameters) {
    EXPECT_EQ(wnd.SendMessage(WM_TEST, 7, 9), 42);
    EXPECT_EQ(wnd.calls, std::vector<std::string>{"test 7 9"});
    EXPECT_EQ(wnd.SendMessage(WM_TEST + 1, 0, 0), 0);
}

TEST_F(MessageMap, UpdateHandlersDecideAndUnhandledCommandsAreDisabled) {
    struct Case {
        UINT id;
        bool saveEnabled;
        BOOL enabled;
        int check;
    } cases[] = {
        {ID_SAVE, false, FALSE, 1},    // the update handler disables
        {ID_SAVE, true, TRUE, 1},      // and enables
        {ID_OPEN, false, TRUE, 0},     // a handler without update handler: enabled
        {ID_ORPHAN, false, FALSE, 0},  // nobody: disabled
    };
    for (const Case& c : cases) {
        wnd.saveEnabled = c.saveEnabled;
        // A new object for each case, so no check mark carries over; it stays 0 unless
        // OnUpdateSave sets it.
        CCmdUI ui;
        ui.m_nID = c.id;
        // TRUE asks for items without a handler to be disabled, which decides the ID_ORPHAN case.
        ui.DoUpdate(&wnd, TRUE);
        EXPECT_EQ(ui.m_enabled, c.enabled) << c.id;
        EXPECT_EQ(ui.m_check, c.check) << c.id;
    }
    EXPECT_TRUE(wnd.calls.empty());  // updates never run the command
}

TEST_F(MessageMap, ControlNotificationsReachTheParent) {
    DerivedWnd child;
    // The control's id equals ID_OPEN, so its click arrives at the parent as that command and runs
    // OnOpen there.
    child.AttachWidget(new QWidget, &wnd, ID_OPEN);
    EXPECT_EQ(wnd.GetDlgItem(ID_OPEN), &child);
    child.NotifyParent(BN_CLICKED);
    child.NotifyParent(EN_CHANGE);  // no EN_CHANGE entry
    EXPECT_EQ(wnd.calls, std::vector<std::string>{"derived open"});
}

TEST_F(MessageMap, HandlesNameOnlyLiveWindows) {
    // Kept in a variable because the window can no longer be asked for it after DestroyWindow().
    HWND hwnd = wnd.GetSafeHwnd();
    EXPECT_EQ(CWnd::FromHandle(hwnd), &wnd);
    EXPECT_EQ(CWnd::FromWidget(wnd.GetWidget()), &wnd);
    // The handle's value fits in 32 bits, even where pointers are wider.
    EXPECT_LE(reinterpret_cast<std::uintptr_t>(hwnd), 0xFFFFFFFFu);
    wnd.DestroyWindow();
    EXPECT_EQ(CWnd::FromHandle(hwnd), nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(::SendMessage(hwnd, WM_TEST, 0, 0), 0);
    EXPECT_FALSE(::PostMessage(hwnd, WM_TEST, 0, 0));
}

}  // namespace
