// The option grid: attributes by cell, row and column choose each cell's in-place editor; the
// spin editor ends its edit by key and when the focus leaves it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include "tests/support/QtTestApp.h"
#include "widgets/CInPlaceSpinBox.h"
#include "widgets/COstrelGridCtrl.h"

namespace {

using Attributes = COstrelGridCell::Attributes;

// Builds a record in one expression. Limits left at 0 and 0 count as not given, so a record with
// just a kind and choices can still take its limits from the row or column.
Attributes Make(int kind, std::vector<CString> choices = {}, int minimum = 0, int maximum = 0) {
    Attributes a;
    a.kind = kind;
    a.choices = std::move(choices);
    a.minimum = minimum;
    a.maximum = maximum;
    return a;
}

TEST(OstrelGrid, AttributesResolveFromTheCellThenTheRowThenTheColumn) {
    COstrelGridCtrl grid;  // the model alone
    grid.SetColumnCount(4);
    grid.SetRowCount(4);
    const std::vector<CString> process{"Cyan", "Magenta"}, types{"As process", "Spot"}, rowChoices{"a", "b"};
    ASSERT_TRUE(grid.SetColumnAttributes(1, Make(Attributes::kDropDownList, types)));
    ASSERT_TRUE(grid.SetColumnAttributes(2, Make(2, {}, 1, 239)));
    ASSERT_TRUE(grid.SetColumnAttributes(0, Make(Attributes::kDropDownCombo, process)));
    // This row crosses columns that have records of their own. At 2,2 both sides have limits, and
    // the row's 5 to 9 win over the column's 1 to 239.
    ASSERT_TRUE(grid.SetRowAttributes(2, Make(Attributes::kDropDownCombo, rowChoices, 5, 9)));
    ASSERT_TRUE(grid.SetCellAttributes(3, 1, Make(Attributes::kInherit)));
    // Kind, choices and limits are settled one by one, not as a whole record: this cell gives the
    // first two, and as row 3 has no record, its limits come from column 2.
    ASSERT_TRUE(grid.SetCellAttributes(3, 2, Make(Attributes::kSimpleCombo, {"x"})));

    const struct {
        int row, column;
        int kind;
        std::vector<CString> choices;
        int minimum, maximum;
    } cases[] = {
        {1, 1, Attributes::kDropDownList, types, 0, 0},        // the column's alone
        {1, 2, 2, {}, 1, 239},                                 // a plain edit with its limits
        {2, 1, Attributes::kDropDownCombo, rowChoices, 5, 9},  // the row's before the column's
        {2, 2, Attributes::kDropDownCombo, rowChoices, 5, 9},
        {3, 1, Attributes::kDropDownList, types, 0, 0},   // a cell that inherits all
        {3, 2, Attributes::kSimpleCombo, {"x"}, 1, 239},  // the cell's kind and choices, the column's limits
        {1, 3, Attributes::kInherit, {}, 0, 0},           // nothing anywhere
        {9, 9, Attributes::kInherit, {}, 0, 0},           // no such cell
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.row << "," << c.column);
        const Attributes a = grid.ResolveAttributes(c.row, c.column);
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.choices, c.choices);
        EXPECT_EQ(a.minimum, c.minimum);
        EXPECT_EQ(a.maximum, c.maximum);
    }
}

TEST(OstrelGrid, SettersRefusePlacesOutsideTheGridAndKeepCopies) {
    COstrelGridCtrl grid;
    grid.SetColumnCount(4);
    grid.SetRowCount(3);
    // With four columns the valid indexes are 0 to 3, so the count itself is the first one
    // refused.
    for (int column : {4, 5, -1}) EXPECT_FALSE(grid.SetColumnAttributes(column, Make(4, {"x"})));
    for (int row : {3, -1}) EXPECT_FALSE(grid.SetRowAttributes(row, Make(4, {"x"})));
    EXPECT_FALSE(grid.SetCellAttributes(3, 0, Make(4)));
    EXPECT_FALSE(grid.SetCellAttributes(0, 4, Make(4)));
    // Column 3 is the valid neighbour of the refused 4: a store that was clamped instead of
    // refused would show up here.
    EXPECT_EQ(grid.ResolveAttributes(1, 3).kind, Attributes::kInherit);  // nothing was stored

    Attributes mine = Make(Attributes::kDropDownList, {"1", "2"});
    ASSERT_TRUE(grid.SetColumnAttributes(3, mine));
    // Changes the caller's record after the store; the grid must go on giving two choices until
    // the record is stored again.
    mine.choices.push_back("3");
    EXPECT_EQ(grid.ResolveAttributes(1, 3).choices.size(), 2u);
    ASSERT_TRUE(grid.SetColumnAttributes(3, mine));  // a later store replaces the record
    EXPECT_EQ(grid.ResolveAttributes(1, 3).choices.size(), 3u);
}

TEST(OstrelGrid, NewCellsTakeTheFormatOfTheCellAbove) {
    COstrelGridCtrl grid;
    grid.SetColumnCount(2);
    grid.SetRowCount(1);
    grid.SetItemFormat(0, 0, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    grid.SetItemFormat(0, 1, DT_RIGHT);
    // Growing from one row to three makes rows 1 and 2 after the formats were set, so the centring
    // of column 0 and the right alignment of column 1 have to be handed down to them.
    grid.SetRowCount(3);
    EXPECT_EQ(grid.GetItemFormat(2, 0), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EXPECT_EQ(grid.GetItemFormat(2, 1), static_cast<UINT>(DT_RIGHT));
    // The new row goes in between, at index 1, and its cells take their format from row 0 as well.
    grid.InsertRow("Black", 1);
    EXPECT_EQ(grid.GetItemFormat(1, 1), static_cast<UINT>(DT_RIGHT));
    // An inserted cell must be of the derived class too, not a plain cell of the base grid.
    EXPECT_NE(dynamic_cast<COstrelGridCell*>(grid.GetCell(1, 1)), nullptr);
}

// Stands in for the window that owns the grid and records the row and column of each ended edit it
// is told of.
class GridParent : public CWnd {
  public:
    std::vector<std::pair<int, int>> ended;

  protected:
    void OnEndEdit(NMHDR* header, LRESULT* result) {
        // The header is the start of the grid's larger notice, so the cast reaches the row and
        // column behind it.
        auto* item = reinterpret_cast<NM_GRIDVIEW*>(header);
        ended.emplace_back(item->iRow, item->iColumn);
        *result = 0;
    }
    DECLARE_MESSAGE_MAP()
};
// The map listens to control id 1634 alone, so the grid has to be created with this id for its
// notices to arrive.
BEGIN_MESSAGE_MAP(GridParent, CWnd)
ON_NOTIFY(GVN_ENDLABELEDIT, 1634, OnEndEdit)
END_MESSAGE_MAP()

TEST(OstrelGrid, TheResolvedKindChoosesTheEditor) {
    tess_test::EnsureQtApp();
    GridParent parent;
    // The grid is created as a child window, so its parent needs a window first; a bare widget
    // will do.
    parent.AttachWidget(new QWidget, nullptr, 0);
    COstrelGridCtrl grid;
    ASSERT_TRUE(grid.Create(RECT{0, 0, 400, 200}, &parent, 1634));
    grid.SetColumnCount(4);
    grid.SetRowCount(3);
    // Row 0 and column 0 become headings, which is why the edited cells start at 1.
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    grid.SetColumnAttributes(1, Make(Attributes::kDropDownList, {"As process", "Spot"}));
    grid.SetColumnAttributes(2, Make(2, {}, 1, 239));
    grid.SetRowAttributes(2, Make(Attributes::kDropDownCombo, {"Cyan", "Black"}));
    grid.SetItemText(1, 1, "Spot");

    ASSERT_TRUE(grid.EditCell(1, 1, VK_LBUTTON));  // every cell of the column: that list
    // The class of the editor shows which kind was resolved: another class makes the cast null and
    // stops the test.
    auto* list = dynamic_cast<CInPlaceList*>(grid.GetEditor());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 2);
    // Index 1 is "Spot", the text the cell already holds, so the list opens on the present value.
    EXPECT_EQ(list->GetCurSel(), 1);
    EXPECT_FALSE(qobject_cast<QComboBox*>(list->GetWidget())->isEditable());
    grid.EndEditing();

    ASSERT_TRUE(grid.EditCell(2, 3, VK_LBUTTON));  // the row's editable list
    list = dynamic_cast<CInPlaceList*>(grid.GetEditor());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(qobject_cast<QComboBox*>(list->GetWidget())->isEditable());
    grid.EndEditing();

    ASSERT_TRUE(grid.EditCell(1, 2, '7'));  // kind 2 with limits: a plain edit that takes any text
    auto* edit = dynamic_cast<CInPlaceEdit*>(grid.GetEditor());
    ASSERT_NE(edit, nullptr);
    auto* line = qobject_cast<QLineEdit*>(edit->GetWidget());
    // 999 is outside the column's 1 to 239 and is stored all the same: the limits do not hold back
    // a plain edit.
    line->setText("999");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(line, &enter);
    EXPECT_EQ(grid.GetItemText(1, 2), "999");
    // One entry for three edits: the two that were closed by EndEditing told the parent nothing,
    // while the one ended by Return did.
    EXPECT_EQ(parent.ended, (std::vector<std::pair<int, int>>{{1, 2}}));
    // Lets events that the closed editor left in the queue run while the grid and its parent still
    // exist.
    QCoreApplication::processEvents();
}

// The owner of a spin editor hears how each edit ended.
class SpinOwner : public CWnd {
  public:
    // One ended edit as the notice told it. The text is copied into a string of its own, so it
    // does not depend on the notice after the call.
    struct End {
        int row, column;
        std::string text;
        UINT lastKey;
    };
    std::vector<End> ends;
    // Sees the notices before any message map does. It takes the end of an edit and answers TRUE;
    // other codes get FALSE and stay unhandled.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
        auto* info = reinterpret_cast<GV_DISPINFO*>(lParam);
        if (info->hdr.code != GVN_ENDLABELEDIT) return FALSE;
        ends.push_back({info->row, info->col, info->text.GetString(), info->lastKey});
        *result = 0;
        return TRUE;
    }
};

// Sends the key straight to the widget, so it needs no focus, and the key has been handled when
// the call returns.
void Press(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

TEST(OstrelGrid, TheSpinEditorEndsByKeyAndWhenTheFocusLeaves) {
    tess_test::EnsureQtApp();
    SpinOwner owner;
    owner.AttachWidget(new QWidget, nullptr, 0);
    owner.GetWidget()->resize(300, 100);
    // The owner is shown because a widget in a hidden window cannot get the focus, and some of the
    // edits below end by a change of focus.
    owner.GetWidget()->show();
    CEdit elsewhere;
    ASSERT_TRUE(elsewhere.Create(WS_CHILD | WS_VISIBLE, RECT{0, 60, 100, 80}, &owner, 5));

    const struct {
        // What began the edit decides the text it starts with. From "12", a click keeps "12",
        // Backspace leaves "1", and a typed '7' replaces the whole with "7".
        UINT firstChar;
        const char* shown;  // as the edit begins with "12"
        int key;            // ends the edit; 0: the focus goes elsewhere
        const char* typed;
        const char* text;
        UINT lastKey;
    } cases[] = {
        {VK_LBUTTON, "12", Qt::Key_Return, "15", "15", VK_RETURN},
        {VK_BACK, "1", Qt::Key_Tab, nullptr, "1", VK_TAB},
        {'7', "7", Qt::Key_Escape, "99", "12", VK_ESCAPE},  // Escape restores the text
        {'4', "4", Qt::Key_Down, nullptr, "4", VK_DOWN},    // began with a key: arrows leave
        {VK_LBUTTON, "12", 0, "30", "30", 0},               // the focus leaves: the edit ends
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        owner.ends.clear();
        // The editor is given cell 2,3, the text "12", the limits 1 to 239 and the key that began
        // the edit. Row and column come back in the notice, and the limits become the spinner's
        // range.
        auto* box = new CInPlaceSpinBox(&owner, RECT{0, 0, 120, 20}, 0, 100, 2, 3, "12", 1, 239, c.firstChar);
        QWidget* line = box->GetEdit().GetWidget();
        EXPECT_EQ(box->GetEdit().GetWindowText(), c.shown);
        int lower = 0, upper = 0;
        box->GetSpinner().GetRange32(lower, upper);
        EXPECT_EQ(lower, 1);
        EXPECT_EQ(upper, 239);
        // setText changes the text without any key event, so the key or the change of focus that
        // follows is what ends the edit.
        if (c.typed) qobject_cast<QLineEdit*>(line)->setText(c.typed);
        if (c.key) Press(line, c.key);
        else elsewhere.SetFocus();
        // Each edit reports its end exactly once, even though an editor closed by a key can lose
        // the focus as well.
        ASSERT_EQ(owner.ends.size(), 1u);
        EXPECT_EQ(owner.ends[0].row, 2);
        EXPECT_EQ(owner.ends[0].column, 3);
        EXPECT_EQ(owner.ends[0].text, c.text);
        EXPECT_EQ(owner.ends[0].lastKey, c.lastKey);
        // Clears what the closed editor left in the queue before the next case makes a new one.
        QCoreApplication::processEvents();
    }
    // A click began it: the arrows move the caret and the edit goes on until the focus leaves.
    owner.ends.clear();
    auto* box = new CInPlaceSpinBox(&owner, RECT{0, 0, 120, 20}, 0, 100, 2, 3, "12", 1, 239, VK_LBUTTON);
    Press(box->GetEdit().GetWidget(), Qt::Key_Left);
    EXPECT_TRUE(owner.ends.empty());
    box->GetSpinner().Step(1);  // the arrows keep the edit going
    EXPECT_TRUE(owner.ends.empty());
    elsewhere.SetFocus();
    EXPECT_EQ(owner.ends.size(), 1u);
    QCoreApplication::processEvents();
    owner.DestroyWindow();
}

}  // namespace
