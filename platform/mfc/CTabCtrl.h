// The tab control: a row of tabs over a display area, as a property sheet and the processing
// monitor use it. It draws its tabs itself, or with TCS_OWNERDRAWFIXED asks its owner for each
// tab (WM_DRAWITEM, reflected to DrawItem); a class with a paint handler of its own paints the
// whole control. Selecting from the program sends no notification; a click sends TCN_SELCHANGING
// (a non-zero answer keeps the tab) and TCN_SELCHANGE.
#pragma once

#include "platform/mfc/CWnd.h"

#define TCIF_TEXT 0x0001u
#define TCIF_IMAGE 0x0002u
#define TCIF_PARAM 0x0008u
#define TCIS_BUTTONPRESSED 0x0001u

#define TCM_FIRST 0x1300u
#define TCM_GETIMAGELIST (TCM_FIRST + 2)
#define TCM_SETIMAGELIST (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_SETITEMSIZE (TCM_FIRST + 41)
#define TCM_SETMINTABWIDTH (TCM_FIRST + 49)

struct tagTCITEMA {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
typedef tagTCITEMA TCITEM;
typedef TCITEM* LPTCITEM;

class CImageList;

class CTabCtrl : public CWnd {
  public:
    // The images the tabs' iImage index (TCIF_IMAGE); the list stays the caller's. Answers the
    // list it replaced.
    CImageList* SetImageList(CImageList* images);
    CImageList* GetImageList() const;
    int InsertItem(int index, const char* text);
    int InsertItem(UINT mask, int index, const char* text, int image, LPARAM data);
    BOOL GetItem(int index, TCITEM* item) const;
    BOOL SetItem(int index, const TCITEM* item);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    CString GetItemText(int index) const;
    // In client coordinates.
    BOOL GetItemRect(int index, LPRECT rect) const;
    // larger FALSE: the display area of a window rectangle; TRUE: the window for a display area.
    void AdjustRect(BOOL larger, LPRECT rect) const;
    // Fixed-width tabs (TCS_FIXEDWIDTH, owner-drawn tabs) take this size (0: their text's);
    // returns the old one as MAKELONG(width, height), as TCM_SETITEMSIZE does.
    DWORD SetItemSize(int width, int height);
    int SetMinTabWidth(int width);
    int HitTest(int x, int y) const;

    // An owner-drawn tab (TCS_OWNERDRAWFIXED): the owner's WM_DRAWITEM comes here.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The standard erasing and painting, for a class with handlers of its own that calls
    // Default(): the strip's background, and the tabs and frame as the control draws them.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
