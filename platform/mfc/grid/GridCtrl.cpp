/*
 * Draws a grid of text cells, turns clicks and keys into edits, and carries edited text back into
 * the cell model. The view keeps no cell data: it asks the grid for cells, colours and rectangles
 * on each paint, so a change shows once the grid has called Refresh. An edit runs from EditCell to
 * an editor that stores itself in m_editor; when it ends, it sends WM_NOTIFY to the grid, and
 * OnNotify passes the text to EndEdit. Row heights run parallel to the rows of cells, and column
 * widths to the columns, so they must change together. Calls that add or remove rows or columns
 * first end an open edit, because the editor remembers its cell by row and column number.
 */
#include "platform/mfc/grid/GridCtrl.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "platform/mfc/CDC.h"
#include "platform/mfc/VirtualKeys.h"

namespace {

// A COLORREF holds red in its low byte, so RGB(212, 208, 200) is 0x00C8D0D4 and cannot go to
// QColor as one number. CLR_DEFAULT would come out as black here, so callers test for it first.
QColor Colour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The grid's drawing: it reads the cell model and paints it, and turns clicks and keys into
// focus changes and edits.
class GridView : public QWidget {
  public:
    // Strong focus lets the grid take the keyboard by Tab as well as by click; without it
    // keyPressEvent would get no typing.
    explicit GridView(CGridCtrl* grid) : m_grid(grid) { setFocusPolicy(Qt::StrongFocus); }
    CGridCtrl* m_grid;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Colour(m_grid->GetBkColor()));
        for (int r = 0; r < m_grid->GetRowCount(); ++r)
            for (int c = 0; c < m_grid->GetColumnCount(); ++c) {
                RECT rc;
                m_grid->GetCellRect(r, c, &rc);
                QRect area(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
                // A cell wholly outside the widget is skipped before its text is converted and
                // drawn. The loop still visits every cell.
                if (!area.intersects(rect())) continue;
                const CGridCellBase* cell = m_grid->GetCell(r, c);
                bool fixed = m_grid->IsCellFixed(r, c);
                // The cell's own colour wins, then the fixed colour for heading cells, then the
                // grid's text background.
                COLORREF back = cell->GetBackClr() != CLR_DEFAULT ? cell->GetBackClr()
                                : fixed                           ? m_grid->GetFixedBkColor()
                                                                  : m_grid->GetTextBkColor();
                painter.fillRect(area, Colour(back));
                painter.setPen(QColor(128, 128, 128));
                // drawRect with a one-pixel pen covers one pixel more than the rectangle's width
                // and height, so the area shrinks by one to keep the line inside the cell.
                painter.drawRect(area.adjusted(0, 0, -1, -1));
                COLORREF fore = cell->GetTextClr() != CLR_DEFAULT ? cell->GetTextClr() : RGB(0, 0, 0);
                painter.setPen(Colour(fore));
                DWORD format = cell->GetFormat();
                // Centre is tested before right, so a format with both bits set is centred; with
                // neither, the text is left-aligned.
                int align = (format & DT_CENTER)  ? Qt::AlignHCenter
                            : (format & DT_RIGHT) ? Qt::AlignRight
                                                  : Qt::AlignLeft;
                // A single-line format is centred vertically even without DT_VCENTER; other text
                // starts at the top, where several lines have room to run down.
                align |= (format & DT_VCENTER) || (format & DT_SINGLELINE) ? Qt::AlignVCenter : Qt::AlignTop;
                painter.drawText(area.adjusted(3, 1, -3, -1), align, QString::fromUtf8(cell->GetText()));
            }
        // The focused cell is framed, more strongly while the grid has the keyboard.
        RECT rc;
        // Cell positions travel in a CPoint with the row in x and the column in y, the reverse of
        // screen coordinates. No focus is (-1, -1), so testing x is enough.
        const CPoint focus = m_grid->GetFocusCell();
        if (focus.x >= 0 && m_grid->GetCellRect(focus.x, focus.y, &rc)) {
            painter.setPen(QPen(hasFocus() ? QColor(0, 84, 166) : QColor(96, 96, 96), 2));
            painter.setBrush(Qt::NoBrush);
            // The pen is two pixels wide, so the frame is drawn one pixel further in to stay
            // within the cell.
            painter.drawRect(QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top).adjusted(1, 1, -1, -1));
        }
    }
    // A click focuses the cell under the pointer; a click on the cell that has the focus, or a
    // double-click, edits it.
    void mousePressEvent(QMouseEvent* e) override {
        QPoint at = e->position().toPoint();
        CPoint cell = m_grid->GetCellFromPt(CPoint(at.x(), at.y()));
        if (cell.x < 0) return;
        // Taking the focus sends FocusOut to an open editor, which ends that edit before the focus
        // cell moves.
        setFocus(Qt::MouseFocusReason);
        // This must be read before SetFocusCell, which would make the clicked cell the focused one
        // and turn every first click into an edit.
        bool again = m_grid->GetFocusCell().x == cell.x && m_grid->GetFocusCell().y == cell.y;
        m_grid->SetFocusCell(cell.x, cell.y);
        if (again) m_grid->EditCell(cell.x, cell.y, VK_LBUTTON);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QPoint at = e->position().toPoint();
        CPoint cell = m_grid->GetCellFromPt(CPoint(at.x(), at.y()));
        if (cell.x < 0) return;
        m_grid->SetFocusCell(cell.x, cell.y);
        m_grid->EditCell(cell.x, cell.y, VK_LBUTTON);
    }
    void focusInEvent(QFocusEvent* e) override {
        QWidget::focusInEvent(e);
        // The colour of the frame round the focused cell depends on hasFocus(), so gaining or
        // losing the keyboard needs a repaint.
        update();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QWidget::focusOutEvent(e);
        update();
    }
    void keyPressEvent(QKeyEvent* e) override {
        CPoint focus = m_grid->GetFocusCell();
        QString text = e->text();
        // Only printable text opens an editor. Return yields a control character and arrow keys
        // yield no text, so both go to the base class. Printable characters start at 32, so they
        // cannot be mistaken for VK_LBUTTON (1), VK_TAB (9) or VK_RETURN (13) in StartText.
        if (focus.x >= 0 && !text.isEmpty() && text[0].isPrint())
            m_grid->EditCell(focus.x, focus.y, static_cast<UINT>(text[0].unicode()));
        else QWidget::keyPressEvent(e);
    }
};

}  // namespace

CGridCtrl::CGridCtrl()
    : m_background(RGB(128, 128, 128)),
      m_fixedBackground(RGB(212, 208, 200)),
      m_textBackground(RGB(255, 255, 255)),
      m_textColour(RGB(0, 0, 0)),
      m_lineColour(RGB(192, 192, 192)) {}

CGridCtrl::~CGridCtrl() {
    // An editor still open is closed through its window here, not through EndEditing.
    if (m_editor) m_editor->DestroyWindow();
}

BOOL CGridCtrl::Create(const RECT& rect, CWnd* parent, UINT id, DWORD style) {
    // A grid gets its widget once; a second call changes nothing and fails.
    if (GetWidget()) return FALSE;
    auto* view = new GridView(this);
    if (parent && parent->ClientWidget()) {
        // The parent is set before the view is shown, since a widget without a parent would appear
        // as a window of its own. The font is taken over here too, because the default row height
        // below is measured from it.
        view->setParent(parent->ClientWidget());
        view->setFont(parent->ClientWidget()->font());
    }
    AttachWidget(view, parent, id);
    // Visibility is left out of the recorded style and applied by setVisible, once the geometry is
    // in place.
    SetCreateStyle(style & ~(WS_VISIBLE | WS_DISABLED), 0);
    view->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    view->setVisible(style & WS_VISIBLE);
    // A font 16 pixels high gives rows of 22. Only rows made from now on get this height; existing
    // ones keep theirs.
    m_defaultRowHeight = view->fontMetrics().height() + 6;
    return TRUE;
}

// Each cell from CreateCell passes into a unique_ptr, so the factory must return a non-null object
// made with new. The cell learns its grid only after it is built, so its constructor cannot ask
// for it.
std::vector<std::unique_ptr<CGridCellBase>> CGridCtrl::MakeRow(int row) {
    std::vector<std::unique_ptr<CGridCellBase>> cells;
    for (int c = 0; c < m_columns; ++c) {
        cells.emplace_back(CreateCell(row, c));
        cells.back()->SetGrid(this);
    }
    return cells;
}

CGridCellBase* CGridCtrl::CreateCell(int, int) { return new CGridCell; }

BOOL CGridCtrl::SetRowCount(int rows) {
    if (rows < 0) return FALSE;
    // The edit ends while its cell still exists, so the text typed so far can be stored even if
    // that row is about to go.
    EndEditing();
    while (GetRowCount() > rows) {
        m_cells.pop_back();
        m_rowHeights.pop_back();
    }
    while (GetRowCount() < rows) {
        int row = GetRowCount();
        m_rowHeights.push_back(m_defaultRowHeight);
        m_cells.emplace_back();  // the row exists while its cells are made, for factories that look at it
        m_cells.back() = MakeRow(row);
    }
    // Keeps the fixed rows within the rows: with 3 fixed rows, shrinking to 2 leaves 2 fixed.
    m_fixedRows = std::min(m_fixedRows, rows);
    Refresh();
    return TRUE;
}

BOOL CGridCtrl::SetColumnCount(int columns) {
    if (columns < 0) return FALSE;
    EndEditing();
    int old = m_columns;
    // The new count is in place before any cell is made, so a factory that asks the grid sees the
    // final number of columns.
    m_columns = columns;
    m_columnWidths.resize(static_cast<size_t>(columns), m_defaultColumnWidth);
    for (int r = 0; r < GetRowCount(); ++r) {
        auto& row = m_cells[static_cast<size_t>(r)];
        // Going from 3 columns to 5 keeps 3 cells and the loop below adds columns 3 and 4. Going
        // from 3 to 2 cuts the row to 2 cells and the loop does not run.
        row.resize(static_cast<size_t>(std::min(old, columns)));
        for (int c = old; c < columns; ++c) {
            row.emplace_back(CreateCell(r, c));
            row.back()->SetGrid(this);
        }
    }
    m_fixedColumns = std::min(m_fixedColumns, columns);
    Refresh();
    return TRUE;
}

BOOL CGridCtrl::SetFixedRowCount(int rows) {
    if (rows < 0) return FALSE;
    // Asking for more fixed rows than there are enlarges the grid, so the fixed count stays within
    // the row count.
    if (rows > GetRowCount()) SetRowCount(rows);
    m_fixedRows = rows;
    Refresh();
    return TRUE;
}

BOOL CGridCtrl::SetFixedColumnCount(int columns) {
    if (columns < 0) return FALSE;
    if (columns > m_columns) SetColumnCount(columns);
    m_fixedColumns = columns;
    Refresh();
    return TRUE;
}

int CGridCtrl::InsertRow(const char* heading, int before) {
    // A row without columns would have no cell to take the heading, so columns must be set first.
    if (m_columns < 1) return -1;
    EndEditing();
    // A negative position, or one past the end, appends the row.
    int at = before < 0 || before > GetRowCount() ? GetRowCount() : before;
    m_cells.insert(m_cells.begin() + at, std::vector<std::unique_ptr<CGridCellBase>>());
    m_rowHeights.insert(m_rowHeights.begin() + at, m_defaultRowHeight);
    m_cells[static_cast<size_t>(at)] = MakeRow(at);
    if (heading) m_cells[static_cast<size_t>(at)][0]->SetText(heading);
    // A row inserted inside the fixed block joins it: with one fixed row, inserting at 0 makes
    // two, while inserting at 1 adds an ordinary row below it.
    if (at < m_fixedRows) ++m_fixedRows;
    Refresh();
    return at;
}

BOOL CGridCtrl::DeleteRow(int row) {
    if (row < 0 || row >= GetRowCount()) return FALSE;
    EndEditing();
    m_cells.erase(m_cells.begin() + row);
    m_rowHeights.erase(m_rowHeights.begin() + row);
    if (row < m_fixedRows) --m_fixedRows;
    // The focus is dropped when its row number no longer exists: with 4 rows and the focus on row
    // 3, deleting any row leaves rows 0 to 2.
    if (m_focus.x >= GetRowCount()) m_focus = CPoint(-1, -1);
    Refresh();
    return TRUE;
}

BOOL CGridCtrl::DeleteAllItems() {
    EndEditing();
    m_cells.clear();
    m_rowHeights.clear();
    m_columnWidths.clear();
    // The columns go as well, so InsertRow returns -1 until a column count is set again.
    m_columns = m_fixedRows = m_fixedColumns = 0;
    m_focus = CPoint(-1, -1);
    Refresh();
    return TRUE;
}

CGridCellBase* CGridCtrl::GetCell(int row, int column) const {
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= m_columns) return nullptr;
    return m_cells[static_cast<size_t>(row)][static_cast<size_t>(column)].get();
}

BOOL CGridCtrl::SetItemText(int row, int column, const char* text) {
    return ChangeCell(row, column, [&](CGridCellBase* cell) { cell->SetText(text); });
}

CString CGridCtrl::GetItemText(int row, int column) const {
    CGridCellBase* cell = GetCell(row, column);
    return cell ? CString(cell->GetText()) : CString();
}

BOOL CGridCtrl::SetItemState(int row, int column, UINT state) {
    return ChangeCell(row, column, [&](CGridCellBase* cell) { cell->SetState(state); });
}

UINT CGridCtrl::GetItemState(int row, int column) const {
    CGridCellBase* cell = GetCell(row, column);
    if (!cell) return 0;
    // The fixed bit is worked out from the cell's position at each call, so it follows changes to
    // the fixed counts without being stored in the cell.
    return cell->GetState() | (IsCellFixed(row, column) ? GVIS_FIXED : 0u);
}

BOOL CGridCtrl::SetItemFormat(int row, int column, UINT format) {
    return ChangeCell(row, column, [&](CGridCellBase* cell) { cell->SetFormat(format); });
}

UINT CGridCtrl::GetItemFormat(int row, int column) const {
    CGridCellBase* cell = GetCell(row, column);
    return cell ? cell->GetFormat() : 0;
}

BOOL CGridCtrl::SetItemBkColour(int row, int column, COLORREF colour) {
    return ChangeCell(row, column, [&](CGridCellBase* cell) { cell->SetBackClr(colour); });
}

BOOL CGridCtrl::SetItemFgColour(int row, int column, COLORREF colour) {
    return ChangeCell(row, column, [&](CGridCellBase* cell) { cell->SetTextClr(colour); });
}

BOOL CGridCtrl::SetItemData(int row, int column, LPARAM data) {
    return ChangeCell(
        row, column, [&](CGridCellBase* cell) { cell->SetData(data); }, false);
}

LPARAM CGridCtrl::GetItemData(int row, int column) const {
    CGridCellBase* cell = GetCell(row, column);
    return cell ? cell->GetData() : 0;
}

// Fixed and read-only cells are never edited, nor any cell of a grid that is not editable.
BOOL CGridCtrl::IsCellEditable(int row, int column) const {
    return m_editable && IsValid(row, column) && !IsCellFixed(row, column) &&
           !(GetItemState(row, column) & GVIS_READONLY);
}

// With both numbers zero or more, only that cell changes, and a position outside the grid is
// ignored. If either is negative, the whole grid is marked or cleared; GetModified picks one cell
// or the whole grid in the same way.
void CGridCtrl::SetModified(BOOL modified, int row, int column) {
    auto mark = [modified](CGridCellBase* cell) {
        cell->SetState(modified ? cell->GetState() | GVIS_MODIFIED : cell->GetState() & ~GVIS_MODIFIED);
    };
    if (row >= 0 && column >= 0) {
        if (CGridCellBase* cell = GetCell(row, column)) mark(cell);
        return;
    }
    for (auto& cells : m_cells)
        for (auto& cell : cells) mark(cell.get());
}

BOOL CGridCtrl::GetModified(int row, int column) const {
    if (row >= 0 && column >= 0) return (GetItemState(row, column) & GVIS_MODIFIED) != 0;
    for (auto& cells : m_cells)
        for (auto& cell : cells)
            if (cell->GetState() & GVIS_MODIFIED) return TRUE;
    return FALSE;
}

BOOL CGridCtrl::SetRowHeight(int row, int height) {
    // A height of zero is allowed: GetCellFromPt then never finds a cell in that row.
    if (row < 0 || row >= GetRowCount() || height < 0) return FALSE;
    m_rowHeights[static_cast<size_t>(row)] = height;
    Refresh();
    return TRUE;
}

int CGridCtrl::GetRowHeight(int row) const {
    return row >= 0 && row < GetRowCount() ? m_rowHeights[static_cast<size_t>(row)] : -1;
}

BOOL CGridCtrl::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= m_columns || width < 0) return FALSE;
    m_columnWidths[static_cast<size_t>(column)] = width;
    Refresh();
    return TRUE;
}

int CGridCtrl::GetColumnWidth(int column) const {
    return column >= 0 && column < m_columns ? m_columnWidths[static_cast<size_t>(column)] : -1;
}

void CGridCtrl::AutoSizeRow(int row) {
    if (!GetWidget() || row < 0 || row >= GetRowCount()) return;
    QFontMetrics metrics(GetWidget()->font());
    int height = metrics.height() + 4;
    for (int c = 0; c < m_columns; ++c) {
        QString text = QString::fromUtf8(GetCell(row, c)->GetText());
        // Counts the lines of the tallest text: two line breaks with a 16-pixel font give 3 * 16 +
        // 4 = 52. An empty row still gets room for one line. The repaint is left to the callers,
        // which do it once after all rows.
        height = std::max(height, static_cast<int>(text.count('\n') + 1) * metrics.height() + 4);
    }
    m_rowHeights[static_cast<size_t>(row)] = height;
}

void CGridCtrl::AutoSizeColumn(int column) {
    if (!GetWidget() || column < 0 || column >= m_columns) return;
    QFontMetrics metrics(GetWidget()->font());
    int width = 10;
    for (int r = 0; r < GetRowCount(); ++r)
        for (const QString& line : QString::fromUtf8(GetCell(r, column)->GetText()).split('\n'))
            width = std::max(width, metrics.horizontalAdvance(line) + 8);
    m_columnWidths[static_cast<size_t>(column)] = width;
}

void CGridCtrl::AutoSizeRows() {
    for (int r = 0; r < GetRowCount(); ++r) AutoSizeRow(r);
    Refresh();
}

void CGridCtrl::AutoSizeColumns() {
    for (int c = 0; c < m_columns; ++c) AutoSizeColumn(c);
    Refresh();
}

void CGridCtrl::AutoSize() {
    for (int c = 0; c < m_columns; ++c) AutoSizeColumn(c);
    for (int r = 0; r < GetRowCount(); ++r) AutoSizeRow(r);
    Refresh();
}

void CGridCtrl::ExpandColumnsToFit() {
    // Without this test a grid made up only of fixed columns would divide by zero below.
    if (!GetWidget() || m_columns <= m_fixedColumns) return;
    int total = 0;
    for (int w : m_columnWidths) total += w;
    // Fixed columns count towards the total but do not grow. Columns are never narrowed: when they
    // already fill the view, nothing changes.
    int spare = GetWidget()->width() - total;
    if (spare <= 0) return;
    // The remainder goes one pixel at a time to the first free columns, so the view is filled
    // exactly: 11 spare pixels over 3 columns add 4, 4 and 3.
    int free = m_columns - m_fixedColumns;
    for (int c = m_fixedColumns; c < m_columns; ++c)
        m_columnWidths[static_cast<size_t>(c)] += spare / free + (c - m_fixedColumns < spare % free ? 1 : 0);
    Refresh();
}

// Positions are summed from the top left corner with no scroll offset, so they serve as widget
// coordinates for painting, hit tests and placing the editor. The right and bottom edges are
// exclusive and equal the start of the next cell.
BOOL CGridCtrl::GetCellRect(int row, int column, LPRECT rect) const {
    if (!IsValid(row, column) || !rect) return FALSE;
    int x = 0, y = 0;
    for (int c = 0; c < column; ++c) x += m_columnWidths[static_cast<size_t>(c)];
    for (int r = 0; r < row; ++r) y += m_rowHeights[static_cast<size_t>(r)];
    *rect = {x, y, x + m_columnWidths[static_cast<size_t>(column)], y + m_rowHeights[static_cast<size_t>(row)]};
    return TRUE;
}

CPoint CGridCtrl::GetCellFromPt(CPoint point) const {
    for (int r = 0; r < GetRowCount(); ++r)
        for (int c = 0; c < m_columns; ++c) {
            RECT rc;
            GetCellRect(r, c, &rc);
            // The right and bottom edges belong to the next cell, so a point on a border matches
            // one cell only.
            if (point.x >= rc.left && point.x < rc.right && point.y >= rc.top && point.y < rc.bottom)
                return CPoint(r, c);
        }
    return CPoint(-1, -1);
}

void CGridCtrl::SetFocusCell(int row, int column) {
    // An invalid position clears the focus instead of being refused.
    m_focus = IsValid(row, column) ? CPoint(row, column) : CPoint(-1, -1);
    Refresh();
}

BOOL CGridCtrl::EditCell(int row, int column, UINT firstChar) {
    if (!IsCellEditable(row, column) || !GetWidget()) return FALSE;
    // An edit already open is finished first, since m_editor holds one editor at a time. When the
    // test above fails, that edit is left open.
    EndEditing();
    RECT rc;
    GetCellRect(row, column, &rc);
    DWORD format = GetItemFormat(row, column);
    DWORD style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ((format & DT_CENTER) ? ES_CENTER : 0u) |
                  ((format & DT_RIGHT) ? ES_RIGHT : 0u);
    // The flag stays set until the grid's EndEdit clears it.
    GetCell(row, column)->SetEditing(TRUE);
    CreateInPlaceEditor(rc, style, 1000, row, column, GetCell(row, column)->GetText(), firstChar);
    return TRUE;
}

void CGridCtrl::CreateInPlaceEditor(const RECT& rect, DWORD style, UINT id, int row, int column, const char* text,
                                    UINT firstChar) {
    // The pointer is not kept here, because the editor's constructor stores itself in the grid's
    // m_editor.
    new CInPlaceEdit(this, rect, style, id, row, column, text, firstChar);
}

void CGridCtrl::EndEditing() {
    // Ending goes through the editor, so the text comes back by the same notification as when the
    // user presses Return. With no editor open both casts give null and nothing happens.
    if (auto* edit = dynamic_cast<CInPlaceEdit*>(m_editor)) edit->EndEdit();
    else if (auto* list = dynamic_cast<CInPlaceList*>(m_editor)) list->EndEdit();
}

void CGridCtrl::Refresh() {
    if (GetWidget()) GetWidget()->update();
}

// The editors end by telling the grid; the grid keeps the text and tells its parent.
BOOL CGridCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // The sender is compared with the open editor before the cast, because only then is lParam
    // known to point at a GV_DISPINFO. The grid uses the same code towards its parent with a
    // different structure, NM_GRIDVIEW.
    if (header && header->code == GVN_ENDLABELEDIT && m_editor && header->hwndFrom == m_editor->GetSafeHwnd()) {
        EndEdit(*reinterpret_cast<GV_DISPINFO*>(lParam));
        *result = 0;
        return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, result);
}

void CGridCtrl::EndEdit(const GV_DISPINFO& info) {
    // The keyboard comes back to the grid from an editor that had it.
    if (m_editor && m_editor->GetWidget() && m_editor->GetWidget()->isAncestorOf(QApplication::focusWidget()) &&
        GetWidget())
        GetWidget()->setFocus(Qt::OtherFocusReason);
    // Cleared before the parent is told, so a handler there that calls back into the grid finds no
    // open edit and EndEditing does nothing.
    m_editor = nullptr;
    CGridCellBase* cell = GetCell(info.row, info.col);
    if (!cell) return;
    cell->SetEditing(FALSE);
    // This is a copy, because GetText points into the cell's own string, which SetText replaces.
    CString before = cell->GetText();
    // Unchanged text is neither marked nor reported. This is how Escape cancels: it puts the
    // initial text back, and the comparison finds no difference.
    if (before != info.text) {
        // The new text is stored before the parent is asked, so its handler can read it from the
        // grid; a negative answer puts the old text back.
        cell->SetText(info.text);
        SetModified(TRUE, info.row, info.col);
        NM_GRIDVIEW change{
            {GetSafeHwnd(), static_cast<UINT_PTR>(GetDlgCtrlID()), GVN_ENDLABELEDIT}, info.row, info.col};
        if (tess_mfc::NotifyOwner(this, change.hdr) < 0) {  // the parent refused the text
            cell->SetText(before);
            SetModified(FALSE, info.row, info.col);
        }
    }
    Refresh();
}

// The editors' keys: Return, Tab and Escape end the edit, Escape with the text as it was.
class InPlaceKeys : public QObject {
  public:
    template <class Editor>
    static bool Handle(Editor* editor, QEvent* e) {
        // Leaving the editor ends the edit; its own drop-down list does not.
        if (e->type() == QEvent::FocusOut) {
            // Opening a combo box's list also takes the focus from the editor, so a popup as the
            // reason, or one still open, does not end the edit.
            if (static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason && !QApplication::activePopupWidget())
                editor->EndEdit();
            // The widget still needs the event for its own focus handling, so it is passed on.
            return false;
        }
        if (e->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(e);
        switch (key->key()) {
        case Qt::Key_Escape:
            // The text must be restored before EndEdit, since the closing notification carries
            // whatever the editor then holds.
            editor->SetWindowText(editor->m_initial);
            editor->m_lastKey = VK_ESCAPE;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter: editor->m_lastKey = VK_RETURN; break;
        case Qt::Key_Tab: editor->m_lastKey = VK_TAB; break;
        default: return false;
        }
        editor->EndEdit();
        // The key is consumed, so Tab does not also move the focus and Return does not reach a
        // dialog's default button.
        return true;
    }
};

namespace {

template <class Editor>
class KeyFilter : public QObject {
  public:
    // The filter is a child of the editor's widget and is deleted with it.
    KeyFilter(Editor* editor, QObject* parent) : QObject(parent), m_editor(editor) {}
    bool eventFilter(QObject*, QEvent* e) override { return InPlaceKeys::Handle(m_editor, e); }

  private:
    Editor* m_editor;
};

// The first character of an edit: Return keeps the text with the caret at the end; a click
// selects it all, so that what the user types next takes its place; a printable character
// replaces it.
void StartText(QLineEdit* line, const CString& text, UINT firstChar) {
    // Zero, meaning no starting key, is treated like Return.
    if (firstChar == VK_RETURN || firstChar == 0) {
        line->setText(QString::fromUtf8(text.GetString()));
        // False moves the caret without extending a selection.
        line->end(false);
    } else if (firstChar == VK_LBUTTON || firstChar == VK_TAB || firstChar == ' ') {
        line->setText(QString::fromUtf8(text.GetString()));
        line->selectAll();
    } else {
        line->setText(QString(QChar(static_cast<char16_t>(firstChar))));
    }
}

void SendEnd(CWnd* grid, HWND editor, UINT id, int row, int column, const CString& text, UINT lastKey) {
    // The structure lives on the stack; that works because SendMessage returns only after the grid
    // has handled it.
    GV_DISPINFO info{{editor, id, GVN_ENDLABELEDIT}, row, column, text, lastKey};
    if (grid) grid->SendMessage(WM_NOTIFY, id, reinterpret_cast<LPARAM>(&info));
}

// The editor's window could not be made: the grid hears the end of the edit at once.
bool Created(bool made, CWnd* grid, UINT id, int row, int column, const CString& text) {
    if (!made) SendEnd(grid, nullptr, id, row, column, text, 0);
    return made;
}

}  // namespace

namespace tess_mfc {

void EndInPlaceEdit(CWnd* editor, QObject* keys, int row, int column, UINT lastKey) {
    if (QWidget* widget = editor->GetWidget()) {  // the object goes with its window: no more keys
        // Filters come off before the grid hears of the end, because the grid then takes the focus
        // back and the resulting FocusOut would end the same edit a second time. The children are
        // included since a combo box's line edit carries the filter too.
        widget->removeEventFilter(keys);
        for (QObject* child : widget->children()) child->removeEventFilter(keys);
    }
    SendEnd(editor->GetParent(), editor->GetSafeHwnd(), static_cast<UINT>(editor->GetDlgCtrlID()), row, column,
            editor->GetWindowText(), lastKey);
}

}  // namespace tess_mfc

CInPlaceEdit::CInPlaceEdit(CWnd* grid, const RECT& rect, DWORD style, UINT id, int row, int column, const char* text,
                           UINT firstChar)
    : CInPlaceEditor(row, column, text) {
    if (!Created(Create(style | WS_BORDER, rect, grid, id), grid, id, row, column, m_initial)) {
        delete this;
        return;
    }
    // The grid must know its editor before the focus moves to it, as OnNotify accepts an end only
    // from m_editor.
    if (auto* owner = dynamic_cast<CGridCtrl*>(grid)) owner->m_editor = this;
    auto* line = qobject_cast<QLineEdit*>(GetWidget());
    StartText(line, m_initial, firstChar);
    m_keys = new KeyFilter<CInPlaceEdit>(this, line);
    line->installEventFilter(m_keys);
    line->setFocus();
}

CInPlaceList::CInPlaceList(CWnd* grid, const RECT& rect, DWORD style, DWORD comboStyle, UINT id, int row, int column,
                           const std::vector<CString>& choices, const char* text, UINT firstChar)
    : CInPlaceEditor(row, column, text) {
    // Edit and combo box styles share their low bits: ES_CENTER is 1, and combined with a
    // drop-down style of 2 it would give 3, a list that cannot be typed in. So the edit bits are
    // removed before the two combo type bits are added.
    const DWORD listStyle = (style & ~(ES_CENTER | ES_RIGHT | ES_AUTOHSCROLL)) | (comboStyle & 3u);
    if (!Created(Create(listStyle, rect, grid, id), grid, id, row, column, m_initial)) {
        delete this;
        return;
    }
    if (auto* owner = dynamic_cast<CGridCtrl*>(grid)) owner->m_editor = this;
    for (const CString& choice : choices) AddString(choice);
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    // The search starts at the beginning of the list. Text that is not among the choices leaves
    // the selection alone, and an editable combo box still shows it through StartText.
    int at = FindStringExact(-1, m_initial);
    if (at != CB_ERR) SetCurSel(at);
    if (QLineEdit* line = combo->lineEdit()) StartText(line, m_initial, firstChar);
    m_keys = new KeyFilter<CInPlaceList>(this, combo);
    combo->installEventFilter(m_keys);
    // In an editable combo box the keys go to the inner line edit, so a filter on the combo box
    // alone would miss Return and Escape. A plain drop-down list has no line edit.
    if (combo->lineEdit()) combo->lineEdit()->installEventFilter(m_keys);
    combo->setFocus();
}
