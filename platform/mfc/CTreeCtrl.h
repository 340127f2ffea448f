// The tree view: items under items, each with a word of data; an item's handle is the item.
#pragma once

#include <cstdint>

#include "platform/mfc/CWnd.h"

#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>(-0x10000)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>(-0xFFFE)))
#define TVE_EXPAND 0x0002u
#define TVE_COLLAPSE 0x0001u
#define TVIS_EXPANDED 0x0020u

typedef struct _TREEITEM* HTREEITEM;

class CTreeCtrl : public CWnd {
  public:
    HTREEITEM InsertItem(const char* text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    BOOL DeleteAllItems();
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    HTREEITEM GetSelectedItem() const;
    BOOL SelectItem(HTREEITEM item);
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    BOOL Expand(HTREEITEM item, UINT code);
    // TVIS_EXPANDED of the item (no other state bit is kept).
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
