#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include "platform/mfc/CDialog.h"
#include "platform/mfc/DialogScript.h"
#include "platform/mfc/FrameworkStrings.h"
#include "res/TessalineResources.h"
#include "tests/platform/mfc/TestDialogs.h"
#include "tests/support/QtTestApp.h"

const tess_mfc::ResourceTables& TestDialogResources();

namespace {

class Dialogs : public testing::Test {
  protected:
    void SetUp() override {
        tess_test::EnsureQtApp();
        tess_mfc::RegisterResources(&TessalineResources());
        tess_mfc::RegisterResources(&TestDialogResources());
    }
};

TEST_F(Dialogs, TemplateControlsStandAtTheirConvertedPlaces) {
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_ABOUTBOX));
    const tess_mfc::ResDialog* tpl = tess_mfc::FindDialog(IDD_ABOUTBOX);
    ASSERT_NE(tpl, nullptr);
    const auto& base = dialog.BaseUnits();
    EXPECT_GT(base.x, 2);
    EXPECT_GT(base.y, 6);
    EXPECT_EQ(dialog.GetWindowText(), "About Tessaline");
    EXPECT_EQ(dialog.GetWidget()->width(), tess_mfc::DialogUnitsToPixelsX(tpl->cx, base));
    EXPECT_EQ(dialog.GetWidget()->height(), tess_mfc::DialogUnitsToPixelsY(tpl->cy, base));
    ASSERT_EQ(tpl->controlCount, 4);
    for (int i = 0; i < tpl->controlCount; ++i) {
        const tess_mfc::ResControl& c = tpl->controls[i];
        CWnd* item = dialog.GetDlgItem(static_cast<int>(c.id));
        ASSERT_NE(item, nullptr) << c.id;
        QRect r = item->GetWidget()->geometry();
        EXPECT_EQ(r.x(), tess_mfc::DialogUnitsToPixelsX(c.x, base)) << c.id;
        EXPECT_EQ(r.y(), tess_mfc::DialogUnitsToPixelsY(c.y, base)) << c.id;
        EXPECT_EQ(r.width(), tess_mfc::DialogUnitsToPixelsX(c.cx, base)) << c.id;
        EXPECT_EQ(r.height(), tess_mfc::DialogUnitsToPixelsY(c.cy, base)) << c.id;
    }
    EXPECT_NE(dynamic_cast<CStatic*>(dialog.GetDlgItem(IDC_ABOUT_IMAGE)), nullptr);
    EXPECT_NE(dynamic_cast<CListBox*>(dialog.GetDlgItem(IDC_ABOUT_PLUGINS)), nullptr);
    auto* ok = dynamic_cast<CButton*>(dialog.GetDlgItem(IDOK));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetButtonStyle(), BS_DEFPUSHBUTTON);
    EXPECT_EQ(dialog.GetDlgItem(IDC_ABOUT_VERSION)->GetWindowText(), "Level 3 RIP DLL version:  %1");
    dialog.DestroyWindow();
}

TEST_F(Dialogs, DialogUnitsFollowTheFontsCharacterSize) {
    tess_mfc::DialogBaseUnits base{6, 13};
    EXPECT_EQ(tess_mfc::DialogUnitsToPixelsX(50, base), 75);
    EXPECT_EQ(tess_mfc::DialogUnitsToPixelsY(14, base), 23);  // 22.75 rounds up
    EXPECT_EQ(tess_mfc::DialogUnitsToPixelsX(0, base), 0);
    QFont big = tess_mfc::DialogFont("MS Shell Dlg", 16);
    QFont small = tess_mfc::DialogFont("MS Shell Dlg", 8);
    EXPECT_GT(tess_mfc::BaseUnitsOf(big).y, tess_mfc::BaseUnitsOf(small).y);
}

// Copies must be 1 to 99; the media come with item data.
class ExchangeDialog : public CDialog {
  public:
    ExchangeDialog() : CDialog(IDD_TEST_EXCHANGE) {}
    int m_copies = 3;
    int m_mediaIndex = 1;
    int m_mirror = BST_CHECKED;
    CComboBox m_media;
    int initCount = 0;

  protected:
    BOOL OnInitDialog() override {
        ++initCount;
        CDataExchange dx(this, FALSE);
        DDX_Control(&dx, IDC_TEST_MEDIA, m_media);
        for (const char* name : {"Roll", "Sheet", "Label"}) m_media.AddString(name);
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, IDC_TEST_COPIES, m_copies);
        DDV_MinMaxInt(dx, m_copies, 1, 99);
        DDX_CBIndex(dx, IDC_TEST_MEDIA, m_mediaIndex);
        DDX_Check(dx, IDC_TEST_MIRROR, m_mirror);
    }
};

TEST_F(Dialogs, DataExchangeBothWaysAndAFailedCheckKeepsTheDialogOpen) {
    tess_mfc::DialogScript script;
    ExchangeDialog dialog;
    QTimer::singleShot(0, [&] {
        // Loaded into the controls by the set-up.
        auto* edit = dynamic_cast<CEdit*>(dialog.GetDlgItem(IDC_TEST_COPIES));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->GetWindowText(), "3");
        EXPECT_EQ(dialog.m_media.GetCurSel(), 1);
        EXPECT_EQ(dynamic_cast<CButton*>(dialog.GetDlgItem(IDC_TEST_MIRROR))->GetCheck(), BST_CHECKED);
        EXPECT_EQ(dialog.GetDlgItem(IDC_TEST_MEDIA), &dialog.m_media);  // the member took the item over

        edit->SetWindowText("many");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_TRUE(dialog.IsModal());  // refused: still open
        edit->SetWindowText("250");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_TRUE(dialog.IsModal());
        EXPECT_EQ(dialog.m_copies, 250);  // stored by the exchange, refused by the range check

        edit->SetWindowText("12");
        dialog.m_media.SetCurSel(2);
        dynamic_cast<CButton*>(dialog.GetDlgItem(IDC_TEST_MIRROR))->SetCheck(BST_UNCHECKED);
        // A click on the real OK button goes through the same command.
        static_cast<QAbstractButton*>(dialog.GetDlgItem(IDOK)->GetWidget())->click();
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.initCount, 1);
    EXPECT_EQ(dialog.m_copies, 12);
    EXPECT_EQ(dialog.m_mediaIndex, 2);
    EXPECT_EQ(dialog.m_mirror, BST_UNCHECKED);
    ASSERT_EQ(script.Boxes().size(), 2u);
    EXPECT_EQ(script.Boxes()[0].text, tess_mfc::FrameworkPrompt(AFX_IDP_PARSE_INT));
    EXPECT_EQ(script.Boxes()[1].text, "Please enter an integer between 1 and 99.");
}

TEST_F(Dialogs, CancelLeavesTheMembersAlone) {
    ExchangeDialog dialog;
    QTimer::singleShot(0, [&] {
        dialog.GetDlgItem(IDC_TEST_COPIES)->SetWindowText("7");
        dialog.SendMessage(WM_CLOSE);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_copies, 3);
}

TEST_F(Dialogs, AMissingTemplateFailsTheDialog) {
    CDialog dialog(4711);
    EXPECT_EQ(dialog.DoModal(), -1);
}

}  // namespace
