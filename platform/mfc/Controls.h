// The common controls: thin windows over Qt widgets. They keep no state of their own (the
// widget holds it), so a member control that takes over a dialog's item sees what it shows.
// Each reports its events to its parent as the notifications the dialog code handles.
#pragma once

#include <memory>

#include "platform/mfc/CIPAddressCtrl.h"
#include "platform/mfc/CSpinButtonCtrl.h"
#include "platform/mfc/CTabCtrl.h"
#include "platform/mfc/CWnd.h"
#include "platform/mfc/WindowStyles.h"

class QImage;
class QTreeWidgetItem;

#define CB_ERR (-1)
#define LB_ERR (-1)
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define BST_INDETERMINATE 2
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
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>(-0x10000)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>(-0xFFFE)))
#define TVE_EXPAND 0x0002u
#define TVE_COLLAPSE 0x0001u
#define TVIS_EXPANDED 0x0020u

typedef struct _TREEITEM* HTREEITEM;

// A list column's heading and width; mask says which members count.
struct LVCOLUMN {
    UINT mask = 0;
    int fmt = LVCFMT_LEFT;
    int cx = 0;
    char* pszText = nullptr;
    int cchTextMax = 0;
    int iSubItem = 0;
};

// Makes the window of a template control; the dialog owns it. Null for a window class the layer
// does not know (kControlClasses names those it knows).
std::unique_ptr<CWnd> CreateControl(const char* windowClass, const char* text, std::uint32_t style, CWnd* parent,
                                    UINT id);

// Makes the window of a control object the program made itself (MFC's Create of a control), at
// rect in the parent's client coordinates.
BOOL CreateControlWindow(CWnd& control, const char* windowClass, const char* text, std::uint32_t style,
                         const RECT& rect, CWnd* parent, UINT id);

// Takes over a dialog item's widget: a member control of a dialog class becomes the item.
BOOL SubclassDlgItem(CWnd& control, UINT id, CWnd* parent);

class CButton : public CWnd {
  public:
    BOOL Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CreateControlWindow(*this, "Button", caption, style, rect, parent, id);
    }
    int GetCheck() const;
    void SetCheck(int check);
    UINT GetButtonStyle() const;
    // A BS_OWNERDRAW button's face: the owner's WM_DRAWITEM comes here unless the owner draws it.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  protected:
    void SetWidgetText(const char* text) override;
    CString GetWidgetText() const override;
};

class CEdit : public CWnd {
  public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CreateControlWindow(*this, "Edit", "", style, rect, parent, id);
    }
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    // The selection (the caret at both ends when nothing is selected).
    void GetSel(int& start, int& end) const;
    DWORD GetSel() const;
    void SetReadOnly(BOOL readOnly = TRUE);
    void LimitText(int chars);
    void ReplaceSel(const char* text);

  protected:
    void SetWidgetText(const char* text) override;
    CString GetWidgetText() const override;
};

class CStatic : public CWnd {
  public:
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF) {
        return CreateControlWindow(*this, "Static", text, style, rect, parent, id);
    }
    // Static pictures (SS_BITMAP, SS_ICON): shows image; null clears it.
    void SetImage(const QImage* image);
    // An SS_OWNERDRAW static's face.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  protected:
    void SetWidgetText(const char* text) override;
    CString GetWidgetText() const override;
};

class CComboBox : public CWnd {
  public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CreateControlWindow(*this, "ComboBox", "", style, rect, parent, id);
    }
    int AddString(const char* text);
    int InsertString(int index, const char* text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    int FindStringExact(int startAfter, const char* text) const;
    int SelectString(int startAfter, const char* text);

  protected:
    void SetWidgetText(const char* text) override;
    CString GetWidgetText() const override;
};

class CListBox : public CWnd {
  public:
    int AddString(const char* text);
    int InsertString(int index, const char* text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetText(int index, CString& text) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    int GetSel(int index) const;
    int SetSel(int index, BOOL select = TRUE);
    int GetSelCount() const;
};

class CListCtrl : public CWnd {
  public:
    int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT, int width = -1);
    int SetColumnWidth(int column, int width);
    int GetColumnCount() const;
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
    BOOL EnsureVisible(int index, BOOL partialOk);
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

class CTreeCtrl : public CWnd {
  public:
    HTREEITEM InsertItem(const char* text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, const char* text);
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    HTREEITEM GetSelectedItem() const;
    BOOL SelectItem(HTREEITEM item);
    HTREEITEM GetRootItem() const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    BOOL Expand(HTREEITEM item, UINT code);
    UINT GetCount() const;
    // TreeViews.cpp: TVIS_EXPANDED of the item (no other state bit is kept).
    UINT GetItemState(HTREEITEM item, UINT mask) const;
    // The view's background colour; answers the previous one ((COLORREF)-1: the system's).
    COLORREF SetBkColor(COLORREF colour);
    // The rows shown: the first one in the view, and the one below item (null after the last).
    HTREEITEM GetFirstVisibleItem() const;
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const;
    // The item's row, or with textOnly the part its label takes, in the view's client
    // coordinates; FALSE when the item is not shown.
    BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const;
};

class CScrollBar : public CWnd {
  public:
    void SetScrollRange(int minimum, int maximum, BOOL redraw = TRUE);
    void GetScrollRange(int* minimum, int* maximum) const;
    int SetScrollPos(int pos, BOOL redraw = TRUE);
    int GetScrollPos() const;
};

class CSliderCtrl : public CWnd {
  public:
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetPos(int pos);
    int GetPos() const;
    void SetTicFreq(int frequency);
    void SetPageSize(int size);
};

class CProgressCtrl : public CWnd {
  public:
    void SetRange32(int lower, int upper);
    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    int SetPos(int pos);
    int GetPos() const;
    int SetStep(int step);
    int StepIt();
    int OffsetPos(int delta);

  private:
    int m_step = 10;
};
