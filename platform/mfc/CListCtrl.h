// The list view in report mode: rows of items under column headings, each item with a word of
// data; the rows are selected whole.
#pragma once

#include "platform/mfc/CWnd.h"

#define LVNI_ALL 0x0000u
#define LVNI_SELECTED 0x0002u
#define LVCFMT_LEFT 0
#define LVCFMT_RIGHT 1
#define LVCFMT_CENTER 2
#define LVIS_SELECTED 0x0002u
#define LVIS_DROPHILITED 0x0008u
#define LVIR_BOUNDS 0
#define LVIR_LABEL 2
#define LVS_EX_GRIDLINES 0x00000001u
#define LVS_EX_FULLROWSELECT 0x00000020u
#define LVCF_WIDTH 0x0002u
#define LVCF_TEXT 0x0004u

// A list column's heading and width; mask says which members count.
struct LVCOLUMN {
    UINT mask = 0;
    int fmt = LVCFMT_LEFT;
    int cx = 0;
    char* pszText = nullptr;
    int cchTextMax = 0;
    int iSubItem = 0;
};

class CListCtrl : public CWnd {
  public:
    int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT, int width = -1);
    int SetColumnWidth(int column, int width);
    BOOL GetColumn(int column, LVCOLUMN* col) const;
    BOOL SetColumn(int column, const LVCOLUMN* col);
    int InsertItem(int index, const char* text);
    BOOL SetItemText(int index, int subItem, const char* text);
    CString GetItemText(int index, int subItem) const;
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    // flags LVNI_SELECTED: the next selected item after start (-1: from the first), or -1.
    int GetNextItem(int start, UINT flags) const;
    // mask LVIS_SELECTED and LVIS_DROPHILITED (a drop target's mark, drawn as a selected row);
    // index -1: every item.
    BOOL SetItemState(int index, UINT state, UINT mask);
    UINT GetItemState(int index, UINT mask) const;
    UINT GetSelectedCount() const;
    // The row at a point of the control's client area; -1 off the rows.
    int HitTest(CPoint point) const;
    // LVS_EX_GRIDLINES draws lines between the rows and the columns; rows are selected whole
    // whatever LVS_EX_FULLROWSELECT says. Answers the styles before.
    DWORD SetExtendedStyle(DWORD styles);
    DWORD GetExtendedStyle() const;
    // The item's row (LVIR_BOUNDS) or its first column (LVIR_LABEL) in client coordinates.
    BOOL GetItemRect(int index, LPRECT rect, UINT code) const;
    // The first row shown, and how many rows the rows' area shows whole.
    int GetTopIndex() const;
    int GetCountPerPage() const;
    // Scrolls size.cx pixels across and size.cy pixels down, rounded to whole rows as a report
    // view scrolls.
    BOOL Scroll(CSize size);
};
