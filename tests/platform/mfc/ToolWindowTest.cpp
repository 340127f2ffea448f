/*
 * Drives a CToolWnd with synthetic Qt mouse events and checks the Win32 side: its geometry, the
 * messages it receives and the effect of their default handling. Mouse() sends an event to the
 * frame widget, the window turns it into a message, and RecordingToolWnd notes that message before
 * passing it on. The steps share one window, so the drag has to come before the press that closes
 * it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <vector>

#include "platform/mfc/ToolWindow.h"
#include "platform/mfc/WindowStyles.h"
#include "tests/support/QtTestApp.h"

namespace {

// A tool window that records its non-client presses and system commands and leaves them to
// the default handling.
class RecordingToolWnd : public CToolWnd {
  public:
    struct Call {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Call> m_calls;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Stored before the base class runs, so the call is on record even if the default handling
        // closes the window.
        if (message == WM_NCLBUTTONDOWN || message == WM_SYSCOMMAND) m_calls.push_back({message, wParam, lParam});
        return CToolWnd::WindowProc(message, wParam, lParam);
    }
};

// sendEvent delivers synchronously, so the caller can check the result on the next line.
void Mouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
    QMouseEvent e(type, local, w->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

TEST(ToolWindow, TheCaptionDragsTheWindowAndTheCloseBoxClosesIt) {
    tess_test::EnsureQtApp();
    RecordingToolWnd wnd;
    ASSERT_TRUE(
        wnd.CreateToolWindow(WS_EX_TOOLWINDOW, "Tool", WS_SYSMENU | WS_VISIBLE, CRect(100, 100, 200, 150), nullptr));
    EXPECT_FALSE(wnd.CreateToolWindow(0, "Again", 0, CRect(0, 0, 10, 10), nullptr));
    QWidget* frame = wnd.GetWidget();
    CRect client;
    wnd.GetClientRect(client);
    // Border and caption added back to the client size must give the size asked for: 200 - 100 by
    // 150 - 100.
    const CSize whole = CToolWnd::WindowSizeForClient(client.Width(), client.Height());
    EXPECT_EQ(whole, CSize(100, 50));
    CPoint origin(0, 0);
    wnd.ClientToScreen(&origin);
    EXPECT_EQ(origin, CPoint(100 + CToolWnd::kBorder, 100 + CToolWnd::kBorder + CToolWnd::kCaption));

    // A press on the caption: WM_NCLBUTTONDOWN at the screen point; its default moves the window.
    Mouse(frame, QEvent::MouseButtonPress, QPoint(20, 5), Qt::LeftButton);
    ASSERT_EQ(wnd.m_calls.size(), 1u);
    EXPECT_EQ(wnd.m_calls[0].message, UINT(WM_NCLBUTTONDOWN));
    EXPECT_EQ(wnd.m_calls[0].wParam, WPARAM(HTCAPTION));
    EXPECT_EQ(CPoint(wnd.m_calls[0].lParam), CPoint(120, 105));
    Mouse(frame, QEvent::MouseMove, QPoint(50, 35), Qt::LeftButton);
    Mouse(frame, QEvent::MouseButtonRelease, QPoint(50, 35), Qt::NoButton);
    CRect moved;
    wnd.GetWindowRect(moved);
    // The pointer went from (20, 5) to (50, 35), so the corner moves by 30 both ways, from 100 to
    // 130.
    EXPECT_EQ(moved.TopLeft(), CPoint(130, 130));

    // The close box: SC_CLOSE with the mouse's point, whose default closes the window.
    wnd.m_calls.clear();
    Mouse(frame, QEvent::MouseButtonPress, QPoint(frame->width() - 6, 6), Qt::LeftButton);
    ASSERT_EQ(wnd.m_calls.size(), 1u);
    EXPECT_EQ(wnd.m_calls[0].message, UINT(WM_SYSCOMMAND));
    // Windows keeps the low four bits of a system command for itself, so they are masked off
    // before comparing.
    EXPECT_EQ(wnd.m_calls[0].wParam & 0xFFF0, WPARAM(SC_CLOSE));
    EXPECT_NE(wnd.m_calls[0].lParam, 0);
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
}

}  // namespace
