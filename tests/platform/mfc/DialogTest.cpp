/*
 * Checks dialogs built from resource templates: their layout in dialog units, data exchange,
 * keyboard commands, modality, pictures and child dialogs. Modeless tests call Create, inspect the
 * controls and end with DestroyWindow. Modal tests queue a zero-delay timer before DoModal; its
 * lambda runs inside the dialog's own event loop, drives the controls and brings the dialog to its
 * end, after which the result and the members are checked. Small CDialog subclasses record
 * commands or hold the exchanged values. The fixture must have created the Qt application and
 * registered the resources before a dialog is made.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <cstdlib>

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
        // Both tables are needed side by side, since the tests use the program's About box as well
        // as the IDD_TEST templates.
        tess_mfc::RegisterResources(&TessalineResources());
        tess_mfc::RegisterResources(&TestDialogResources());
    }
};

TEST_F(Dialogs, TemplateControlsStandAtTheirConvertedPlaces) {
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_ABOUTBOX));
    const tess_mfc::ResDialog* tpl = tess_mfc::FindDialog(IDD_ABOUTBOX);
    ASSERT_NE(tpl, nullptr);
    // Expected places are computed from the units measured for this dialog's font, so the test
    // does not depend on which font the machine has.
    const auto& base = dialog.BaseUnits();
    // Lower bounds for the units: with a base of zero, every converted place would be 0 and the
    // comparisons below would prove little.
    EXPECT_GT(base.x, 2);
    EXPECT_GT(base.y, 6);
    EXPECT_EQ(dialog.GetWindowText(), "About Tessaline");
    EXPECT_EQ(dialog.GetWidget()->width(), tess_mfc::DialogUnitsToPixelsX(tpl->cx, base));
    EXPECT_EQ(dialog.GetWidget()->height(), tess_mfc::DialogUnitsToPixelsY(tpl->cy, base));
    // Stops here when the template changes, before the loop and the checks by id that rely on
    // these controls.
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
    // A plain CDialog fills nothing in, so the placeholder of the template's text is still there.
    EXPECT_EQ(dialog.GetDlgItem(IDC_ABOUT_VERSION)->GetWindowText(), "Level 3 RIP DLL version:  %1");
    dialog.DestroyWindow();
}

TEST_F(Dialogs, DialogUnitsFollowTheFontsCharacterSize) {
    // Horizontal units are quarters of the base width and vertical ones eighths of the base
    // height: 50 * 6 / 4 = 75 and 14 * 13 / 8 = 22.75.
    tess_mfc::DialogBaseUnits base{6, 13};
    EXPECT_EQ(tess_mfc::DialogUnitsToPixelsX(50, base), 75);
    EXPECT_EQ(tess_mfc::DialogUnitsToPixelsY(14, base), 23);  // 22.75 rounds up
    EXPECT_EQ(tess_mfc::DialogUnitsToPixelsX(0, base), 0);
    QFont big = tess_mfc::DialogFont("MS Shell Dlg", 16);
    QFont small = tess_mfc::DialogFont("MS Shell Dlg", 8);
    // Only the order of the two heights is checked, as the exact values depend on the installed
    // fonts.
    EXPECT_GT(tess_mfc::BaseUnitsOf(big).y, tess_mfc::BaseUnitsOf(small).y);
}

// Copies must be 1 to 99; the media come with item data.
class ExchangeDialog : public CDialog {
  public:
    ExchangeDialog() : CDialog(IDD_TEST_EXCHANGE) {}
    // The starting values differ from what an untouched control would hold, so finding them in the
    // controls shows that the exchange loaded them.
    int m_copies = 3;
    int m_mediaIndex = 1;
    int m_mirror = BST_CHECKED;
    CComboBox m_media;
    int initCount = 0;

  protected:
    BOOL OnInitDialog() override {
        ++initCount;
        // FALSE means from the members to the controls. The combo is attached and filled before
        // the base class runs, because the base set-up performs the exchange, and index 1 can be
        // selected only once the entries exist.
        CDataExchange dx(this, FALSE);
        DDX_Control(&dx, IDC_TEST_MEDIA, m_media);
        for (const char* name : {"Roll", "Sheet", "Label"}) m_media.AddString(name);
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* dx) override {
        // The number is stored first and checked afterwards, so a value out of range remains in
        // m_copies. A failed step abandons the exchange, and the lines after it do not run. The
        // range check has to follow the exchange of its own control directly, since a failure
        // returns the user to the control exchanged last.
        DDX_Text(dx, IDC_TEST_COPIES, m_copies);
        DDV_MinMaxInt(dx, m_copies, 1, 99);
        DDX_CBIndex(dx, IDC_TEST_MEDIA, m_mediaIndex);
        DDX_Check(dx, IDC_TEST_MIRROR, m_mirror);
    }
};

TEST_F(Dialogs, DataExchangeBothWaysAndAFailedCheckKeepsTheDialogOpen) {
    // Has to exist before the dialog runs, since it collects the message boxes that the two
    // refused attempts raise.
    tess_mfc::DialogScript script;
    ExchangeDialog dialog;
    // The timer fires only once DoModal runs its event loop, by which time OnInitDialog is done
    // and the controls hold the members' values.
    QTimer::singleShot(0, [&] {
        // Loaded into the controls by the set-up.
        auto* edit = dynamic_cast<CEdit*>(dialog.GetDlgItem(IDC_TEST_COPIES));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->GetWindowText(), "3");
        EXPECT_EQ(dialog.m_media.GetCurSel(), 1);
        EXPECT_EQ(dynamic_cast<CButton*>(dialog.GetDlgItem(IDC_TEST_MIRROR))->GetCheck(), BST_CHECKED);
        EXPECT_EQ(dialog.GetDlgItem(IDC_TEST_MEDIA), &dialog.m_media);  // the member took the item over

        // Not a number, so the conversion itself fails and the range check is not reached.
        edit->SetWindowText("many");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // Refused: still open, not ended.
        EXPECT_TRUE(dialog.IsWindowVisible());
        // -1 stands for a dialog that has not been ended.
        EXPECT_EQ(dialog.GetModalResult(), -1);
        // Converts well but lies above 99, so this time the range check refuses it.
        edit->SetWindowText("250");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_TRUE(dialog.IsWindowVisible());
        EXPECT_EQ(dialog.GetModalResult(), -1);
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
    // One box for each refused attempt, in order; the third attempt, with 12 copies, raises none.
    ASSERT_EQ(script.Boxes().size(), 2u);
    EXPECT_EQ(script.Boxes()[0].text, tess_mfc::FrameworkPrompt(AFX_IDP_PARSE_INT));
    EXPECT_EQ(script.Boxes()[1].text, "Please enter an integer between 1 and 99.");
}

TEST_F(Dialogs, CancelLeavesTheMembersAlone) {
    ExchangeDialog dialog;
    QTimer::singleShot(0, [&] {
        dialog.GetDlgItem(IDC_TEST_COPIES)->SetWindowText("7");
        // Closing the window ends the dialog as Cancel does, without an exchange back, so the 7
        // stays in the edit and the member keeps its 3.
        dialog.SendMessage(WM_CLOSE);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_copies, 3);
}

// The base units are the dialog font's own: its average character width and its height.
TEST_F(Dialogs, BaseUnitsAreThoseMeasuredOfTheTemplatesFont) {
    // The two templates use different font sizes, so units fixed for a single font could not
    // satisfy both.
    for (UINT id : {IDD_TEST_EXCHANGE, IDD_TEST_KEYS}) {
        CDialog dialog;
        ASSERT_TRUE(dialog.Create(id));
        QFontMetrics metrics(dialog.GetWidget()->font());
        int average = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        // The width of 52 letters is divided by 26 and then halved with rounding. With 390 pixels:
        // 390 / 26 = 15 and (15 + 1) / 2 = 8, the average of 7.5 rounded up.
        EXPECT_EQ(dialog.BaseUnits().x, (average / 26 + 1) / 2) << id;
        EXPECT_EQ(dialog.BaseUnits().y, metrics.height()) << id;
        const tess_mfc::ResDialog* tpl = tess_mfc::FindDialog(id);
        // Adding 2 before dividing by 4 rounds to the nearest pixel: 51 units at a base of 6 give
        // 308 / 4 = 77, from 76.5.
        EXPECT_EQ(dialog.GetWidget()->width(), (tpl->cx * dialog.BaseUnits().x + 2) / 4) << id;
        dialog.DestroyWindow();
    }
}

// What the template says of its window reaches it: the extended style, the font's size and
// weight, the default button.
TEST_F(Dialogs, TheTemplatesExtendedStyleFontAndDefaultButtonHold) {
    // The template's data is checked before the windows, so a failure tells whether the table or
    // the dialog lost the value.
    const tess_mfc::ResDialog* tpl = tess_mfc::FindDialog(IDD_TEST_KEYS);
    ASSERT_NE(tpl, nullptr);
    EXPECT_EQ(tpl->exStyle, WS_EX_TOOLWINDOW);
    EXPECT_EQ(tpl->fontSize, 10);
    EXPECT_EQ(tpl->fontWeight, 700);
    CDialog keys, exchange;
    ASSERT_TRUE(keys.Create(IDD_TEST_KEYS));
    ASSERT_TRUE(exchange.Create(IDD_TEST_EXCHANGE));
    EXPECT_EQ(keys.GetExStyle(), WS_EX_TOOLWINDOW);
    EXPECT_EQ(keys.GetWidget()->font().pointSize(), 10);
    EXPECT_TRUE(keys.GetWidget()->font().bold());
    EXPECT_GT(keys.BaseUnits().y, exchange.BaseUnits().y);  // 10 points against 8
    // The id is in the low word only; the high word carries the flag that there is a default
    // button.
    EXPECT_EQ(LOWORD(keys.SendMessage(DM_GETDEFID)), IDC_TEST_APPLY);
    EXPECT_EQ(LOWORD(exchange.GetDefID()), IDOK);
    keys.DestroyWindow();
    exchange.DestroyWindow();
}

class KeyDialog : public CDialog {
  public:
    KeyDialog() : CDialog(IDD_TEST_KEYS) {}
    std::vector<int> commands;

  protected:
    // Records the command before the base class acts on it, since the base may end the dialog.
    // Other notification codes, such as those of an edit whose text changes, are left out of the
    // list.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (HIWORD(wParam) == BN_CLICKED) commands.push_back(LOWORD(wParam));
        return CDialog::OnCommand(wParam, lParam);
    }
};

// Delivers the key straight to the widget and returns when it has been handled. No release
// follows, so the press alone must have the effect.
void Press(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// Enter presses the template's default button from an edit, the focused button from a button,
// nothing from a multi-line edit (which takes the line); Escape is Cancel.
TEST_F(Dialogs, EnterPressesTheDefaultButtonAndEscapeCancels) {
    KeyDialog dialog;
    QTimer::singleShot(0, [&] {
        QWidget* name = dialog.GetDlgItem(IDC_TEST_NAME)->GetWidget();
        QWidget* notes = dialog.GetDlgItem(IDC_TEST_NOTES)->GetWidget();
        // The focus is moved before each key, because which button Enter presses depends on the
        // focused control.
        name->setFocus();
        Press(name, Qt::Key_Return);
        notes->setFocus();
        Press(notes, Qt::Key_Return);
        EXPECT_EQ(dialog.GetDlgItem(IDC_TEST_NOTES)->GetWindowText(), "\n");
        dialog.GetDlgItem(IDCANCEL)->GetWidget()->setFocus();
        Press(dialog.GetDlgItem(IDCANCEL)->GetWidget(), Qt::Key_Return);
        // The command has already ended the dialog by now, although DoModal returns only after
        // this lambda.
        EXPECT_EQ(dialog.GetModalResult(), IDCANCEL);
    });
    QTimer::singleShot(20000, [&] { dialog.EndDialog(-2); });  // a broken Enter never hangs the test
    // The time limit ends the dialog with -2, so running into it fails here.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Apply comes from the edit and Cancel from the focused button; Enter in the multi-line edit
    // adds nothing.
    EXPECT_EQ(dialog.commands, (std::vector<int>{IDC_TEST_APPLY, IDCANCEL}));

    KeyDialog escaped;
    QTimer::singleShot(0, [&] { Press(escaped.GetDlgItem(IDC_TEST_NAME)->GetWidget(), Qt::Key_Escape); });
    QTimer::singleShot(20000, [&] { escaped.EndDialog(-2); });
    EXPECT_EQ(escaped.DoModal(), IDCANCEL);
    EXPECT_EQ(escaped.commands, std::vector<int>{IDCANCEL});
}

// While a modal dialog runs, it is the one window that takes input.
TEST_F(Dialogs, AModalDialogBlocksTheOtherWindows) {
    QWidget other;
    other.show();
    ExchangeDialog dialog;
    QWidget* modal = nullptr;
    QWidget* mine = nullptr;
    // The active modal widget can only be observed while the dialog runs. The two pointers are
    // kept for comparison alone and are not dereferenced afterwards.
    QTimer::singleShot(0, [&] {
        modal = QApplication::activeModalWidget();
        mine = dialog.GetWidget();
        dialog.EndDialog(IDCANCEL);
    });
    dialog.DoModal();
    // Without this, two null pointers would compare equal if the timer had never fired.
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(modal, mine);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // over once it ended
}

// A combo's selection change is the user's: selecting from the program tells nobody.
class ComboWatcher : public CDialog {
  public:
    ComboWatcher() : CDialog(IDD_TEST_KEYS) {}
    int changes = 0;

  protected:
    void OnMediaChange() { ++changes; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ComboWatcher, CDialog)
ON_CBN_SELCHANGE(IDC_TEST_MEDIA, OnMediaChange)
END_MESSAGE_MAP()

TEST_F(Dialogs, AComboTellsItsSelectionChangeOnlyForTheUsersChoice) {
    ComboWatcher dialog;
    ASSERT_TRUE(dialog.Create(IDD_TEST_KEYS));
    auto* combo = dynamic_cast<CComboBox*>(dialog.GetDlgItem(IDC_TEST_MEDIA));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetCount(), 2);  // from the template's initial entries
    CString text;
    combo->GetLBText(1, text);
    EXPECT_EQ(text, "Sheet");
    combo->SetCurSel(1);
    combo->SetCurSel(0);
    // A start of -1 searches from the first entry. It leaves index 1 selected, so the Up key below
    // has an entry to move to.
    combo->SelectString(-1, "Sheet");
    EXPECT_EQ(dialog.changes, 0);
    Press(combo->GetWidget(), Qt::Key_Up);  // the user picks the entry above
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_EQ(dialog.changes, 1);
    dialog.DestroyWindow();
}

// The ink of a text's pixels: its leftmost and rightmost columns, -1 when none.
std::pair<int, int> InkColumns(QWidget* widget) {
    QImage image = widget->grab().toImage();
    // The top right pixel is taken as the background, so the text must not reach that corner.
    QRgb background = image.pixel(image.width() - 1, 0);
    int left = -1, right = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != background) {
                // Columns are scanned from left to right: the first hit fixes the left edge, and
                // each later one moves the right edge on.
                if (left < 0) left = x;
                right = x;
            }
    return {left, right};
}

TEST_F(Dialogs, CentredAndLeftTextsStandWhereTheirStyleSays) {
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_TEST_KEYS));
    QWidget* centred = dialog.GetDlgItem(IDC_TEST_CENTRED)->GetWidget();
    QWidget* left = dialog.GetDlgItem(IDC_TEST_LEFT)->GetWidget();
    auto [cl, cr] = InkColumns(centred);
    auto [ll, lr] = InkColumns(left);
    // -1 would mean that no text was drawn at all, and the distances below would be meaningless.
    ASSERT_GE(cl, 0);
    ASSERT_GE(ll, 0);
    // Compares the free columns on both sides. In a width of 100, ink from 30 to 69 leaves 30 on
    // the left and 99 - 69 = 30 on the right; the tolerance of 3 leaves room for uneven glyph
    // edges.
    EXPECT_LE(std::abs(cl - (centred->width() - 1 - cr)), 3);  // as much room on either side
    EXPECT_LE(ll, 2);
    // More than half the width must be free on the right, which ties the text to the left edge and
    // keeps it short enough to tell the two styles apart.
    EXPECT_GT(centred->width() - 1 - lr, centred->width() / 2);
    dialog.DestroyWindow();
}

// A picture named by id in the template is shown, at its own size.
TEST_F(Dialogs, ATemplatesPictureIsLoaded) {
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_TEST_KEYS));
    auto* label = qobject_cast<QLabel*>(dialog.GetDlgItem(IDC_TEST_PICTURE)->GetWidget());
    ASSERT_NE(label, nullptr);
    QImage expected;
    const tess_mfc::ResData* png = tess_mfc::FindPicture(IDB_TEST_PICTURE);
    ASSERT_NE(png, nullptr);
    // The expected image is decoded from the same stored bytes, so the test needs no separate copy
    // of the picture.
    ASSERT_TRUE(expected.loadFromData(png->bytes, static_cast<int>(png->size)));
    // QImage compares unequal when the formats differ in kind, so both sides are brought to one
    // format first.
    EXPECT_EQ(label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
              expected.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(label->size(), expected.size());
    dialog.DestroyWindow();
}

// A child template lives inside its host and is laid over the host's frame.
TEST_F(Dialogs, AChildDialogSitsInsideTheRectangleItIsGiven) {
    CDialog host;
    ASSERT_TRUE(host.Create(IDD_TEST_HOST));
    CDialog child;
    ASSERT_TRUE(child.Create(IDD_TEST_CHILD, &host));
    // As a child it is no top-level window, so its geometry below is relative to the host.
    EXPECT_FALSE(child.GetWidget()->isWindow());
    EXPECT_EQ(child.GetWidget()->parentWidget(), host.GetWidget());
    EXPECT_EQ(child.GetParent(), &host);
    EXPECT_TRUE(child.GetStyle() & WS_CHILD);
    QRect frame = host.GetDlgItem(IDC_TEST_FRAME)->GetWidget()->geometry();
    child.MoveWindow(frame.x(), frame.y(), frame.width(), frame.height());
    child.ShowWindow(SW_SHOW);
    EXPECT_EQ(child.GetWidget()->geometry(), frame);
    // Its controls are its own, placed in its own dialog units.
    CWnd* name = child.GetDlgItem(IDC_TEST_NAME);
    ASSERT_NE(name, nullptr);
    // The lookup in the host does not reach into the child dialog, so both may use the same ids.
    EXPECT_EQ(host.GetDlgItem(IDC_TEST_NAME), nullptr);
    EXPECT_EQ(name->GetWidget()->parentWidget(), child.GetWidget());
    // The edit stands at (5,3) in its template. Mapped to the host, that offset is added to the
    // frame's corner, converted with the child's base units and not the host's.
    EXPECT_EQ(name->GetWidget()->mapTo(host.GetWidget(), QPoint(0, 0)),
              frame.topLeft() + QPoint(tess_mfc::DialogUnitsToPixelsX(5, child.BaseUnits()),
                                       tess_mfc::DialogUnitsToPixelsY(3, child.BaseUnits())));
    // The child goes first, while the host that contains its widget still exists.
    child.DestroyWindow();
    host.DestroyWindow();
}

TEST_F(Dialogs, AMissingTemplateFailsTheDialog) {
    // No registered template has this id, so DoModal returns -1 without waiting for input, and no
    // timer is needed to end it.
    CDialog dialog(4711);
    EXPECT_EQ(dialog.DoModal(), -1);
}

}  // namespace
