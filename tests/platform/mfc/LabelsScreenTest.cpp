// On an X server (a private Xvfb without a display): a dialog on the print pages' grey face with
// labels whose '&' marks a mnemonic, a label with "&&", one with SS_NOPREFIX, a disabled check
// box and an address control, driven with the keyboard as its user does. The shot is kept as
// the artefact labels-dialog.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "platform/mfc/CDialog.h"
#include "platform/mfc/GdiObjects.h"
#include "tests/platform/mfc/ScreenshotDialog.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/XDisplay.h"

const tess_mfc::ResourceTables& ScreenshotDialogResources();

namespace {

constexpr COLORREF kFace = RGB(192, 192, 192);

// Answers its controls' colour requests with the grey face, as the print pages do.
class GreyDialog : public CDialog {
  public:
    GreyDialog() { m_face.CreateSolidBrush(kFace); }

  protected:
    HBRUSH OnCtlColor(CDC* dc, CWnd*, UINT) {
        dc->SetBkColor(kFace);
        return static_cast<HBRUSH>(m_face.GetSafeHandle());
    }
    DECLARE_MESSAGE_MAP()

  private:
    CBrush m_face;
};
BEGIN_MESSAGE_MAP(GreyDialog, CDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

class Labels : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tess_test::EnsureXApp()) << "needs Xvfb";
        tess_mfc::RegisterResources(&ScreenshotDialogResources());
        ASSERT_TRUE(dialog.Create(IDD_SHOT_LABELS));
        dialog.ShowWindow(SW_SHOW);
        dialog.GetWidget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.GetWidget()));
    }
    void TearDown() override { dialog.DestroyWindow(); }

    QWidget* Item(int id) { return dialog.GetDlgItem(id)->GetWidget(); }

    GreyDialog dialog;
};

// The right end of the dark pixels of a shot (-1 when there are none).
int InkRight(const QImage& shot) {
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100) right = std::max(right, x);
    return right;
}

TEST_F(Labels, ALabelsAmpersandMarksItsMnemonicUnlessItHasNoPrefix) {
    tess_test::Shoot(dialog.GetWidget()).save(QString::fromStdString(tess_test::ArtefactPath("labels-dialog")));
    struct Case {
        int id;
        const char* shown;  // what the label reads
        const char* wrong;  // what it would read with the other rule
    };
    for (const Case& c :
         {Case{IDC_SHOT_MNEMONIC, "Temp folder:", "&Temp folder:"}, Case{IDC_SHOT_AMPERSAND, "RIP & Co", "RIP && Co"},
          Case{IDC_SHOT_LITERAL, "A&B as it stands", "AB as it stands"}}) {
        auto* label = qobject_cast<QLabel*>(Item(c.id));
        ASSERT_NE(label, nullptr) << c.id;
        SCOPED_TRACE(label->text().toStdString());
        const QFontMetrics metrics(label->font());
        const int shownWidth = metrics.horizontalAdvance(QString::fromUtf8(c.shown));
        ASSERT_GE(std::abs(metrics.horizontalAdvance(QString::fromUtf8(c.wrong)) - shownWidth), 5)
            << "the case tells the rules apart";
        const int ink = InkRight(label->grab().toImage());
        EXPECT_LE(ink, shownWidth + 1);
        EXPECT_GE(ink, shownWidth - 5);
    }
    // Alt and the mnemonic's letter take the focus to the field after the label.
    QTest::keyClick(dialog.GetWidget(), Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), Item(IDC_SHOT_FOLDER));
}

TEST_F(Labels, ADisabledCheckBoxsLabelStandsOutFromTheGreyFace) {
    auto* box = qobject_cast<QCheckBox*>(Item(IDC_SHOT_DISABLED));
    ASSERT_NE(box, nullptr);
    ASSERT_FALSE(box->isEnabled());
    const QImage shot = tess_test::Shoot(dialog.GetWidget()).convertToFormat(QImage::Format_RGB32);
    const QRect text = box->geometry().adjusted(box->height(), 0, 0, 0);  // right of the box itself
    int darkest = 255;
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= text.right(); ++x) darkest = std::min(darkest, qGray(shot.pixel(x, y)));
    EXPECT_EQ(qGray(shot.pixel(text.right() - 1, text.top())), qGray(kFace));
    EXPECT_LE(darkest, qGray(kFace) - 60) << "the label is lost in the face";
}

TEST_F(Labels, ADotInTheAddressGoesOnToTheNextField) {
    struct Case {
        const char* typed;
        DWORD address;
        int filled;
    };
    const Case cases[] = {
        {"192.168.1.20", MAKEIPADDRESS(192, 168, 1, 20), 4},
        {"10.1.2.3", MAKEIPADDRESS(10, 1, 2, 3), 4},
        {"1..2", MAKEIPADDRESS(1, 2, 0, 0), 2},          // a dot in an empty field stays there
        {"255255.7", MAKEIPADDRESS(255, 255, 7, 0), 3},  // a third digit goes on by itself
        {"1.2.3.4.5", MAKEIPADDRESS(1, 2, 3, 45), 4},    // the last field keeps what follows
    };
    auto* address = dynamic_cast<CIPAddressCtrl*>(dialog.GetDlgItem(IDC_SHOT_TYPED));
    ASSERT_NE(address, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        address->ClearAddress();
        address->SetFieldFocus(0);
        for (const char* at = c.typed; *at; ++at) QTest::keyClick(QApplication::focusWidget(), *at);
        DWORD got = 0;
        EXPECT_EQ(address->GetAddress(got), c.filled);
        EXPECT_EQ(got, c.address);
    }
    tess_test::Shoot(dialog.GetWidget()).save(QString::fromStdString(tess_test::ArtefactPath("labels-dialog-address")));
}

}  // namespace
