// On an X server (a private Xvfb without a display): a dialog with every control kind the
// templates use, in a pinned font, photographed and compared with the kept reference image
// (tests/platform/mfc/reference/controls-dialog.png), so that a change of the layout shows. The
// shot, and a difference image when it differs, are written to the build tree's
// test-artefacts folder (controls-dialog.png, controls-dialog-difference.png). After an
// intended change of the look, run the test once with TESS_UPDATE_REFERENCES=1 and look at the
// new reference before keeping it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "platform/mfc/CDialog.h"
#include "tests/platform/mfc/ScreenshotDialog.h"
#include "tests/support/XDisplay.h"

const tess_mfc::ResourceTables& ScreenshotDialogResources();

namespace {

TEST(DialogScreenshot, EveryControlKindLooksAsTheReference) {
    ASSERT_TRUE(tess_test::EnsureXApp()) << "needs Xvfb";
    ASSERT_TRUE(QFontDatabase::hasFamily("DejaVu Sans")) << "the pinned font (fonts-dejavu-core) is missing";
    tess_mfc::RegisterResources(&ScreenshotDialogResources());
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_SHOT_CONTROLS));
    // Contents the shot shows, the same each run.
    dialog.SetDlgItemText(IDC_SHOT_EDIT, "Tessaline");
    dialog.SetDlgItemText(IDC_SHOT_NOTES, "Two lines\nof notes");
    dialog.CheckDlgButton(IDC_SHOT_CHECK, BST_CHECKED);
    dialog.CheckDlgButton(IDC_SHOT_THREE, BST_INDETERMINATE);
    dialog.CheckDlgButton(IDC_SHOT_RADIO2, BST_CHECKED);
    dynamic_cast<CComboBox*>(dialog.GetDlgItem(IDC_SHOT_COMBO))->SetCurSel(0);
    auto* list = dynamic_cast<CListBox*>(dialog.GetDlgItem(IDC_SHOT_LIST));
    for (const char* s : {"Cyan", "Magenta", "Yellow"}) list->AddString(s);
    list->SetCurSel(1);
    auto* view = dynamic_cast<CListCtrl*>(dialog.GetDlgItem(IDC_SHOT_VIEW));
    view->InsertColumn(0, "Ink", LVCFMT_LEFT, 60);
    view->InsertItem(0, "Black");
    auto* tree = dynamic_cast<CTreeCtrl*>(dialog.GetDlgItem(IDC_SHOT_TREE));
    HTREEITEM root = tree->InsertItem("Tessaline");
    tree->InsertItem("General", root);
    tree->Expand(root, TVE_EXPAND);
    auto* tabs = dynamic_cast<CTabCtrl*>(dialog.GetDlgItem(IDC_SHOT_TABS));
    tabs->InsertItem(0, "General");
    tabs->InsertItem(1, "Color");
    auto* spin = dynamic_cast<CSpinButtonCtrl*>(dialog.GetDlgItem(IDC_SHOT_SPIN));
    spin->SetRange32(1, 255);
    spin->SetPos32(3);
    dynamic_cast<CSliderCtrl*>(dialog.GetDlgItem(IDC_SHOT_SLIDER))->SetPos(30);
    dynamic_cast<CProgressCtrl*>(dialog.GetDlgItem(IDC_SHOT_PROGRESS))->SetPos(60);
    dynamic_cast<CIPAddressCtrl*>(dialog.GetDlgItem(IDC_SHOT_ADDRESS))->SetAddress(192, 168, 1, 20);
    dialog.ShowWindow(SW_SHOW);
    dialog.GetDlgItem(IDOK)->SetFocus();  // no blinking caret in the shot

    QImage shot = tess_test::Shoot(dialog.GetWidget());
    ASSERT_FALSE(shot.isNull());
    tess_test::ImageComparison result =
        tess_test::CompareWithReference(shot, TESS_REFERENCE_DIR "/controls-dialog.png", "controls-dialog");
    EXPECT_TRUE(result.sameSize) << result.message;
    EXPECT_LE(result.differingFraction, 0.005) << result.message;
    dialog.DestroyWindow();
}

// A dialog opens centred over its owner and, where that would run off the screen (an owner
// near the bottom, or a large scale), inside the screen's work area.
TEST(DialogPlacement, ADialogOpensCentredOnItsOwnerAndInsideTheScreen) {
    ASSERT_TRUE(tess_test::EnsureXApp()) << "needs Xvfb";
    tess_mfc::RegisterResources(&ScreenshotDialogResources());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QRect owner;
        bool centred;  // over the owner: it fits there
    };
    for (const Case& c : {Case{QRect(200, 150, 600, 450), true}, Case{QRect(300, 620, 400, 120), false},
                          Case{QRect(-300, -200, 500, 300), false}}) {
        CWnd owner;
        ASSERT_TRUE(owner.AttachWidget(new QWidget, nullptr, 0));
        owner.GetWidget()->setGeometry(c.owner);
        owner.ShowWindow(SW_SHOW);
        CDialog dialog(IDD_SHOT_CONTROLS, &owner);
        QRect placed;
        QTimer::singleShot(0, [&] {
            placed = dialog.GetWidget()->geometry();
            dialog.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        SCOPED_TRACE(c.owner.y());
        EXPECT_TRUE(screen.contains(placed)) << placed.x() << "," << placed.y();
        if (c.centred) {
            EXPECT_LE((placed.center() - c.owner.center()).manhattanLength(), 2);
        }
        owner.DestroyWindow();
    }
}

}  // namespace
