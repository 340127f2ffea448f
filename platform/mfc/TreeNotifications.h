// What a tree control tells its parent when its selection moves: TVN_SELCHANGING and then
// TVN_SELCHANGED, each with the item left and the item now selected.
#pragma once

#include "platform/mfc/CTreeCtrl.h"

#ifndef TVN_SELCHANGING
#define TVN_SELCHANGING (0u - 401u)
#endif

#define TVC_UNKNOWN 0x0000u
#define TVC_BYMOUSE 0x0001u
#define TVC_BYKEYBOARD 0x0002u

// An item as the notifications name it; the layer fills hItem.
struct TVITEMA {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    char* pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
};
typedef TVITEMA TVITEM;

// Either item may be null (no selection before, or none after).
struct NMTREEVIEWA {
    NMHDR hdr;
    UINT action;
    TVITEMA itemOld;
    TVITEMA itemNew;
    POINT ptDrag;
};
typedef NMTREEVIEWA NMTREEVIEW;
typedef NMTREEVIEWA* LPNMTREEVIEW;
