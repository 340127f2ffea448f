// The user's input as window messages: mouse and key events of the widgets reach the handlers
// with the parameters Windows gives them, the default handling still reaches the widget, the
// capture holds the mouse, cursors are set while WM_SETCURSOR runs; sizes, destruction, dropped
// files, beeps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/CWinApp.h"
#include "platform/mfc/CWnd.h"
#include "platform/mfc/Cursors.h"
#include "platform/mfc/DragDrop.h"
#include "platform/mfc/MessageBeep.h"
#include "platform/mfc/ResourceTables.h"
#include "platform/mfc/SystemMetrics.h"
#include "platform/mfc/VirtualKeys.h"
#include "tests/support/QtTestApp.h"

namespace {

std::string Point(CPoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Writes down every message its map names, with the parameters the handler received.
class InputWnd : public CWnd {
  public:
    std::vector<std::string> seen;
    bool passOn = false;           // the button handlers keep the default handling
    HCURSOR cursor = nullptr;      // what WM_SETCURSOR sets
    bool takeDoubleClicks = true;  // see the derived class below
    SHORT altDuringPress = 0;

  protected:
    void OnLButtonDown(UINT flags, CPoint p) {
        seen.push_back("ldown " + std::to_string(flags) + " " + Point(p));
        altDuringPress = GetKeyState(VK_MENU);
        if (passOn) CWnd::OnLButtonDown(flags, p);
    }
    void OnLButtonUp(UINT flags, CPoint p) {
        seen.push_back("lup " + std::to_string(flags) + " " + Point(p));
        if (passOn) CWnd::OnLButtonUp(flags, p);
    }
    void OnLButtonDblClk(UINT flags, CPoint p) { seen.push_back("ldbl " + std::to_string(flags) + " " + Point(p)); }
    void OnMouseMove(UINT flags, CPoint p) { seen.push_back("move " + std::to_string(flags) + " " + Point(p)); }
    void OnRButtonUp(UINT flags, CPoint p) {
        seen.push_back("rup " + Point(p));
        CWnd::OnRButtonUp(flags, p);
    }
    BOOL OnSetCursor(CWnd* wnd, UINT hit, UINT message) {
        seen.push_back("cursor " + std::to_string(wnd == this) + " " + std::to_string(hit) + " " +
                       std::to_string(message));
        if (!cursor) return CWnd::OnSetCursor(wnd, hit, message);
        SetCursor(cursor);
        return TRUE;
    }
    void OnKeyDown(UINT key, UINT repeat, UINT flags) { Key("keydown", key, repeat, flags); }
    void OnKeyUp(UINT key, UINT repeat, UINT flags) { Key("keyup", key, repeat, flags); }
    void OnChar(UINT key, UINT repeat, UINT flags) { Key("char", key, repeat, flags); }
    void OnSysKeyDown(UINT key, UINT repeat, UINT flags) {
        Key("syskeydown", key, repeat, flags);
        CWnd::OnSysKeyDown(key, repeat, flags);
    }
    void OnSysKeyUp(UINT key, UINT repeat, UINT flags) {
        Key("syskeyup", key, repeat, flags);
        CWnd::OnSysKeyUp(key, repeat, flags);
    }
    void OnSysChar(UINT key, UINT repeat, UINT flags) { Key("syschar", key, repeat, flags); }
    void OnSysCommand(UINT command, LPARAM l) {
        seen.push_back("syscommand " + std::to_string(command) + " " + std::to_string(l));
    }
    void OnCaptureChanged(CWnd* taker) { seen.push_back(std::string("capturechanged ") + (taker ? "other" : "none")); }
    void OnContextMenu(CWnd* wnd, CPoint p) {
        seen.push_back("contextmenu " + std::to_string(wnd == this) + " " + Point(p));
    }
    void OnSize(UINT type, int cx, int cy) {
        seen.push_back("size " + std::to_string(type) + " " + std::to_string(cx) + "x" + std::to_string(cy));
    }
    void OnDestroy() override { seen.push_back("destroy"); }

    void Key(const char* what, UINT key, UINT repeat, UINT flags) {
        seen.push_back(std::string(what) + " " + std::to_string(key) + " " + std::to_string(repeat) + " " +
                       std::to_string(flags >> 13));  // the context (Alt), previous and transition bits
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(InputWnd, CWnd)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_RBUTTONUP()
ON_WM_SETCURSOR()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_CHAR()
ON_WM_SYSKEYDOWN()
ON_WM_SYSKEYUP()
ON_WM_SYSCHAR()
ON_WM_SYSCOMMAND()
ON_WM_CAPTURECHANGED()
ON_WM_CONTEXTMENU()
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

// Takes presses only: a second click of a double click is a press again.
class PressOnlyWnd : public CWnd {
  public:
    std::vector<std::string> seen;

  protected:
    void OnLButtonDown(UINT, CPoint p) { seen.push_back("ldown " + Point(p)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PressOnlyWnd, CWnd)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent e(type, at, widget->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(widget, &e);
}

void Key(QWidget* widget, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    QKeyEvent e(type, key, modifiers, text);
    QApplication::sendEvent(widget, &e);
}

class Input : public testing::Test {
  protected:
    void SetUp() override {
        tess_test::EnsureQtApp();
        top = std::make_unique<QWidget>();
        top->resize(400, 300);
        ASSERT_TRUE(wnd.AttachWidget(new QWidget(top.get()), nullptr, 10, true));
        wnd.GetWidget()->setGeometry(20, 30, 200, 100);
        wnd.seen.clear();
        tess_mfc::TakeBeeps();
    }
    std::unique_ptr<QWidget> top;  // goes after the window
    InputWnd wnd;
};

TEST_F(Input, MouseEventsBecomeButtonAndMoveMessagesInClientCoordinates) {
    QWidget* w = wnd.GetWidget();
    Mouse(w, QEvent::MouseMove, {5, 6}, Qt::NoButton, Qt::NoButton);
    Mouse(w, QEvent::MouseButtonPress, {7, 8}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    Mouse(w, QEvent::MouseButtonRelease, {9, 10}, Qt::LeftButton, Qt::NoButton);
    Mouse(w, QEvent::MouseButtonDblClick, {9, 10}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    std::vector<std::string> expected = {
        "cursor 1 1 512", "move 0 5,6",   // WM_SETCURSOR before each move and press
        "cursor 1 1 513", "ldown 5 7,8",  // MK_LBUTTON | MK_SHIFT
        "lup 0 9,10",     "ldbl 9 9,10",  // the button released is not held; MK_CONTROL
    };
    EXPECT_EQ(wnd.seen, expected);

    PressOnlyWnd presses;
    ASSERT_TRUE(presses.AttachWidget(new QWidget, nullptr, 0));
    Mouse(presses.GetWidget(), QEvent::MouseButtonPress, {1, 2}, Qt::LeftButton, Qt::LeftButton);
    Mouse(presses.GetWidget(), QEvent::MouseButtonDblClick, {1, 2}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(presses.seen, (std::vector<std::string>{"ldown 1,2", "ldown 1,2"}));
}

TEST_F(Input, TheKeyStateFollowsTheEventsModifiers) {
    Mouse(wnd.GetWidget(), QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
    EXPECT_LT(wnd.altDuringPress, 0);
    EXPECT_LT(GetKeyState(VK_LBUTTON), 0);
    Mouse(wnd.GetWidget(), QEvent::MouseButtonRelease, {1, 1}, Qt::LeftButton, Qt::NoButton);
    EXPECT_GE(GetKeyState(VK_MENU), 0);
    EXPECT_GE(GetAsyncKeyState(VK_LBUTTON), 0);
}

// A control's own behaviour is its default handling: a handler that keeps it leaves the button
// clicking, one that does not takes the click away.
TEST_F(Input, TheDefaultHandlingReachesTheWidget) {
    for (bool passOn : {true, false}) {
        InputWnd button;
        auto* push = new QPushButton("Go");
        push->resize(80, 24);
        ASSERT_TRUE(button.AttachWidget(push, nullptr, 0));
        button.passOn = passOn;
        int clicks = 0;
        QObject::connect(push, &QPushButton::clicked, [&clicks] { ++clicks; });
        Mouse(push, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
        Mouse(push, QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(clicks, passOn ? 1 : 0) << "pass on " << passOn;
        EXPECT_EQ(button.seen.size(), 3u);  // the cursor, the press and the release
    }
}

TEST_F(Input, TheCaptureTakesTheMouseMessagesUntilReleased) {
    InputWnd other;
    ASSERT_TRUE(other.AttachWidget(new QWidget(top.get()), nullptr, 11, true));
    other.GetWidget()->setGeometry(250, 30, 100, 100);
    EXPECT_EQ(wnd.SetCapture(), nullptr);
    EXPECT_EQ(CWnd::GetCapture(), &wnd);
    // A move over the other window reaches the capture, in the capture's coordinates.
    Mouse(other.GetWidget(), QEvent::MouseMove, {10, 20}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(wnd.seen, std::vector<std::string>{"move 1 240,20"});
    EXPECT_TRUE(other.seen.empty());
    // Another window taking the capture tells the first; a release tells the holder.
    EXPECT_EQ(other.SetCapture(), &wnd);
    EXPECT_EQ(wnd.seen.back(), "capturechanged other");
    ReleaseCapture();
    EXPECT_EQ(other.seen.back(), "capturechanged none");
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    Mouse(other.GetWidget(), QEvent::MouseMove, {1, 2}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(other.seen.back(), "move 0 1,2");
    // A window that goes keeps no capture.
    wnd.SetCapture();
    wnd.DestroyWindow();
    EXPECT_EQ(GetCapture(), nullptr);
}

// Keys: the virtual key, then the character; with Alt the system forms; a held key repeats
// presses only.
TEST_F(Input, KeyEventsBecomeKeyAndCharacterMessages) {
    QWidget* w = wnd.GetWidget();
    Key(w, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    Key(w, QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    Key(w, QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier);
    Key(w, QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    Key(w, QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier, "5");
    Key(w, QEvent::KeyPress, Qt::Key_X, Qt::AltModifier, "x");
    std::vector<std::string> expected = {
        "keydown 65 1 0",    "char 97 1 0",     "keyup 65 1 6",  // released: previous and transition bits
        "keydown 117 1 0",                                       // VK_F6
        "keydown 46 1 0",                                        // VK_DELETE
        "keydown 101 1 0",   "char 53 1 0",                      // VK_NUMPAD5
        "syskeydown 88 1 1", "syschar 120 1 1",                  // Alt: the context bit
    };
    EXPECT_EQ(wnd.seen, expected);
    wnd.seen.clear();
    QKeyEvent repeatUp(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier, QString(), true);
    QKeyEvent repeatDown(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(w, &repeatUp);
    QApplication::sendEvent(w, &repeatDown);
    EXPECT_EQ(wnd.seen, std::vector<std::string>{"keydown 37 1 2"});  // the previous-state bit
}

TEST_F(Input, AltAloneAsksForTheMenuAndAltF4Closes) {
    QWidget* w = wnd.GetWidget();
    Key(w, QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
    Key(w, QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    Key(w, QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
    Key(w, QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
    Key(w, QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    std::vector<std::string> expected = {
        "syskeydown 18 1 1", "syskeyup 18 1 7",    "syscommand 61696 0",  // SC_KEYMENU, Alt alone
        "syskeydown 18 1 1", "syskeydown 115 1 1", "syscommand 61536 0",  // SC_CLOSE from the keyboard
        "syskeyup 18 1 7",                                                // Alt released after F4: no menu
    };
    EXPECT_EQ(wnd.seen, expected);
}

// WM_SETCURSOR comes before the move; a handler's SetCursor shapes the window's widget, one
// that declines leaves it to the parent.
TEST_F(Input, TheCursorIsSetWhileTheWindowAnswersSetCursor) {
    HCURSOR cross = LoadCursor(nullptr, IDC_CROSS);
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(LoadCursor(nullptr, IDC_CROSS), cross);  // one handle per cursor
    EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(12345)), nullptr);
    wnd.cursor = cross;
    Mouse(wnd.GetWidget(), QEvent::MouseMove, {3, 3}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(wnd.GetWidget()->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(GetCursor(), cross);

    InputWnd child;
    ASSERT_TRUE(child.AttachWidget(new QWidget, &wnd, 12));
    child.GetWidget()->setGeometry(0, 0, 50, 50);
    wnd.cursor = LoadCursor(nullptr, IDC_SIZEWE);
    Mouse(child.GetWidget(), QEvent::MouseMove, {4, 4}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(child.GetWidget()->cursor().shape(), Qt::SizeHorCursor);  // the parent chose for it
    EXPECT_EQ(wnd.seen.back(), "cursor 0 1 512");
}

// A cursor resource is a .cur file: its image and hot spot.
TEST_F(Input, CursorResourcesCarryTheirHotSpot) {
    std::vector<unsigned char> cur = {0, 0, 2, 0, 1, 0,                                  // a cursor directory
                                      4, 4, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 22, 0, 0, 0};  // 4 x 4, hot spot 1, 2
    std::vector<unsigned char> bitmap = {40, 0, 0, 0, 4, 0, 0, 0, 8, 0, 0, 0, 1, 0, 32, 0};
    bitmap.resize(40, 0);
    for (int i = 0; i < 16; ++i) bitmap.insert(bitmap.end(), {0, 0, 255, 255});  // red, opaque
    bitmap.resize(bitmap.size() + 16, 0);                                        // the mask
    unsigned size = static_cast<unsigned>(bitmap.size());
    cur[14] = static_cast<unsigned char>(size & 0xFF);
    cur[15] = static_cast<unsigned char>(size >> 8);
    cur.insert(cur.end(), bitmap.begin(), bitmap.end());
    // An id of no program cursor: the program's tables may be registered by an earlier test.
    const tess_mfc::ResData data[] = {{29642, "CURSOR", cur.data(), cur.size()}};
    tess_mfc::ResourceTables tables{};
    tables.data = data;
    tables.dataCount = 1;
    tess_mfc::RegisterResources(&tables);
    HCURSOR cursor = LoadCursor(nullptr, MAKEINTRESOURCE(29642));
    tess_mfc::UnregisterResources(&tables);
    EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(29642)), cursor);  // loaded once, kept
    ASSERT_NE(cursor, nullptr);
    QCursor q = tess_mfc::QtCursorOf(cursor);
    EXPECT_EQ(q.hotSpot(), QPoint(1, 2));
    QImage image = q.pixmap().toImage();
    ASSERT_EQ(image.size(), QSize(4, 4));
    EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(255, 0, 0));
}

// The right button's release opens the context menu where it was clicked; a child that does
// not show one leaves it to its parent.
TEST_F(Input, ARightClickAsksForTheContextMenuUpTheParents) {
    InputWnd child;
    ASSERT_TRUE(child.AttachWidget(new QWidget, &wnd, 12));
    child.GetWidget()->setGeometry(10, 10, 50, 50);
    child.seen.clear();
    Mouse(child.GetWidget(), QEvent::MouseButtonRelease, {4, 5}, Qt::RightButton, Qt::NoButton);
    QPoint screen = child.GetWidget()->mapToGlobal(QPoint(4, 5));
    std::string at = std::to_string(screen.x()) + "," + std::to_string(screen.y());
    EXPECT_EQ(child.seen, (std::vector<std::string>{"rup 4,5", "contextmenu 1 " + at}));
    // A plain child window hands the menu on.
    wnd.seen.clear();
    CWnd plain;
    ASSERT_TRUE(plain.AttachWidget(new QWidget, &wnd, 13));
    plain.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(plain.GetSafeHwnd()), MAKELPARAM(70, 80));
    EXPECT_EQ(wnd.seen, std::vector<std::string>{"contextmenu 0 70,80"});
}

TEST_F(Input, SizeMessagesCarryWidthThenHeightAndDestroyIsSent) {
    top->show();  // Qt sizes a hidden widget when it shows
    wnd.seen.clear();
    wnd.GetWidget()->resize(300, 120);
    EXPECT_EQ(wnd.seen, std::vector<std::string>{"size 0 300x120"});
    CRect client;
    wnd.GetClientRect(client);
    EXPECT_EQ(client, CRect(0, 0, 300, 120));
    wnd.seen.clear();
    HWND hwnd = wnd.GetSafeHwnd();
    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.seen, std::vector<std::string>{"destroy"});
    EXPECT_EQ(CWnd::FromHandle(hwnd), nullptr);
}

// Reads a drop as the main frame does: every name, the point, then frees the record.
class DropWnd : public CWnd {
  public:
    std::vector<std::vector<std::string>> drops;
    CPoint at{-1, -1};

  protected:
    void OnDropFiles(HDROP drop) {
        std::vector<std::string> files;
        UINT count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            std::string name(DragQueryFile(drop, i, nullptr, 0), '\0');
            DragQueryFile(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
            files.push_back(name);
        }
        POINT p{};
        DragQueryPoint(drop, &p);
        at = p;
        drops.push_back(files);
        DragFinish(drop);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DropWnd, CWnd)
ON_WM_DROPFILES()
END_MESSAGE_MAP()

// Files dropped from the desktop reach a window that accepts them, local files only, with the
// point in client coordinates; a window that does not accept them is not asked.
TEST_F(Input, DroppedFilesReachAWindowThatAcceptsThem) {
    DropWnd target;
    ASSERT_TRUE(target.AttachWidget(new QWidget(top.get()), nullptr, 11, true));
    target.GetWidget()->setGeometry(10, 10, 100, 80);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/data/tiger.eps"), QUrl("https://example.com/remote.ps"),
                  QUrl::fromLocalFile("/data/two words.pdf")});
    auto drop = [&] {
        QDragEnterEvent enter(QPoint(7, 9), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target.GetWidget(), &enter);
        QDropEvent dropped(QPointF(7, 9), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target.GetWidget(), &dropped);
        return enter.isAccepted() && dropped.isAccepted();
    };
    drop();
    EXPECT_TRUE(target.drops.empty());
    target.DragAcceptFiles();
    EXPECT_TRUE(drop());
    ASSERT_EQ(target.drops.size(), 1u);
    EXPECT_EQ(target.drops[0], (std::vector<std::string>{"/data/tiger.eps", "/data/two words.pdf"}));
    EXPECT_EQ(target.at, CPoint(7, 9));
    target.DragAcceptFiles(FALSE);
    drop();
    EXPECT_EQ(target.drops.size(), 1u);
}

TEST(InputSupport, BeepsAreHeardWaitCursorsNestAndDragsHaveADistance) {
    tess_test::EnsureQtApp();
    tess_mfc::TakeBeeps();
    MessageBeep(MB_OK);
    MessageBeep(MB_ICONEXCLAMATION);
    EXPECT_EQ(tess_mfc::TakeBeeps(), (std::vector<UINT>{MB_OK, MB_ICONEXCLAMATION}));
    EXPECT_TRUE(tess_mfc::TakeBeeps().empty());
    {
        CWaitCursor outer;
        CCmdTarget target;
        target.BeginWaitCursor();
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        target.EndWaitCursor();
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_GT(GetSystemMetrics(SM_CXDRAG), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXDRAG), GetSystemMetrics(SM_CYDRAG));
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
}

TEST(VirtualKeys, QtKeysAndVirtualKeysMapBothWays) {
    struct Case {
        int qt;
        int vk;
    } cases[] = {{Qt::Key_F6, VK_F6},       {Qt::Key_Delete, VK_DELETE}, {Qt::Key_A, 'A'},
                 {Qt::Key_7, '7'},          {Qt::Key_Return, VK_RETURN}, {Qt::Key_Escape, VK_ESCAPE},
                 {Qt::Key_Space, VK_SPACE}, {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_Insert, VK_INSERT},
                 {Qt::Key_Left, VK_LEFT},   {Qt::Key_F12, VK_F12},       {Qt::Key_Comma, VK_OEM_COMMA}};
    for (const Case& c : cases) {
        EXPECT_EQ(tess_mfc::VirtualKeyOfQtKey(c.qt), c.vk) << c.qt;
        EXPECT_EQ(tess_mfc::QtKeyOfVirtualKey(c.vk), c.qt) << c.vk;
    }
    EXPECT_EQ(tess_mfc::VirtualKeyOfQtKey(static_cast<int>(Qt::Key_Plus) | static_cast<int>(Qt::KeypadModifier)),
              VK_ADD);
    EXPECT_EQ(tess_mfc::VirtualKeyOfQtKey(Qt::Key_Plus), VK_OEM_PLUS);
}

}  // namespace
