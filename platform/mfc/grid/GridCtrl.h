// The grid kit: a table of cells with fixed header rows and columns, read-only cells, colours,
// and in-place editing. The cells are a model of their own (CGridCellBase) that the grid's
// widget only draws. A click focuses a cell; an edit begins on a click on the focused cell, a
// double-click or a key in an editable cell, through the
// CreateInPlaceEditor factory (a plain edit here; derived grids choose list editors); when it
// ends the grid stores the text, marks the cell modified and tells its parent GVN_ENDLABELEDIT
// with the row and column (a negative answer takes the change back).
#pragma once

#include <memory>

class QObject;
#include <vector>

#include "platform/mfc/CComboBox.h"
#include "platform/mfc/CDC.h"  // the cells' DT_ formats and RGB colours
#include "platform/mfc/CEdit.h"
#include "platform/mfc/GeometryTypes.h"
#include "platform/mfc/VirtualKeys.h"  // the first character of an edit
#include "platform/mfc/WindowStyles.h"
#include "platform/mfc/grid/GridCell.h"

#define GVN_BEGINLABELEDIT (0u - 100u - 5u)
#define GVN_ENDLABELEDIT (0u - 100u - 6u)
#define GVN_SELCHANGED (0u - 100u - 2u)

struct tagNM_GRIDVIEW {
    NMHDR hdr;
    int iRow;
    int iColumn;
};
typedef tagNM_GRIDVIEW NM_GRIDVIEW;

// What an in-place editor hands back to its grid as it ends.
struct GV_DISPINFO {
    NMHDR hdr;
    int row;
    int col;
    CString text;
    UINT lastKey;
};

class CGridCtrl : public CWnd {
  public:
    CGridCtrl();
    ~CGridCtrl() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id, DWORD style = WS_CHILD | WS_BORDER | WS_TABSTOP | WS_VISIBLE);

    // Shape. Growing adds cells made by CreateCell; shrinking deletes them.
    BOOL SetRowCount(int rows);
    BOOL SetColumnCount(int columns);
    int GetRowCount() const { return static_cast<int>(m_cells.size()); }
    int GetColumnCount() const { return m_columns; }
    BOOL SetFixedRowCount(int rows);
    BOOL SetFixedColumnCount(int columns);
    int GetFixedRowCount() const { return m_fixedRows; }
    int GetFixedColumnCount() const { return m_fixedColumns; }
    // Inserts a row before before (-1: at the end) with heading as the first column's text; its
    // index, or -1.
    int InsertRow(const char* heading, int before = -1);
    BOOL DeleteRow(int row);
    BOOL DeleteAllItems();

    // Cells.
    CGridCellBase* GetCell(int row, int column) const;
    BOOL IsValid(int row, int column) const { return GetCell(row, column) != nullptr; }
    BOOL SetItemText(int row, int column, const char* text);
    CString GetItemText(int row, int column) const;
    BOOL SetItemState(int row, int column, UINT state);
    UINT GetItemState(int row, int column) const;
    BOOL SetItemFormat(int row, int column, UINT format);
    UINT GetItemFormat(int row, int column) const;
    BOOL SetItemBkColour(int row, int column, COLORREF colour = CLR_DEFAULT);
    BOOL SetItemFgColour(int row, int column, COLORREF colour = CLR_DEFAULT);
    BOOL SetItemData(int row, int column, LPARAM data);
    LPARAM GetItemData(int row, int column) const;
    BOOL IsCellEditable(int row, int column) const;
    BOOL IsCellFixed(int row, int column) const { return row < m_fixedRows || column < m_fixedColumns; }
    void SetModified(BOOL modified = TRUE, int row = -1, int column = -1);
    BOOL GetModified(int row = -1, int column = -1) const;

    // Look.
    void SetBkColor(COLORREF colour) {
        m_background = colour;
        Refresh();
    }
    COLORREF GetBkColor() const { return m_background; }
    void SetFixedBkColor(COLORREF colour) {
        m_fixedBackground = colour;
        Refresh();
    }
    COLORREF GetFixedBkColor() const { return m_fixedBackground; }
    void SetTextBkColor(COLORREF colour) {
        m_textBackground = colour;
        Refresh();
    }
    COLORREF GetTextBkColor() const { return m_textBackground; }
    void SetTextColor(COLORREF colour) {
        m_textColour = colour;
        Refresh();
    }
    void SetGridLineColor(COLORREF colour) {
        m_lineColour = colour;
        Refresh();
    }
    void SetListMode(BOOL on = TRUE) { m_listMode = on; }
    BOOL GetListMode() const { return m_listMode; }
    void SetEditable(BOOL on = TRUE) { m_editable = on; }
    BOOL IsEditable() const { return m_editable; }
    void EnableSelection(BOOL on = TRUE) { m_selection = on; }
    void SetRowResize(BOOL on = TRUE) { m_rowResize = on; }
    void SetColumnResize(BOOL on = TRUE) { m_columnResize = on; }
    void EnableTitleTips(BOOL on = TRUE) { m_titleTips = on; }
    BOOL GetTitleTips() const { return m_titleTips; }

    // Sizes, in pixels.
    BOOL SetRowHeight(int row, int height);
    int GetRowHeight(int row) const;
    BOOL SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    // Rows and columns as tall and wide as their cells' texts.
    void AutoSize();
    void AutoSizeRows();
    void AutoSizeColumns();
    void AutoSizeRow(int row);
    void AutoSizeColumn(int column);
    // Widens the non-fixed columns, evenly, so that the columns fill the window's width.
    void ExpandColumnsToFit();
    BOOL GetCellRect(int row, int column, LPRECT rect) const;
    // The cell under a point of the window, or (-1, -1).
    CPoint GetCellFromPt(CPoint point) const;

    // Focus and editing.
    void SetFocusCell(int row, int column);
    CPoint GetFocusCell() const { return m_focus; }
    // Begins an edit of an editable cell (firstChar: the key that began it, VK_LBUTTON for a click).
    BOOL EditCell(int row, int column, UINT firstChar);
    // The in-place editor that ends the edit, when there is one.
    CWnd* GetEditor() const { return m_editor; }
    void EndEditing();

    void Refresh();
    void RedrawCell(int row, int column) {
        Refresh();
        (void)row;
        (void)column;
    }

    // The factories derived grids replace: the cell of a new place, and the editor of an edit
    // (style holds ES_CENTER or ES_RIGHT for a centred or right-aligned cell).
    virtual CGridCellBase* CreateCell(int row, int column);
    virtual void CreateInPlaceEditor(const RECT& rect, DWORD style, UINT id, int row, int column, const char* text,
                                     UINT firstChar);

    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  private:
    friend class CInPlaceEdit;
    friend class CInPlaceList;
    void EndEdit(const GV_DISPINFO& info);
    // A change to one cell; false when there is no such cell.
    template <class Change>
    BOOL ChangeCell(int row, int column, Change change, bool redraw = true) {
        CGridCellBase* cell = GetCell(row, column);
        if (!cell) return FALSE;
        change(cell);
        if (redraw) Refresh();
        return TRUE;
    }
    std::vector<std::unique_ptr<CGridCellBase>> MakeRow(int row);

    std::vector<std::vector<std::unique_ptr<CGridCellBase>>> m_cells;
    std::vector<int> m_rowHeights, m_columnWidths;
    int m_columns = 0, m_fixedRows = 0, m_fixedColumns = 0;
    COLORREF m_background, m_fixedBackground, m_textBackground, m_textColour, m_lineColour;
    BOOL m_listMode = FALSE, m_editable = TRUE, m_selection = TRUE, m_rowResize = TRUE, m_columnResize = TRUE,
         m_titleTips = TRUE;
    CPoint m_focus{-1, -1};
    CWnd* m_editor = nullptr;
    int m_defaultRowHeight = 20, m_defaultColumnWidth = 60;
};

class InPlaceKeys;
namespace tess_mfc {
// Tells the grid the edit's text and last key; the editor hears no more keys.
void EndInPlaceEdit(CWnd* editor, QObject* keys, int row, int column, UINT lastKey);
}  // namespace tess_mfc

// What both in-place editors keep: the cell, its text as it was and the key that ended the
// edit. Return, Tab, Escape (which restores the text) and leaving the editor end it; it
// deletes itself once its window is gone.
template <class Control>
class CInPlaceEditor : public Control {
  public:
    void EndEdit() {
        if (m_ended) return;
        m_ended = true;
        tess_mfc::EndInPlaceEdit(this, m_keys, m_row, m_column, m_lastKey);
        this->DestroyWindow();
    }

  protected:
    CInPlaceEditor(int row, int column, const char* text) : m_row(row), m_column(column), m_initial(text ? text : "") {}
    void PostNcDestroy() override { delete this; }

    friend class InPlaceKeys;
    int m_row, m_column;
    CString m_initial;
    UINT m_lastKey = 0;
    bool m_ended = false;
    QObject* m_keys = nullptr;
};

// The kit's plain in-place editor: an edit over the cell. Return leaves the caret at the end;
// a click selects the text, so that typing replaces it, as another character does at once.
class CInPlaceEdit : public CInPlaceEditor<CEdit> {
  public:
    CInPlaceEdit(CWnd* grid, const RECT& rect, DWORD style, UINT id, int row, int column, const char* text,
                 UINT firstChar);
};

// The kit's list editor: a combo box over the cell (comboStyle's CBS_ bits choose simple,
// drop-down or drop-down list; they are apart from the edit style, whose alignment bits share
// their values) with the choices, the text selected or typed.
class CInPlaceList : public CInPlaceEditor<CComboBox> {
  public:
    CInPlaceList(CWnd* grid, const RECT& rect, DWORD style, DWORD comboStyle, UINT id, int row, int column,
                 const std::vector<CString>& choices, const char* text, UINT firstChar);
};
