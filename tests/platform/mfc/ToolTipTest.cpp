/*
 * Sends Qt help events to widgets and compares the tip then showing with the text expected, over
 * two routes. In the first, a tool bar button's tip is asked of the frame, which fills in its own
 * text for one command and hands the rest to the base class. In the second, a tool tip control
 * shows texts given with its tools, or asks the owner window by control id. Both askings arrive as
 * notifications through the message maps, the frame's in the wide record and the owner's in the
 * narrow one.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QToolBar>
#include <QToolTip>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/mfc/CControlBar.h"
#include "platform/mfc/CFrameWnd.h"
#include "platform/mfc/ResourceTables.h"
#include "platform/mfc/ToolTips.h"
#include "tests/platform/mfc/TestDialogs.h"
#include "tests/support/QtTestApp.h"

const tess_mfc::ResourceTables& TestDialogResources();

namespace {

// Gives its own tip for Alpha (in the wide record) and leaves the others to the frame's default.
class TipFrame : public CFrameWnd {
  public:
    std::vector<std::string> asked;
    CToolBar tools;

  protected:
    int OnCreate(LPCREATESTRUCT cs) {
        if (CFrameWnd::OnCreate(cs) == -1) return -1;
        // The buttons are loaded only once the bar exists; either failure returns -1, which makes
        // the frame's creation fail.
        return tools.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS) &&
                       tools.LoadToolBar(IDR_TEST_TOOLS)
                   ? 0
                   : -1;
    }
    BOOL OnTip(UINT id, NMHDR* header, LRESULT* result) {
        // Logged before the id is looked at, so requests passed on to the base class count too;
        // Alpha, 9401, gives "W 9401".
        asked.push_back((header->code == TTN_NEEDTEXTW ? "W " : "A ") + std::to_string(id));
        if (id == ID_TEST_ALPHA) {
            // The cast holds because the map routes only TTN_NEEDTEXTW here. szText has 80
            // characters: copying at most 79 leaves room for the terminator, and wcsncpy fills the
            // rest of the 79 with zeros after this 15-character text.
            std::wcsncpy(reinterpret_cast<TOOLTIPTEXTW*>(header)->szText, L"Alpha's plug-in", 79);
            return TRUE;
        }
        return CFrameWnd::OnToolTipText(id, header, result);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TipFrame, CFrameWnd)
ON_WM_CREATE()
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnTip)
END_MESSAGE_MAP()

// The pointer rests on widget: the tip it shows, empty for none.
QString TipOver(QWidget* widget) {
    QToolTip::hideText();  // the tip shown goes after a moment
    // Without this wait a tip left from an earlier call could still be visible below and be taken
    // for this widget's.
    EXPECT_TRUE(tess_test::RunEventsUntil([] { return !QToolTip::isVisible(); }));
    QPoint at = widget->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    // sendEvent returns only after the event is handled, so the event can live on the stack and
    // the tip can be read at once.
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

class ToolTips : public testing::Test {
  protected:
    void SetUp() override {
        tess_test::EnsureQtApp();
        tess_mfc::RegisterResources(&TestDialogResources());
        ASSERT_TRUE(frame.LoadFrame(IDR_TEST_FRAME));
        frame.ShowWindow(SW_SHOW);
    }
    void TearDown() override { frame.DestroyWindow(); }
    QWidget* Button(UINT id) {
        QToolBar* bar = frame.tools.GetQToolBar();
        // Relies on the bar's actions standing in the order of the button indices; the id must be
        // on the bar, since at() needs a valid index.
        return bar->widgetForAction(bar->actions().at(frame.tools.CommandToIndex(id)));
    }
    TipFrame frame;
};

TEST_F(ToolTips, AToolBarButtonsTipIsAskedOfItsFrame) {
    EXPECT_EQ(TipOver(Button(ID_TEST_ALPHA)), "Alpha's plug-in");
    EXPECT_EQ(TipOver(Button(ID_TEST_BETA)), "Beta");  // the tip part of the command's string
    EXPECT_EQ(frame.asked,
              (std::vector<std::string>{"W " + std::to_string(ID_TEST_ALPHA), "W " + std::to_string(ID_TEST_BETA)}));
    // Without CBRS_TOOLTIPS no tip is asked for.
    frame.tools.SetBarStyle(frame.tools.GetBarStyle() & ~CBRS_TOOLTIPS);
    EXPECT_EQ(TipOver(Button(ID_TEST_ALPHA)), "");
    // Still the two earlier requests: the tip is empty because nobody asked, not because the frame
    // gave no text.
    EXPECT_EQ(frame.asked.size(), 2u);
}

// Answers the tips of the windows it owns from their control ids, in the narrow record.
class TipOwner : public CWnd {
  public:
    BOOL OnTip(UINT id, NMHDR* header, LRESULT*) {
        auto* tip = reinterpret_cast<TOOLTIPTEXTA*>(header);
        // Answers only requests whose tool is a window; FALSE leaves others unanswered.
        if (!(tip->uFlags & TTF_IDISHWND)) return FALSE;
        // The literal outlives the call, so the pointer stays good after the return. Id 13 gets
        // null and FALSE, hence no tip.
        tip->lpszText = id == 12 ? const_cast<char*>("Browse for the file") : nullptr;
        return id == 12;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TipOwner, CWnd)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnTip)
END_MESSAGE_MAP()

TEST_F(ToolTips, AToolTipControlShowsItsToolsTextsWhileActive) {
    TipOwner owner;
    ASSERT_TRUE(owner.AttachWidget(new QWidget, nullptr, 0));
    CWnd modify, browse, none;
    ASSERT_TRUE(modify.AttachWidget(new QPushButton(owner.GetWidget()), &owner, 11));
    ASSERT_TRUE(browse.AttachWidget(new QPushButton(owner.GetWidget()), &owner, 12));
    ASSERT_TRUE(none.AttachWidget(new QPushButton(owner.GetWidget()), &owner, 13));
    owner.GetWidget()->show();
    CToolTipCtrl tip;
    EXPECT_FALSE(tip.AddTool(&modify, "Modify"));  // no control yet
    ASSERT_TRUE(tip.Create(&owner));
    ASSERT_TRUE(tip.AddTool(&modify, "Modify"));
    ASSERT_TRUE(tip.AddTool(&browse));  // asked of the owner
    ASSERT_TRUE(tip.AddTool(&none));    // the owner has none for it
    EXPECT_EQ(tip.GetToolCount(), 3);
    EXPECT_EQ(TipOver(modify.GetWidget()), "Modify");
    EXPECT_EQ(TipOver(browse.GetWidget()), "Browse for the file");
    EXPECT_EQ(TipOver(none.GetWidget()), "");
    tip.UpdateTipText("Change", &modify);
    EXPECT_EQ(TipOver(modify.GetWidget()), "Change");
    tip.Activate(FALSE);
    EXPECT_EQ(TipOver(modify.GetWidget()), "");
    // Active again before the tool is removed, so the empty tip next comes from DelTool and not
    // from the switched-off control.
    tip.Activate(TRUE);
    tip.DelTool(&modify);
    EXPECT_EQ(TipOver(modify.GetWidget()), "");
    // The browse button is still a tool here and the control is active, so only the destruction
    // can silence its tip.
    tip.DestroyWindow();
    EXPECT_EQ(TipOver(browse.GetWidget()), "");  // a control that is gone shows nothing
    owner.DestroyWindow();
}

}  // namespace
