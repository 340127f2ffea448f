// A report list's rows as a drop target sees them: the first row shown, the rows a page shows
// whole, their rectangles, scrolling by pixels in whole rows, and the drop mark drawn as a
// selected row.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QImage>
#include <QPalette>
#include <QScrollBar>
#include <QWidget>

#include "platform/mfc/Controls.h"
#include "tests/support/QtTestApp.h"

namespace {

// Each test gets a fresh 160 by 140 report list with one column 150 wide, in a 200 by 200 parent
// that is not shown here. Tests that draw or scroll call show() themselves.
class ListViewRows : public testing::Test {
  protected:
    void SetUp() override {
        tess_test::EnsureQtApp();
        parent.AttachWidget(new QWidget, nullptr, 0);
        parent.GetWidget()->resize(200, 200);
        ASSERT_TRUE(CreateControlWindow(list, "SysListView32", "", WS_CHILD | WS_VISIBLE | LVS_REPORT,
                                        RECT{0, 0, 160, 140}, &parent, 5));
        list.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
    }
    // Numbering starts at 0, so this belongs on an empty list, where each insert lands at the end
    // and index and text agree.
    void Fill(int rows) {
        for (int i = 0; i < rows; ++i) list.InsertItem(i, ("Row " + std::to_string(i)).c_str());
    }
    // A failed lookup is recorded without stopping the test, so the rectangle returned is only
    // meaningful for an existing row.
    CRect Row(int index) {
        CRect r;
        EXPECT_TRUE(list.GetItemRect(index, &r, LVIR_BOUNDS));
        return r;
    }

    // Declared before the list, so the list is destroyed first, while its parent still exists.
    CWnd parent;
    CListCtrl list;
};

// Asked before it ever shows, as a dialog's controls are at its start. A column wider than the
// rows' area once the vertical bar takes its room brings the horizontal bar, which takes a row.
TEST_F(ListViewRows, APageCountsTheRowsShownWholeAboveTheScrollBars) {
    auto* view = qobject_cast<QAbstractScrollArea*>(list.GetWidget());
    ASSERT_NE(view, nullptr);
    struct Case {
        int columnWidth;
        bool barBelow;
    };
    // Of the list's 160 pixels, a column of 100 leaves 60 and still fits beside the vertical bar;
    // one of 150 leaves 10, too few for it.
    for (const Case c : {Case{100, false}, Case{150, true}}) {
        SCOPED_TRACE(c.columnWidth);
        list.DeleteAllItems();
        list.SetColumnWidth(0, c.columnWidth);
        // Measured without rows, so no vertical bar takes room yet: this is the page size the
        // filled list is held against.
        const int empty = list.GetCountPerPage();
        EXPECT_EQ(list.GetTopIndex(), 0);
        Fill(30);
        const int perPage = list.GetCountPerPage();
        EXPECT_EQ(perPage, c.barBelow ? empty - 1 : empty);
        ASSERT_GT(perPage, 2);
        // QRect::bottom() is the last pixel inside, CRect's bottom the first one outside, hence
        // the + 1 below. An area from 20 with height 100 gives 119 and 120.
        const QRect rows = view->viewport()->geometry();
        const CRect last = Row(perPage - 1), below = Row(perPage);
        EXPECT_LE(last.bottom, rows.bottom() + 1);  // the last whole row fits, the one below does not
        EXPECT_GT(below.bottom, rows.bottom() + 1);
        EXPECT_EQ(last.Height(), Row(0).Height());
        EXPECT_EQ(list.HitTest(last.CenterPoint()), perPage - 1);
        // The window is never shown here, so isVisible() would be false in both cases;
        // isVisibleTo() tells whether the bar would show with its view.
        EXPECT_EQ(view->horizontalScrollBar()->isVisibleTo(view), c.barBelow);
    }
    CRect none;
    // Thirty rows end at index 29, so 30 is the first index without a rectangle.
    EXPECT_FALSE(list.GetItemRect(30, &none, LVIR_BOUNDS));
}

TEST_F(ListViewRows, ScrollingMovesWholeRowsAndStopsAtTheEnds) {
    parent.GetWidget()->show();
    Fill(30);
    const int height = Row(0).Height(), perPage = list.GetCountPerPage();
    struct Case {
        int pixels, top;
    };
    // Each step starts where the previous one left the list, so the order matters. Pixels round to
    // the nearest whole row: with rows 20 high, 11 pixels move from row 1 to 2, 9 then move
    // nothing, and -6 nothing either. The hundred-row steps stop at the two ends.
    const Case cases[] = {
        {height, 1},      {height / 2 + 1, 2}, {height / 2 - 1, 2}, {3 * height, 5},
        {-2 * height, 3}, {-height / 3, 3},    {-100 * height, 0},  {100 * height, 30 - perPage},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(list.Scroll(CSize(0, c.pixels)));
        EXPECT_EQ(list.GetTopIndex(), c.top) << c.pixels;
        EXPECT_EQ(list.HitTest(Row(c.top).CenterPoint()), c.top) << c.pixels;
    }
    EXPECT_EQ(Row(29).bottom, Row(30 - perPage).top + perPage * height);  // the last row shows whole
}

TEST_F(ListViewRows, TheDropMarkIsDrawnAsASelectionAndLeavesTheSelectionAlone) {
    parent.GetWidget()->show();
    Fill(4);
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    // Takes a new picture on each call, so it shows the state at that moment. The point lies
    // inside the 150 wide column.
    const auto shade = [&](int row) {
        const QImage shot = list.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const CRect r = Row(row);
        return shot.pixelColor(r.left + 100, r.CenterPoint().y);  // right of the text
    };
    // Row 2 is unmarked and row 0 selected; unless these differ, the colour comparisons below
    // prove nothing.
    const QColor plain = shade(2), selected = shade(0);
    ASSERT_NE(plain, selected);

    ASSERT_TRUE(list.SetItemState(2, LVIS_DROPHILITED, LVIS_DROPHILITED));
    // The mask asks for both bits, so equality also shows that the mark did not select the row.
    EXPECT_EQ(list.GetItemState(2, LVIS_DROPHILITED | LVIS_SELECTED), LVIS_DROPHILITED);
    EXPECT_EQ(list.GetItemState(0, LVIS_DROPHILITED | LVIS_SELECTED), LVIS_SELECTED);
    EXPECT_EQ(shade(2), selected);
    EXPECT_EQ(shade(1), plain);
    EXPECT_EQ(list.GetSelectedCount(), 1u);

    // Index -1 addresses all rows, and the mask limits the change to the drop mark, so row 0 stays
    // selected.
    ASSERT_TRUE(list.SetItemState(-1, 0, LVIS_DROPHILITED));
    for (int row = 0; row < 4; ++row) EXPECT_EQ(list.GetItemState(row, LVIS_DROPHILITED), 0u) << row;
    EXPECT_EQ(shade(2), plain);
    EXPECT_EQ(list.GetItemState(0, LVIS_SELECTED), LVIS_SELECTED);
}

TEST_F(ListViewRows, GridLinesCloseEachRowWhenAskedFor) {
    parent.GetWidget()->show();
    Fill(3);
    const auto edgeAndInside = [&] {
        const QImage shot = list.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const CRect r = Row(1);
        // The bottom is exclusive, so bottom - 1 is the row's last line of pixels, where the grid
        // line is expected.
        return std::make_pair(shot.pixelColor(r.left + 100, r.bottom - 1), shot.pixelColor(r.left + 100, r.top + 2));
    };
    const auto plain = edgeAndInside();
    EXPECT_EQ(plain.first, plain.second);
    // The call returns the previous extended style, still 0 here.
    EXPECT_EQ(list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT), 0u);
    EXPECT_EQ(list.GetExtendedStyle(), LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    const auto lined = edgeAndInside();
    EXPECT_NE(lined.first, lined.second);
    EXPECT_EQ(lined.second, plain.second);
}

}  // namespace
