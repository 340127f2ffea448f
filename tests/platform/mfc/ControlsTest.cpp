// The controls the templates use: every window class is made; owner-drawn buttons and tabs draw
// what their class draws; the up-down control and its buddy; the IP address fields; the tree's
// selection notifications.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

#include "platform/mfc/CDC.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/ControlClasses.h"
#include "platform/mfc/TreeNotifications.h"
#include "res/TessalineResources.h"
#include "tests/platform/mfc/TestDialogs.h"
#include "tests/support/QtTestApp.h"

const tess_mfc::ResourceTables& TestDialogResources();

namespace {

// gtest builds a fresh fixture and calls SetUp for each test, so the same resource table is
// registered again before every test here.
class Controls : public testing::Test {
  protected:
    void SetUp() override {
        // Qt needs its application object before the first QWidget is constructed, so this has to
        // come first.
        tess_test::EnsureQtApp();
        tess_mfc::RegisterResources(&TestDialogResources());
    }
};

TEST_F(Controls, EveryTemplateClassIsMadeAndNoOtherIs) {
    CWnd parent;
    parent.AttachWidget(new QWidget, nullptr, 0);
    for (const char* name : tess_mfc::kControlClasses) {
        auto control = CreateControl(name, "", WS_CHILD, &parent, 1);
        ASSERT_NE(control, nullptr) << name;
        // Given a reference to a polymorphic object, typeid reports the dynamic type, so a control
        // that was made as a plain CWnd would compare equal below and fail.
        const CWnd& made = *control;
        EXPECT_NE(typeid(made), typeid(CWnd)) << name;  // a control of its kind, never a bare area
    }
    // A class name outside the list gives null instead of a fallback window.
    EXPECT_EQ(CreateControl("RichEdit20A", "", WS_CHILD, &parent, 1), nullptr);
    EXPECT_NE(CreateControl("sysipaddress32", "", WS_CHILD, &parent, 1), nullptr);  // case does not matter
}

// Draws its face in one colour when up, another when pressed or disabled.
class PaintedButton : public CButton {
  public:
    // One entry for each DrawItem call, in order, so that back() is the state of the latest paint.
    std::vector<UINT> states;
    void DrawItem(LPDRAWITEMSTRUCT item) override {
        states.push_back(item->itemState);
        // itemState is a set of flags, so the disabled bit is masked and not compared with the
        // whole value.
        COLORREF colour = (item->itemState & ODS_DISABLED) ? RGB(0, 0, 255) : RGB(255, 0, 0);
        CDC* dc = tess_mfc::DCFromHandle(item->hDC);
        dc->FillSolidRect(&item->rcItem, colour);
        // An inset of 4 on each side. For the 40 by 20 button below, this runs from 4 to 36 and
        // from 4 to 16 with right and bottom exclusive, so pixel (4,4) is the first green one and
        // (38,18) still belongs to the frame.
        RECT inner{item->rcItem.left + 4, item->rcItem.top + 4, item->rcItem.right - 4, item->rcItem.bottom - 4};
        dc->FillSolidRect(&inner, RGB(0, 255, 0));
    }
};

TEST_F(Controls, AnOwnerDrawnButtonShowsWhatItsClassDraws) {
    CWnd parent;
    parent.AttachWidget(new QWidget, nullptr, 0);
    PaintedButton button;
    ASSERT_TRUE(button.Create("face", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, RECT{0, 0, 40, 20}, &parent, 7));
    // grab() renders the widget at once, even though the parent is never shown, so DrawItem has
    // run by the time it returns.
    QImage face = button.GetWidget()->grab().toImage();
    // The image is in device pixels, so this size and the sampled positions hold for a device
    // pixel ratio of 1.
    ASSERT_EQ(face.size(), QSize(40, 20));
    EXPECT_EQ(face.pixel(1, 1), qRgb(255, 0, 0));  // the frame the class drew
    EXPECT_EQ(face.pixel(38, 18), qRgb(255, 0, 0));
    EXPECT_EQ(face.pixel(20, 10), qRgb(0, 255, 0));  // and no caption of the standard face over it
    EXPECT_EQ(face.pixel(4, 4), qRgb(0, 255, 0));
    button.EnableWindow(FALSE);
    // The first image is a copy, so the disabled look needs a second grab.
    face = button.GetWidget()->grab().toImage();
    EXPECT_EQ(face.pixel(1, 1), qRgb(0, 0, 255));
    // Has to stop the test on failure, since back() on an empty vector is undefined.
    ASSERT_FALSE(button.states.empty());
    EXPECT_TRUE(button.states.back() & ODS_DISABLED);
}

// A plain button with a custom-draw handler that paints it and skips the standard face.
class SkippingButton : public CButton {
  protected:
    // The NMHDR is the first member of NMCUSTOMDRAW, which is why the cast recovers the whole
    // structure. The answer CDRF_SKIPDEFAULT tells the button to leave out its standard face, so
    // the colour filled here stays visible.
    void OnCustomDraw(NMHDR* header, LRESULT* result) {
        auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(header);
        stages.push_back(draw->dwDrawStage);
        tess_mfc::DCFromHandle(draw->hdc)->FillSolidRect(&draw->rc, RGB(10, 20, 30));
        *result = CDRF_SKIPDEFAULT;
    }
    DECLARE_MESSAGE_MAP()

  public:
    std::vector<DWORD> stages;
};
// The reflected entry lets the button handle the notification meant for its parent, so the plain
// CWnd parent in the test needs no handler.
BEGIN_MESSAGE_MAP(SkippingButton, CButton)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

TEST_F(Controls, ACustomDrawnButtonAsksAtThePreEraseStageAndCanSkipItsFace) {
    CWnd parent;
    parent.AttachWidget(new QWidget, nullptr, 0);
    SkippingButton button;
    ASSERT_TRUE(button.Create("OK", WS_CHILD | WS_VISIBLE, RECT{0, 0, 30, 16}, &parent, 8));
    QImage face = button.GetWidget()->grab().toImage();
    // The middle of the 30 by 16 face, where the caption "OK" would otherwise be drawn.
    EXPECT_EQ(face.pixel(15, 8), qRgb(10, 20, 30));
    // Exactly one stage for one grab: after the skip at pre-erase, the button asks for no later
    // stage.
    EXPECT_EQ(button.stages, std::vector<DWORD>{CDDS_PREERASE});
}

// Tab 0 red, tab 1 blue; the selected one marked by a white band.
class PaintedTabs : public CTabCtrl {
  public:
    std::vector<std::pair<UINT, UINT>> drawn;  // item, state
    void DrawItem(LPDRAWITEMSTRUCT item) override {
        drawn.emplace_back(item->itemID, item->itemState);
        CDC* dc = tess_mfc::DCFromHandle(item->hDC);
        dc->FillSolidRect(&item->rcItem, item->itemID == 0 ? RGB(255, 0, 0) : RGB(0, 0, 255));
        // The mark is 4 by 4 pixels in the tab's top left corner. The test looks for it at offset
        // (1,1) and for the tab's own colour at (30,10), well clear of it.
        if (item->itemState & ODS_SELECTED)
            dc->FillSolidRect(item->rcItem.left, item->rcItem.top, 4, 4, RGB(255, 255, 255));
    }
};

class TabOwner : public CWnd {
  public:
    // The answer given to TCN_SELCHANGING, where a nonzero result keeps the current tab.
    bool refuse = false;
    int changes = 0;

  protected:
    void OnChanging(NMHDR*, LRESULT* result) { *result = refuse; }
    void OnChange(NMHDR*, LRESULT*) { ++changes; }
    DECLARE_MESSAGE_MAP()
};
// The 5 in both entries is the control id given to CreateControl in the test; with another id the
// owner would hear nothing.
BEGIN_MESSAGE_MAP(TabOwner, CWnd)
ON_NOTIFY(TCN_SELCHANGING, 5, OnChanging)
ON_NOTIFY(TCN_SELCHANGE, 5, OnChange)
END_MESSAGE_MAP()

TEST_F(Controls, AnOwnerDrawnTabStripAsksForEachTabAndItsOwnerMayKeepTheTab) {
    TabOwner owner;
    owner.AttachWidget(new QWidget, nullptr, 0);
    auto made = CreateControl("SysTabControl32", "", WS_CHILD | WS_VISIBLE | TCS_OWNERDRAWFIXED, &owner, 5);
    PaintedTabs tabs;
    // CreateControl returns an object of the standard class. Moving its window to the PaintedTabs
    // object is what makes the strip call the DrawItem above.
    ASSERT_TRUE(tabs.SubclassWindow(made->GetSafeHwnd()));
    tabs.GetWidget()->resize(200, 80);
    tabs.InsertItem(0, "General");
    tabs.InsertItem(1, "Color");
    // Low word is the width, high word the height, hence the 60 pixel wide tab checked below.
    tabs.SendMessage(TCM_SETITEMSIZE, 0, MAKELPARAM(60, 20));
    RECT r0, r1;
    ASSERT_TRUE(tabs.GetItemRect(0, &r0));
    ASSERT_TRUE(tabs.GetItemRect(1, &r1));
    EXPECT_EQ(r0.right - r0.left, 60);
    EXPECT_EQ(r1.left, r0.right);
    QImage strip = tabs.GetWidget()->grab().toImage();
    EXPECT_EQ(strip.pixel(r0.left + 30, r0.top + 10), qRgb(255, 0, 0));
    EXPECT_EQ(strip.pixel(r1.left + 30, r1.top + 10), qRgb(0, 0, 255));
    EXPECT_EQ(strip.pixel(r0.left + 1, r0.top + 1), qRgb(255, 255, 255));  // tab 0 is selected
    // The exact list holds only if the strip is painted once, by the grab above. An earlier paint
    // of these tabs would add entries to it.
    EXPECT_EQ(tabs.drawn, (std::vector<std::pair<UINT, UINT>>{{0, ODS_SELECTED}, {1, 0}}));

    // The strip reacts to the press alone, so no release is sent. sendEvent delivers it before
    // returning, and the expectations can follow directly.
    auto click = [&](const RECT& r) {
        QPointF at(r.left + 5, r.top + 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tabs.GetWidget(), &press);
    };
    // With the change refused, the selection stays at tab 0 and TCN_SELCHANGE is not sent.
    owner.refuse = true;
    click(r1);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_EQ(owner.changes, 0);
    owner.refuse = false;
    click(r1);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_EQ(owner.changes, 1);
    tabs.SetCurSel(0);  // from the program: nobody is told
    EXPECT_EQ(owner.changes, 1);
    // Lets go of the window before the locals are destroyed, which happens in reverse order: tabs
    // first, then made.
    tabs.UnsubclassWindow();
}

// Refuses steps past 12 in its UDN_DELTAPOS handler and records the scroll messages.
class SpinHost : public CDialog {
  public:
    std::vector<int> positions;

  protected:
    // iPos is the present position and iDelta the proposed step. A nonzero result refuses: 11 + 1
    // = 12 gives 0 and passes, 12 + 1 = 13 gives 1 and the position stays.
    void OnDelta(NMHDR* header, LRESULT* result) {
        auto* change = reinterpret_cast<NMUPDOWN*>(header);
        *result = change->iPos + change->iDelta > 12;
    }
    // Other scroll codes are passed over, so each position that was reached counts once.
    void OnVScroll(UINT code, UINT pos, CWnd*) {
        if (code == SB_THUMBPOSITION) positions.push_back(static_cast<int>(pos));
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SpinHost, CDialog)
ON_NOTIFY(UDN_DELTAPOS, IDC_TEST_SPIN, OnDelta)
ON_WM_VSCROLL()
END_MESSAGE_MAP()

TEST_F(Controls, AnUpDownControlStepsItsBuddyWithinItsRangeAndAsksItsOwner) {
    SpinHost host;
    ASSERT_TRUE(host.Create(IDD_TEST_CHILD, nullptr));
    auto* spin = dynamic_cast<CSpinButtonCtrl*>(host.GetDlgItem(IDC_TEST_SPIN));
    CWnd* copies = host.GetDlgItem(IDC_TEST_COPIES);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->GetBuddy(), copies);  // the control made before it
    // Aligned right inside the buddy's old rectangle.
    QRect buddy = copies->GetWidget()->geometry(), arrows = spin->GetWidget()->geometry();
    const tess_mfc::DialogBaseUnits& base = host.BaseUnits();
    // Left edge and width are converted separately, as their roundings can differ from that of the
    // sum: with a base of 7, 5 units give 9 and 30 give 53, together 62, while 35 units give 61.
    // The -1 is there because QRect::right() is the last column inside.
    EXPECT_EQ(arrows.right(), tess_mfc::DialogUnitsToPixelsX(5, base) + tess_mfc::DialogUnitsToPixelsX(30, base) - 1);
    EXPECT_EQ(buddy.right() + 1, arrows.left());
    // The range reaches beyond the owner's limit of 12, so the refusal of 13 can only come from
    // the owner.
    spin->SetRange32(1, 15);
    spin->SetPos32(10);
    EXPECT_EQ(copies->GetWindowText(), "10");
    spin->Step(1);
    spin->Step(1);
    spin->Step(1);  // refused by the owner
    EXPECT_EQ(spin->GetPos32(), 12);
    EXPECT_EQ(copies->GetWindowText(), "12");
    // Neither SetPos32(10) nor the refused third step leaves a scroll message.
    EXPECT_EQ(host.positions, (std::vector<int>{11, 12}));
    copies->SetWindowText("3");  // typed into the buddy
    // Starts as TRUE so that the FALSE checked below must have been written by GetPos32.
    BOOL error = TRUE;
    // The position is read back from the buddy's text; the last step had left it at 12.
    EXPECT_EQ(spin->GetPos32(&error), 3);
    EXPECT_FALSE(error);
    // A number, but outside the range 1 to 15, which GetPos32 reports through its error flag.
    copies->SetWindowText("99");
    spin->GetPos32(&error);
    EXPECT_TRUE(error);
    // The arrow itself steps down.
    copies->SetWindowText("3");
    // The two arrows are told apart by their arrow type, so their order among the children does
    // not matter.
    auto arrowsButtons = spin->GetWidget()->findChildren<QToolButton*>();
    ASSERT_EQ(arrowsButtons.size(), 2);
    for (QToolButton* b : arrowsButtons)
        if (b->arrowType() == Qt::DownArrow) b->click();
    EXPECT_EQ(spin->GetPos32(), 2);
    host.DestroyWindow();
}

class AddressHost : public CDialog {
  public:
    std::vector<std::pair<int, int>> changes;

  protected:
    // Fields count from 0, and an emptied field arrives with the value -1.
    void OnField(NMHDR* header, LRESULT*) {
        auto* field = reinterpret_cast<NMIPADDRESS*>(header);
        changes.emplace_back(field->iField, field->iValue);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(AddressHost, CDialog)
ON_NOTIFY(IPN_FIELDCHANGED, IDC_TEST_ADDRESS, OnField)
END_MESSAGE_MAP()

TEST_F(Controls, AnIPAddressCountsItsFilledFields) {
    AddressHost host;
    ASSERT_TRUE(host.Create(IDD_TEST_CHILD, nullptr));
    auto* address = dynamic_cast<CIPAddressCtrl*>(host.GetDlgItem(IDC_TEST_ADDRESS));
    ASSERT_NE(address, nullptr);
    EXPECT_TRUE(address->IsBlank());
    EXPECT_TRUE(address->SendMessage(IPM_ISBLANK));
    BYTE a, b, c, d;
    EXPECT_EQ(address->GetAddress(a, b, c, d), 0);
    address->SetAddress(192, 168, 1, 20);
    EXPECT_EQ(address->GetAddress(a, b, c, d), 4);
    // The bytes are widened to int so that a failure prints numbers and not characters.
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{192, 168, 1, 20}));
    auto fields = address->GetWidget()->findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 4);
    // Changing the text from code does not make QLineEdit emit editingFinished, so the signal is
    // raised by hand.
    fields[2]->clear();  // the user empties the third field and leaves it
    emit fields[2]->editingFinished();
    DWORD value = 0;
    // The return value counts the filled fields, while the blank third one goes into the packed
    // address as 0.
    EXPECT_EQ(address->GetAddress(value), 3);
    EXPECT_EQ(value, MAKEIPADDRESS(192, 168, 0, 20));
    EXPECT_EQ(address->SendMessage(IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&value)), 3);
    EXPECT_FALSE(address->IsBlank());
    fields[3]->setText("7");
    emit fields[3]->editingFinished();
    // SetAddress left no entry: only the two edited fields were reported.
    EXPECT_EQ(host.changes, (std::vector<std::pair<int, int>>{{2, -1}, {3, 7}}));
    address->ClearAddress();
    EXPECT_TRUE(address->IsBlank());
    host.DestroyWindow();
}

TEST_F(Controls, AListBoxDropsTheSelectionWithItsEntryAndAnEditTellsItsSelection) {
    CWnd parent;
    parent.AttachWidget(new QWidget, nullptr, 0);
    CListBox list;
    ASSERT_TRUE(CreateControlWindow(list, "ListBox", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 80, 60}, &parent, 8));
    // The entries are already in alphabetical order, so the indices below hold whether or not the
    // list sorts.
    for (const char* entry : {"Glossy", "Matte", "Satin"}) list.AddString(entry);
    list.SetCurSel(1);
    list.DeleteString(2);
    EXPECT_EQ(list.GetCurSel(), 1);  // another entry: the selection stays
    list.DeleteString(1);
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    EXPECT_EQ(list.GetCount(), 1);

    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 80, 20}, &parent, 9));
    edit.SetWindowText("ABCDE");
    // Selects "BC": the start is the index of the first character, the end the index after the
    // last one.
    edit.SetSel(1, 3);
    int start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 3);
    // The form without arguments packs the start into the low word and the end into the high word.
    EXPECT_EQ(edit.GetSel(), DWORD(MAKELONG(1, 3)));
    edit.SetSel(4, 4);
    edit.GetSel(start, end);
    EXPECT_EQ(start, 4);  // only the caret: at both ends
    EXPECT_EQ(end, 4);
}

// A parent that records its tree's selection notifications and its combo box's choices.
class TreeHost : public CWnd {
  public:
    struct Change {
        UINT code;
        HTREEITEM from, to;
        // Lets EXPECT_EQ compare whole vectors of changes.
        bool operator==(const Change&) const = default;
    };
    std::vector<Change> changes;
    std::vector<UINT> comboCodes;

  protected:
    // Sees the notifications before any message map would. Only the common header may be read
    // until the code shows that a tree selection is meant. The result 0 matters for
    // TVN_SELCHANGING, where a nonzero one would forbid the change.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
        const auto* info = reinterpret_cast<const NMTREEVIEW*>(lParam);
        if (info->hdr.code == TVN_SELCHANGING || info->hdr.code == TVN_SELCHANGED)
            changes.push_back({info->hdr.code, info->itemOld.hItem, info->itemNew.hItem});
        *result = 0;
        return TRUE;
    }
    // For a control's command the high word of wParam holds the notification code.
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        comboCodes.push_back(HIWORD(wParam));
        return TRUE;
    }
};

TEST_F(Controls, ATreeTellsTheItemLeftAndTheItemSelectedAndAComboItsConfirmedChoice) {
    TreeHost parent;
    parent.AttachWidget(new QWidget, nullptr, 0);
    CTreeCtrl tree;
    ASSERT_TRUE(CreateControlWindow(tree, "SysTreeView32", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 80, 60}, &parent, 8));
    HTREEITEM first = tree.InsertItem("First");
    HTREEITEM second = tree.InsertItem("Second", first);
    tree.SelectItem(first);
    tree.SelectItem(second);
    using C = TreeHost::Change;
    // Inserting the items selects nothing, so the first pair has no old item. The second pair
    // carries the item that was left.
    EXPECT_EQ(parent.changes, (std::vector<C>{{TVN_SELCHANGING, nullptr, first},
                                              {TVN_SELCHANGED, nullptr, first},
                                              {TVN_SELCHANGING, first, second},
                                              {TVN_SELCHANGED, first, second}}));

    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, RECT{0, 0, 80, 20}, &parent, 9));
    combo.AddString("inches");
    combo.AddString("millimeters");
    // QComboBox emits activated for a choice by the user and not for an index set from code, so
    // raising it stands for a pick from the list.
    emit static_cast<QComboBox*>(combo.GetWidget())->activated(1);  // the user's choice
    EXPECT_EQ(parent.comboCodes, (std::vector<UINT>{CBN_SELCHANGE, CBN_SELENDOK}));
}

}  // namespace
