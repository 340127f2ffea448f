#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/mfc/CWnd.h"
#include "platform/mfc/OleDropTarget.h"
#include "platform/mfc/SystemMetrics.h"
#include "tests/support/QtTestApp.h"

namespace {

// A 200 x 100 window over 500 lines, a line down or up for each scroll request.
class Lines : public CWnd {
  public:
    void OnVScroll(UINT code, UINT, CWnd*) {
        if (code == SB_LINEDOWN) SetScrollPos(SB_VERT, GetScrollPos(SB_VERT) + 10);
        if (code == SB_LINEUP) SetScrollPos(SB_VERT, GetScrollPos(SB_VERT) - 10);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Lines, CWnd)
ON_WM_VSCROLL()
END_MESSAGE_MAP()

// Records what it hears; takes files as a copy.
class Recorder : public COleDropTarget {
  public:
    std::vector<std::string> heard;
    DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD keys, CPoint at) override {
        heard.push_back(Say("enter", keys, at));
        return data->IsDataAvailable(CF_HDROP) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD keys, CPoint at) override {
        heard.push_back(Say("over", keys, at));
        return data->IsDataAvailable(CF_HDROP) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    void OnDragLeave(CWnd*) override { heard.push_back("leave"); }
    BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint at) override {
        HDROP drop = reinterpret_cast<HDROP>(data->GetGlobalData(CF_HDROP));
        char name[256] = "";
        DragQueryFile(drop, 0, name, sizeof name);
        heard.push_back("drop " + std::to_string(effect) + " " + name + " at " + std::to_string(at.x) + "," +
                        std::to_string(at.y));
        DragFinish(drop);
        return TRUE;
    }

  private:
    static std::string Say(const char* what, DWORD keys, CPoint at) {
        return std::string(what) + " " + std::to_string(keys) + " " + std::to_string(at.x) + "," + std::to_string(at.y);
    }
};

class DropTargets : public testing::Test {
  protected:
    void SetUp() override {
        tess_test::EnsureQtApp();
        ASSERT_TRUE(wnd.AttachWidget(new QWidget, nullptr, 0));
        wnd.GetWidget()->resize(200 + GetSystemMetrics(SM_CXVSCROLL), 100);
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 499, 100, 0, 0};
        wnd.SetScrollInfo(SB_VERT, &info);
        wnd.GetWidget()->show();
        data.setUrls({QUrl::fromLocalFile("/data/in/a.pdf")});
        saved = {COleDropTarget::nScrollDelay, COleDropTarget::nScrollInterval};
        // No wait before the first step, and the next ones as soon as the drag is asked again.
        COleDropTarget::nScrollDelay = 0;
        COleDropTarget::nScrollInterval = 1;
        ASSERT_TRUE(target.Register(&wnd));
    }
    void TearDown() override {
        target.Revoke();
        COleDropTarget::nScrollDelay = saved.first;
        COleDropTarget::nScrollInterval = saved.second;
        wnd.DestroyWindow();
    }
    // A drag event at (x, y) with the left button and Ctrl held; the action it was answered.
    template <class Event>
    Qt::DropAction Send(int x, int y) {
        Event e(QPoint(x, y), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ControlModifier);
        QApplication::sendEvent(wnd.GetWidget(), &e);
        return e.isAccepted() ? e.dropAction() : Qt::IgnoreAction;
    }
    Lines wnd;
    Recorder target;
    QMimeData data;
    std::pair<UINT, UINT> saved;
    const std::string keys = std::to_string(MK_LBUTTON | MK_CONTROL);
};

TEST_F(DropTargets, EnterOverAndLeaveReachTheTargetAndAnEdgeScrollsInstead) {
    EXPECT_FALSE(target.Register(&wnd));  // one window a target
    EXPECT_EQ(Send<QDragEnterEvent>(50, 50), Qt::CopyAction);
    EXPECT_EQ(Send<QDragMoveEvent>(60, 40), Qt::CopyAction);
    EXPECT_EQ(target.heard, (std::vector<std::string>{"enter " + keys + " 50,50", "over " + keys + " 60,40"}));
    target.heard.clear();
    // Near the top the window cannot scroll back: the drag goes on over it.
    Send<QDragMoveEvent>(60, 3);
    EXPECT_EQ(target.heard, (std::vector<std::string>{"over " + keys + " 60,3"}));
    target.heard.clear();
    // Near the bottom it scrolls, and goes on scrolling while the drag rests there; the target
    // is not asked meanwhile. Ctrl makes the effect a copy.
    EXPECT_EQ(Send<QDragMoveEvent>(60, 95), Qt::CopyAction);
    EXPECT_EQ(wnd.GetScrollPos(SB_VERT), 10);
    EXPECT_TRUE(tess_test::RunEventsUntil([&] { return wnd.GetScrollPos(SB_VERT) >= 40; }));
    EXPECT_TRUE(target.heard.empty());
    // Back in the middle the drag starts over.
    Send<QDragMoveEvent>(60, 50);
    EXPECT_EQ(target.heard, (std::vector<std::string>{"enter " + keys + " 60,50", "over " + keys + " 60,50"}));
    int stopped = wnd.GetScrollPos(SB_VERT);
    QDragLeaveEvent leave;
    QApplication::sendEvent(wnd.GetWidget(), &leave);
    EXPECT_EQ(target.heard.back(), "leave");
    target.heard.clear();
    QApplication::processEvents();
    EXPECT_EQ(wnd.GetScrollPos(SB_VERT), stopped);
    EXPECT_TRUE(target.heard.empty());  // nothing asked once the drag left
}

TEST_F(DropTargets, ADropGivesTheFilesAtThePointWithTheEffectOfTheKeys) {
    Send<QDragEnterEvent>(30, 40);
    EXPECT_EQ(Send<QDropEvent>(30, 40), Qt::CopyAction);
    ASSERT_EQ(target.heard.size(), 3u);  // enter, the last over, the drop
    EXPECT_EQ(target.heard.back(), "drop " + std::to_string(DROPEFFECT_COPY) + " /data/in/a.pdf at 30,40");
    // Text alone is refused, and a refused drag's drop reaches nobody.
    target.heard.clear();
    data.clear();
    data.setText("not a file");
    EXPECT_EQ(Send<QDragEnterEvent>(30, 40), Qt::IgnoreAction);
    EXPECT_EQ(Send<QDropEvent>(30, 40), Qt::IgnoreAction);
    EXPECT_EQ(target.heard.size(), 2u);  // enter and over only
}

}  // namespace
