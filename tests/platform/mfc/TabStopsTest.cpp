// On an X server (a private Xvfb without a display): the Tab key's way through the dialog with
// every control kind, pressed as its user does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <vector>

#include "platform/mfc/CDialog.h"
#include "tests/platform/mfc/ScreenshotDialog.h"
#include "tests/support/XDisplay.h"

const tess_mfc::ResourceTables& ScreenshotDialogResources();

namespace {

// The dialog's control that has the focus (the control whose part has it), by its id; 0 for none.
int FocusedControl(CDialog& dialog) {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (CWnd* wnd = CWnd::FromWidget(w); wnd && w->parentWidget() == dialog.GetWidget()) return wnd->GetDlgCtrlID();
    return 0;
}

// The controls the focus goes to at each press of Tab.
std::vector<int> TabWay(CDialog& dialog, size_t presses) {
    std::vector<int> way;
    for (size_t i = 0; i < presses; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        way.push_back(FocusedControl(dialog));
    }
    return way;
}

// The controls with WS_TABSTOP in their template order, round to the first again; a control that
// gains or loses the style joins or leaves the way. The radio buttons, list box, list view, tree,
// tab strip, spin and scroll bar have no WS_TABSTOP in the template; the address, with its four
// fields, is one stop.
TEST(TabStops, TheTabKeyGoesOnlyThroughTheControlsWithTheStyle) {
    ASSERT_TRUE(tess_test::EnsureXApp()) << "needs Xvfb";
    tess_mfc::RegisterResources(&ScreenshotDialogResources());
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_SHOT_CONTROLS));
    dialog.ShowWindow(SW_SHOW);
    dialog.GetWidget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.GetWidget()));
    dialog.GetDlgItem(IDC_SHOT_EDIT)->SetFocus();

    const std::vector<int> stops = {IDC_SHOT_NOTES,  IDC_SHOT_CHECK,   IDC_SHOT_THREE, IDC_SHOT_COMBO, IDC_SHOT_COPIES,
                                    IDC_SHOT_SLIDER, IDC_SHOT_ADDRESS, IDOK,           IDCANCEL,       IDC_SHOT_EDIT};
    EXPECT_EQ(TabWay(dialog, stops.size()), stops);

    dialog.GetDlgItem(IDC_SHOT_RADIO1)->ModifyStyle(0, WS_TABSTOP);
    dialog.GetDlgItem(IDC_SHOT_COMBO)->ModifyStyle(WS_TABSTOP, 0);
    dialog.GetDlgItem(IDC_SHOT_EDIT)->SetFocus();
    const std::vector<int> changed = {IDC_SHOT_NOTES,  IDC_SHOT_CHECK,  IDC_SHOT_THREE,   IDC_SHOT_RADIO1,
                                      IDC_SHOT_COPIES, IDC_SHOT_SLIDER, IDC_SHOT_ADDRESS, IDOK,
                                      IDCANCEL,        IDC_SHOT_EDIT};
    EXPECT_EQ(TabWay(dialog, changed.size()), changed);
    dialog.DestroyWindow();
    tess_mfc::UnregisterResources(&ScreenshotDialogResources());
}

}  // namespace
