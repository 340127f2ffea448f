// Tool bars from their resource, the status bar, idle command updates, docking and saved bar
// states.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolBar>
#include <string>
#include <vector>

#include "platform/mfc/CCmdUI.h"
#include "platform/mfc/CControlBar.h"
#include "platform/mfc/CFrameWnd.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/ResourceTables.h"
#include "tests/platform/mfc/TestDialogs.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TempDir.h"

// Declared outside the unnamed namespace, where it would name a different function, local to this
// file.
const tess_mfc::ResourceTables& TestDialogResources();

namespace {

// A frame with one tool bar and one status bar. It notes the commands that reach it, and its two
// flags are what the update handlers answer with, so a test sets a flag and then calls
// UpdateControlBars to see the effect.
class BarFrame : public CFrameWnd {
  public:
    std::vector<UINT> commands;
    BOOL gammaChecked = FALSE;
    BOOL paneShown = FALSE;
    CToolBar tools;
    CStatusBar status;

  protected:
    int OnCreate(LPCREATESTRUCT cs) {
        if (CFrameWnd::OnCreate(cs) == -1) return -1;
        // Pane 0, the separator, takes the messages; pane 1 is the indicator that OnUpdatePane
        // switches.
        static const UINT indicators[] = {ID_SEPARATOR, ID_TEST_PANE};
        // The status bar is made before the tool bar, and the docking test relies on it: there the
        // tool bar is entry 1 of the saved state. A -1 from here makes LoadFrame fail.
        if (!status.Create(this) || !status.SetIndicators(indicators, 2)) return -1;
        if (!tools.CreateEx(this) || !tools.LoadToolBar(IDR_TEST_TOOLS)) return -1;
        return 0;
    }
    void OnAlpha() { commands.push_back(ID_TEST_ALPHA); }
    void OnGamma() { commands.push_back(ID_TEST_GAMMA); }
    void OnUpdateGamma(CCmdUI* ui) { ui->SetCheck(gammaChecked); }
    // A disabled indicator shows empty text, an enabled one its string.
    void OnUpdatePane(CCmdUI* ui) { ui->Enable(paneShown); }
    DECLARE_MESSAGE_MAP()
};

// The beta command has no handler on purpose, so that its button can be seen disabled.
BEGIN_MESSAGE_MAP(BarFrame, CFrameWnd)
ON_WM_CREATE()
ON_COMMAND(ID_TEST_ALPHA, OnAlpha)
ON_COMMAND(ID_TEST_GAMMA, OnGamma)
ON_UPDATE_COMMAND_UI(ID_TEST_GAMMA, OnUpdateGamma)
ON_UPDATE_COMMAND_UI(ID_TEST_PANE, OnUpdatePane)
END_MESSAGE_MAP()

class ControlBars : public testing::Test {
  protected:
    // Qt's application must exist before the first widget, and the resources must be registered
    // before LoadFrame, because OnCreate loads the tool bar from them.
    void SetUp() override {
        tess_test::EnsureQtApp();
        tess_mfc::RegisterResources(&TestDialogResources());
        ASSERT_TRUE(frame.LoadFrame(IDR_TEST_FRAME));
        frame.ShowWindow(SW_SHOW);
    }
    void TearDown() override { frame.DestroyWindow(); }
    QAction* Action(UINT id) {
        // Separators are actions as well, so the bar's index can be used directly in Qt's list.
        // The result is null for a command that has no button.
        int index = frame.tools.CommandToIndex(id);
        return index < 0 ? nullptr : frame.tools.GetQToolBar()->actions().at(index);
    }
    QMainWindow* Window() { return qobject_cast<QMainWindow*>(frame.GetWidget()); }

    BarFrame frame;
};

TEST_F(ControlBars, AToolBarTakesItsButtonsImagesAndTipsFromTheResource) {
    CToolBar& bar = frame.tools;
    // Three buttons and a separator. The separator takes up an index but no image: gamma is item 3
    // and shows image 2.
    ASSERT_EQ(bar.GetCount(), 4);
    EXPECT_EQ(bar.GetItemID(1), static_cast<UINT>(ID_SEPARATOR));
    EXPECT_EQ(bar.GetButtonStyle(1) & TBBS_SEPARATOR, TBBS_SEPARATOR);
    EXPECT_EQ(bar.CommandToIndex(ID_TEST_BETA), 2);
    EXPECT_EQ(bar.CommandToIndex(ID_TEST_DELTA), -1);
    // The third button shows the third image of the strip (blue) and the tip of its string.
    QImage icon = Action(ID_TEST_GAMMA)->icon().pixmap(16, 15).toImage();
    EXPECT_EQ(icon.pixelColor(8, 7), QColor(0, 0, 255));
    EXPECT_EQ(Action(ID_TEST_BETA)->toolTip(), "Beta");
    Action(ID_TEST_ALPHA)->trigger();
    EXPECT_EQ(frame.commands, std::vector<UINT>{ID_TEST_ALPHA});
}

TEST_F(ControlBars, ButtonsFollowTheCommandRouteAndThePressMessages) {
    frame.gammaChecked = TRUE;
    frame.UpdateControlBars();
    CToolBarCtrl& ctrl = frame.tools.GetToolBarCtrl();
    EXPECT_TRUE(ctrl.IsButtonEnabled(ID_TEST_ALPHA));
    EXPECT_FALSE(ctrl.IsButtonEnabled(ID_TEST_BETA));  // nobody handles it
    EXPECT_TRUE(ctrl.IsButtonChecked(ID_TEST_GAMMA));
    // The state is checked in the MFC control and in the Qt action behind it, since both must
    // agree.
    EXPECT_TRUE(Action(ID_TEST_GAMMA)->isChecked());
    // A pressed button stays down until it is released, whatever else changes.
    frame.tools.SendMessage(TB_PRESSBUTTON, ID_TEST_ALPHA, TRUE);
    EXPECT_TRUE(frame.tools.SendMessage(TB_ISBUTTONPRESSED, ID_TEST_ALPHA, 0));
    EXPECT_TRUE(Action(ID_TEST_ALPHA)->isChecked());
    frame.tools.SendMessage(TB_PRESSBUTTON, ID_TEST_ALPHA, FALSE);
    EXPECT_FALSE(Action(ID_TEST_ALPHA)->isChecked());
    EXPECT_FALSE(frame.tools.SendMessage(TB_PRESSBUTTON, 0, TRUE));  // no button has command 0
}

TEST_F(ControlBars, InsertedButtonsTakeTheirImageTextAndPlace) {
    CToolBarCtrl& ctrl = frame.tools.GetToolBarCtrl();
    // AddBitmap returns the index of the first image it added, so image + 1 is the second of the
    // strip, the green one.
    int image = ctrl.AddBitmap(3, IDR_TEST_TOOLS);
    // The list of strings ends with an empty string: the written \0 ends the text and the
    // literal's own terminator ends the list.
    int text = ctrl.AddStrings("Reprint...\0");
    TBBUTTON button{image + 1, ID_TEST_DELTA, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, text};
    // Inserted before the separator, so the later items move up by one: beta goes from 2 to 3 and
    // the count from 4 to 5.
    ASSERT_TRUE(ctrl.InsertButton(1, &button));
    EXPECT_EQ(frame.tools.GetCount(), 5);
    EXPECT_EQ(frame.tools.CommandToIndex(ID_TEST_DELTA), 1);
    EXPECT_EQ(frame.tools.GetButtonText(1), "Reprint...");
    EXPECT_EQ(Action(ID_TEST_DELTA)->icon().pixmap(16, 15).toImage().pixelColor(8, 7), QColor(0, 160, 0));
    EXPECT_EQ(frame.tools.CommandToIndex(ID_TEST_BETA), 3);
}

TEST_F(ControlBars, TheStatusBarShowsMessagesPromptsAndIndicators) {
    CStatusBar& bar = frame.status;
    ASSERT_EQ(bar.GetCount(), 2);
    EXPECT_EQ(bar.GetPaneText(0), "Ready");
    frame.SetMessageText(ID_TEST_ALPHA);  // a fly-by prompt
    EXPECT_EQ(bar.GetPaneText(0), "Runs alpha");
    frame.SetMessageText(nullptr);
    EXPECT_EQ(bar.GetPaneText(0), "Ready");
    // A tool bar button's prompt while the mouse is on it, the idle message once it leaves the bar.
    Action(ID_TEST_ALPHA)->hover();
    EXPECT_EQ(bar.GetPaneText(0), "Runs alpha");
    // No real mouse moves here, so the leave event is sent by hand.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(frame.tools.GetWidget(), &leave);
    EXPECT_EQ(bar.GetPaneText(0), "Ready");
    frame.UpdateControlBars();
    EXPECT_EQ(bar.GetPaneText(1), "");
    frame.paneShown = TRUE;
    frame.UpdateControlBars();
    EXPECT_EQ(bar.GetPaneText(1), "PANE");
    EXPECT_EQ(bar.CommandToIndex(ID_TEST_PANE), 1);
}

TEST_F(ControlBars, TheBarCommandsToggleABarAndTheirMenuItemIsCheckedWhileItShows) {
    CCmdUI ui;
    ui.m_nID = ID_VIEW_STATUS_BAR;
    // The same object is asked again after each toggle, so every update has to set the check mark
    // anew, to 0 as well as to 1.
    ui.DoUpdate(&frame, TRUE);
    EXPECT_TRUE(ui.m_enabled);
    EXPECT_EQ(ui.m_check, 1);
    frame.SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(frame.status.IsWindowVisible());
    ui.DoUpdate(&frame, TRUE);
    EXPECT_EQ(ui.m_check, 0);
    frame.SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(frame.status.IsWindowVisible());
}

TEST_F(ControlBars, BarsDockWhereTheyMayAndTheSavedStateComesBack) {
    tess_test::TempDir dir;
    // The bar state goes to this file in the temporary folder. m_pszProfileName points into the
    // string, which is therefore declared before the application object.
    std::string profile = dir.path() + "/Tessaline.ini";
    CWinApp app("BarTest");
    app.m_pszProfileName = profile.c_str();
    frame.EnableDocking(CBRS_ALIGN_ANY);
    // The frame allows all sides but the bar just left and top, and the narrower choice decides:
    // the right side is refused.
    frame.tools.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_TOP);
    EXPECT_TRUE(frame.tools.GetQToolBar()->isMovable());
    EXPECT_FALSE(frame.tools.GetQToolBar()->isAreaAllowed(Qt::RightToolBarArea));
    frame.DockControlBar(&frame.tools, AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(Window()->toolBarArea(frame.tools.GetQToolBar()), Qt::LeftToolBarArea);
    // Hidden before saving, so that the stored state differs from the start in both place and
    // visibility.
    frame.ShowControlBar(&frame.tools, FALSE, FALSE);
    frame.SaveBarState("Settings");

    // Both are changed back before loading; otherwise LoadBarState could do nothing and the checks
    // would still pass.
    frame.DockControlBar(&frame.tools, AFX_IDW_DOCKBAR_TOP);
    frame.ShowControlBar(&frame.tools, TRUE, FALSE);
    CDockState saved;
    saved.LoadState("Settings");
    // Stops the test before the index 1 below if an entry is missing.
    ASSERT_EQ(saved.m_arrBarInfo.size(), 2u);  // the status bar and the tool bar
    EXPECT_EQ(saved.m_arrBarInfo[1]->m_nBarID, static_cast<UINT>(AFX_IDW_TOOLBAR));
    EXPECT_FALSE(saved.m_arrBarInfo[1]->m_bVisible);
    ASSERT_TRUE(frame.LoadBarState("Settings"));
    EXPECT_EQ(Window()->toolBarArea(frame.tools.GetQToolBar()), Qt::LeftToolBarArea);
    EXPECT_FALSE(frame.tools.IsWindowVisible());
    EXPECT_FALSE(frame.LoadBarState("Nothing saved"));
}

}  // namespace
