// The grid kit's cell model (shape, fixed and read-only cells, formats, inserted and deleted
// rows, sizes) and its in-place edit with the end-of-edit notification.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include "platform/mfc/grid/GridCtrl.h"
#include "tests/support/QtTestApp.h"

namespace {

// Cells below the first row take the format of the cell above, as the option grid's do; the
// editor factory is watched.
class WatchedGrid : public CGridCtrl {
  public:
    // Counts the cells requested through the factory, which shows that growing the grid creates
    // only the new ones.
    int made = 0;
    std::vector<DWORD> editorStyles;

    // Takes the format from the cell above at the moment of creation, so later format changes
    // there do not follow. The checks skip row 0, which has nothing above it, and rows that the
    // model does not hold yet.
    CGridCellBase* CreateCell(int row, int column) override {
        ++made;
        CGridCellBase* cell = CGridCtrl::CreateCell(row, column);
        if (row > 0 && row - 1 < GetRowCount() && GetCell(row - 1, column))
            cell->SetFormat(GetCell(row - 1, column)->GetFormat());
        return cell;
    }
    // Notes the style before passing the call on. An edit that the grid refuses leaves no entry,
    // so the list also tells how many editors were asked for.
    void CreateInPlaceEditor(const RECT& rect, DWORD style, UINT id, int row, int column, const char* text,
                             UINT firstChar) override {
        editorStyles.push_back(style);
        CGridCtrl::CreateInPlaceEditor(rect, style, id, row, column, text, firstChar);
    }
};

TEST(Grid, TheCellModelKeepsShapeStatesAndRows) {
    WatchedGrid grid;  // no window: the model stands on its own
    ASSERT_TRUE(grid.SetColumnCount(4));
    ASSERT_TRUE(grid.SetFixedColumnCount(1));
    ASSERT_TRUE(grid.SetRowCount(1));
    ASSERT_TRUE(grid.SetFixedRowCount(1));
    const char* headers[] = {"Color name", "Type", "Color ID", "Print order"};
    for (int c = 0; c < 4; ++c) {
        grid.SetItemText(0, c, headers[c]);
        grid.SetItemFormat(0, c, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // The header formats must be set before this call, because new cells copy them only when they
    // are made. Each row copies from the one above, so the format reaches row 3 through rows 1 and
    // 2.
    ASSERT_TRUE(grid.SetRowCount(4));
    // Four cells for the header row and 4 x 3 for the added rows.
    EXPECT_EQ(grid.made, 16);
    EXPECT_EQ(grid.GetItemFormat(3, 2), DT_CENTER | DT_VCENTER | DT_SINGLELINE);  // copied down
    grid.SetItemText(1, 0, "Cyan");
    grid.SetItemText(2, 0, "Magenta");
    grid.SetItemText(3, 0, "Orange");
    // Adds the flag to the present state, so that other flags of the cell survive.
    grid.SetItemState(1, 1, grid.GetItemState(1, 1) | GVIS_READONLY);

    EXPECT_TRUE(grid.GetItemState(0, 2) & GVIS_FIXED);
    EXPECT_TRUE(grid.GetItemState(2, 0) & GVIS_FIXED);
    EXPECT_FALSE(grid.IsCellEditable(0, 2));  // header row
    EXPECT_FALSE(grid.IsCellEditable(2, 0));  // fixed column
    EXPECT_FALSE(grid.IsCellEditable(1, 1));  // read-only
    EXPECT_TRUE(grid.IsCellEditable(2, 1));
    // Rows run from 0 to 3 and columns likewise, so index 4 is the first one outside. Setting a
    // text there must fail and not grow the grid.
    EXPECT_FALSE(grid.IsValid(4, 0));
    EXPECT_FALSE(grid.SetItemText(0, 4, "x"));

    // Inserts before row 1, so Cyan, Magenta and Orange move down to rows 2, 3 and 4. Deleting row
    // 3 then removes Magenta and brings Orange back up to 3.
    EXPECT_EQ(grid.InsertRow("Black", 1), 1);
    EXPECT_EQ(grid.GetRowCount(), 5);
    EXPECT_EQ(grid.GetItemText(1, 0), "Black");
    EXPECT_EQ(grid.GetItemText(2, 0), "Cyan");
    EXPECT_TRUE(grid.GetItemState(2, 1) & GVIS_READONLY);  // the state moved with its row
    EXPECT_TRUE(grid.DeleteRow(3));
    EXPECT_EQ(grid.GetItemText(3, 0), "Orange");
    // Without a position the row goes to the end. Four rows are left at this point, so the new one
    // gets index 4.
    EXPECT_EQ(grid.InsertRow("Last"), 4);
    EXPECT_FALSE(grid.DeleteRow(9));
    EXPECT_EQ(grid.GetFixedRowCount(), 1);

    grid.SetItemBkColour(2, 2, RGB(192, 192, 192));
    EXPECT_EQ(grid.GetCell(2, 2)->GetBackClr(), RGB(192, 192, 192));
    EXPECT_EQ(grid.GetCell(2, 3)->GetBackClr(), CLR_DEFAULT);
    grid.SetModified(TRUE, 2, 2);
    EXPECT_TRUE(grid.GetModified(2, 2));
    // Without a cell the question is about the whole grid, so one marked cell is enough.
    // SetModified(FALSE) without a cell likewise clears the marks everywhere.
    EXPECT_TRUE(grid.GetModified());
    grid.SetModified(FALSE);
    EXPECT_FALSE(grid.GetModified());
}

// Stands in for the grid's parent: it records which cells finished editing and hands back a preset
// answer. An answer of 0 lets the new text stand, and -1 refuses it.
class GridOwner : public CWnd {
  public:
    std::vector<std::pair<int, int>> ended;
    LRESULT answer = 0;

  protected:
    void OnEndEdit(NMHDR* header, LRESULT* result) {
        // The header is the first part of the grid's larger structure, so the cast is valid only
        // for notifications that send an NM_GRIDVIEW.
        auto* item = reinterpret_cast<NM_GRIDVIEW*>(header);
        ended.emplace_back(item->iRow, item->iColumn);
        *result = answer;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(GridOwner, CWnd)
ON_NOTIFY(GVN_ENDLABELEDIT, 1634, OnEndEdit)
END_MESSAGE_MAP()

void Type(QWidget* widget, const QString& text, int key) {
    // Replaces the editor's whole text and then sends one key, which decides how the edit ends.
    // sendEvent handles the key before it returns, so callers can check the grid right away. The
    // widget must be a line edit, because the cast gives null for anything else.
    auto* line = qobject_cast<QLineEdit*>(widget);
    line->setText(text);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(line, &press);
}

TEST(Grid, AnEditStoresTheTextMarksTheCellAndTellsTheParent) {
    tess_test::EnsureQtApp();
    GridOwner owner;
    owner.AttachWidget(new QWidget, nullptr, 0);
    owner.GetWidget()->resize(400, 200);
    WatchedGrid grid;
    // The id has to match the one in GridOwner's message map, or the owner would not hear the end
    // of an edit.
    ASSERT_TRUE(grid.Create(RECT{0, 0, 400, 200}, &owner, 1634));
    grid.SetColumnCount(3);
    grid.SetRowCount(3);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    grid.SetItemText(1, 2, "7");
    grid.SetItemFormat(1, 2, DT_RIGHT);
    grid.SetItemState(2, 2, GVIS_READONLY);

    EXPECT_FALSE(grid.EditCell(2, 2, VK_LBUTTON));  // read-only: no editor
    EXPECT_FALSE(grid.EditCell(0, 2, VK_LBUTTON));
    ASSERT_TRUE(grid.EditCell(1, 2, VK_LBUTTON));
    ASSERT_NE(grid.GetEditor(), nullptr);
    // One entry after three attempts: the read-only cell and the header cell were refused before
    // an editor was created.
    ASSERT_EQ(grid.editorStyles.size(), 1u);
    EXPECT_TRUE(grid.editorStyles[0] & ES_RIGHT);
    EXPECT_EQ(grid.GetEditor()->GetWindowText(), "7");
    Type(grid.GetEditor()->GetWidget(), "12", Qt::Key_Return);
    EXPECT_EQ(grid.GetEditor(), nullptr);
    EXPECT_EQ(grid.GetItemText(1, 2), "12");
    EXPECT_TRUE(grid.GetItemState(1, 2) & GVIS_MODIFIED);
    EXPECT_EQ(owner.ended, (std::vector<std::pair<int, int>>{{1, 2}}));

    // Escape keeps the text; an unchanged text tells nobody.
    ASSERT_TRUE(grid.EditCell(1, 1, 'x'));
    EXPECT_EQ(grid.GetEditor()->GetWindowText(), "x");  // a character replaces the text
    Type(grid.GetEditor()->GetWidget(), "changed", Qt::Key_Escape);
    EXPECT_EQ(grid.GetItemText(1, 1), "");
    EXPECT_EQ(owner.ended.size(), 1u);

    // A parent that refuses the text takes the change back.
    owner.answer = -1;
    grid.SetModified(FALSE);
    ASSERT_TRUE(grid.EditCell(2, 1, VK_LBUTTON));
    // Tab ends the edit like Return does. The owner is told, which raises its count to 2, but its
    // -1 restores the empty text and leaves the cell unmarked.
    Type(grid.GetEditor()->GetWidget(), "refused", Qt::Key_Tab);
    EXPECT_EQ(grid.GetItemText(2, 1), "");
    EXPECT_FALSE(grid.GetModified(2, 1));
    EXPECT_EQ(owner.ended.size(), 2u);
    QCoreApplication::processEvents();  // the editors' windows go
}

// A grid whose second column edits with a drop-down list of choices.
class ListGrid : public CGridCtrl {
  public:
    void CreateInPlaceEditor(const RECT& rect, DWORD style, UINT id, int row, int column, const char* text,
                             UINT firstChar) override {
        if (column != 1) return CGridCtrl::CreateInPlaceEditor(rect, style, id, row, column, text, firstChar);
        // The pointer is not kept here; the test reaches the editor through the grid's GetEditor.
        // Columns other than 1 get the base class's editor.
        new CInPlaceList(this, rect, style, CBS_DROPDOWNLIST, id, row, column, {"As process", "Spot", "Cut line"}, text,
                         firstChar);
    }
};

TEST(Grid, AListEditorOffersItsChoicesAndStoresTheChosenOne) {
    tess_test::EnsureQtApp();
    GridOwner owner;
    owner.AttachWidget(new QWidget, nullptr, 0);
    ListGrid grid;
    ASSERT_TRUE(grid.Create(RECT{0, 0, 300, 100}, &owner, 1634));
    grid.SetColumnCount(2);
    grid.SetRowCount(2);
    grid.SetItemText(1, 1, "Spot");
    ASSERT_TRUE(grid.EditCell(1, 1, VK_LBUTTON));
    auto* list = dynamic_cast<CInPlaceList*>(grid.GetEditor());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetCurSel(), 1);                                          // the cell's text is chosen
    EXPECT_FALSE(qobject_cast<QComboBox*>(list->GetWidget())->isEditable());  // a drop-down list
    // Moves the choice from index 1, "Spot", to index 2, "Cut line". The cell takes the new text
    // only when Return ends the edit.
    list->SetCurSel(2);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list->GetWidget(), &press);
    EXPECT_EQ(grid.GetItemText(1, 1), "Cut line");
    EXPECT_EQ(owner.ended, (std::vector<std::pair<int, int>>{{1, 1}}));
    QCoreApplication::processEvents();
}

TEST(Grid, SizesFollowTheTextsAndTheWidth) {
    tess_test::EnsureQtApp();
    CWnd owner;
    owner.AttachWidget(new QWidget, nullptr, 0);
    CGridCtrl grid;
    ASSERT_TRUE(grid.Create(RECT{0, 0, 500, 100}, &owner, 3));
    grid.SetColumnCount(3);
    grid.SetRowCount(2);
    grid.SetFixedColumnCount(1);
    grid.SetItemText(1, 1, "a rather long cell text");
    // Only column 1 has a long text, so it must become wide enough for that text and wider than
    // the empty column 2.
    grid.AutoSize();
    QFontMetrics metrics(grid.GetWidget()->font());
    EXPECT_GE(grid.GetColumnWidth(1), metrics.horizontalAdvance("a rather long cell text"));
    EXPECT_LT(grid.GetColumnWidth(2), grid.GetColumnWidth(1));
    int fixedWidth = grid.GetColumnWidth(0);
    // Shares the remaining width among the columns that are not fixed, so all three together fill
    // exactly the 500 pixels of the grid.
    grid.ExpandColumnsToFit();
    EXPECT_EQ(grid.GetColumnWidth(0) + grid.GetColumnWidth(1) + grid.GetColumnWidth(2), 500);
    EXPECT_EQ(grid.GetColumnWidth(0), fixedWidth);  // fixed columns keep theirs
    RECT cell;
    ASSERT_TRUE(grid.GetCellRect(1, 2, &cell));
    EXPECT_EQ(cell.right, 500);
    // One pixel inside the cell's top left corner must lead back to the same cell. The answer
    // holds the row first and then the column.
    EXPECT_EQ(grid.GetCellFromPt(CPoint(cell.left + 1, cell.top + 1)), CPoint(1, 2));
}

}  // namespace
