/*
 * Draws bevelled edges and button frames with GDI in the system colours. DrawEdge builds an edge
 * from up to two one-pixel rings, and each ring shrinks the working rectangle so that the next
 * ring and the fill land inside it. DrawFrameControl uses DrawEdge for push buttons and check
 * boxes and draws radio buttons with ellipses. In these rectangles right and bottom lie just
 * outside the area.
 */
#include "platform/mfc/FrameControls.h"

#include <algorithm>

namespace {

void Fill(HDC hdc, int l, int t, int r, int b, COLORREF colour) {
    // An empty or inverted rectangle draws nothing; rings can leave one behind when they use up a
    // very small area.
    if (r <= l || b <= t) return;
    HBRUSH brush = CreateSolidBrush(colour);
    RECT rect{l, t, r, b};
    FillRect(hdc, &rect, brush);
    DeleteObject(brush);
}

// One ring of an edge: top and left in one colour, bottom and right in the other.
void Ring(HDC hdc, RECT& r, UINT flags, COLORREF topLeft, COLORREF bottomRight) {
    // Bottom and right are drawn last and so own the corners they share with left and top. The
    // rectangle shrinks only after the strips are drawn, and only on the sides named: 0,0,10,10
    // with BF_RECT becomes 1,1,9,9.
    if (flags & BF_TOP) Fill(hdc, r.left, r.top, r.right, r.top + 1, topLeft);
    if (flags & BF_LEFT) Fill(hdc, r.left, r.top, r.left + 1, r.bottom, topLeft);
    if (flags & BF_BOTTOM) Fill(hdc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
    if (flags & BF_RIGHT) Fill(hdc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_BOTTOM) --r.bottom;
    if (flags & BF_RIGHT) --r.right;
}

}  // namespace

BOOL WINAPI DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
    if (!rect) return FALSE;
    RECT r = *rect;
    // BF_MONO counts as flat too, so both skip the two-tone rings; mono then only picks other
    // colours.
    bool mono = flags & BF_MONO, flat = flags & (BF_FLAT | BF_MONO);
    COLORREF light = GetSysColor(COLOR_3DLIGHT), hilight = GetSysColor(COLOR_3DHIGHLIGHT);
    COLORREF shadow = GetSysColor(COLOR_3DSHADOW), dark = GetSysColor(COLOR_3DDKSHADOW);
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
        if (flat) {
            COLORREF c = mono ? GetSysColor(COLOR_WINDOWFRAME) : shadow;
            Ring(hdc, r, flags, c, c);
        } else if (edge & BDR_RAISEDOUTER) {
            Ring(hdc, r, flags, light, dark);
        } else {
            Ring(hdc, r, flags, shadow, hilight);
        }
    }
    if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
        if (flat) {
            COLORREF c = mono ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE);
            Ring(hdc, r, flags, c, c);
        } else if (edge & BDR_RAISEDINNER) {
            Ring(hdc, r, flags, hilight, shadow);
        } else {
            Ring(hdc, r, flags, dark, light);
        }
    }
    if (flags & BF_MIDDLE)
        Fill(hdc, r.left, r.top, r.right, r.bottom, GetSysColor(mono ? COLOR_WINDOW : COLOR_BTNFACE));
    if (flags & BF_ADJUST) *rect = r;
    return TRUE;
}

BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT rect, UINT type, UINT state) {
    if (!rect || type != DFC_BUTTON) return FALSE;
    if (state & DFCS_BUTTONPUSH) {
        UINT edge = (state & (DFCS_PUSHED | DFCS_CHECKED)) ? EDGE_SUNKEN : EDGE_RAISED;
        UINT flags = BF_RECT | ((state & DFCS_TRANSPARENT) ? 0 : BF_MIDDLE) | ((state & DFCS_FLAT) ? BF_FLAT : 0);
        RECT r = *rect;
        // The inside always lands in the copy r; the caller's rectangle changes only under
        // DFCS_ADJUSTRECT.
        DrawEdge(hdc, &r, edge, flags | BF_ADJUST);
        if (state & DFCS_ADJUSTRECT) *rect = r;
        return TRUE;
    }
    // A check box or radio button: a sunken square (or circle) of the control's height.
    int size = std::min(rect->right - rect->left, rect->bottom - rect->top);
    // The shorter side sets the size and the box sits at the top left: a 20 by 13 rectangle gives
    // a box of 13 by 13.
    RECT box{rect->left, rect->top, rect->left + size, rect->top + size};
    COLORREF inside = GetSysColor((state & (DFCS_INACTIVE | DFCS_PUSHED)) ? COLOR_BTNFACE : COLOR_WINDOW);
    COLORREF mark = GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
    if (state & DFCS_BUTTONRADIO) {
        HBRUSH brush = CreateSolidBrush(inside);
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
        HGDIOBJ oldBrush = SelectObject(hdc, brush), oldPen = SelectObject(hdc, pen);
        Ellipse(hdc, box.left, box.top, box.right, box.bottom);
        if (state & DFCS_CHECKED) {
            HBRUSH dot = CreateSolidBrush(mark);
            SelectObject(hdc, dot);
            SelectObject(hdc, GetStockObject(NULL_PEN));
            // For size 13 the inset is 4, so the dot's bounds run from 4 to 10 in both directions.
            int inset = size / 3;
            Ellipse(hdc, box.left + inset, box.top + inset, box.right - inset + 1, box.bottom - inset + 1);
            // The dot brush must leave the device context before it is deleted; the same holds for
            // the brush and pen below.
            SelectObject(hdc, brush);
            DeleteObject(dot);
        }
        SelectObject(hdc, oldBrush);
        SelectObject(hdc, oldPen);
        DeleteObject(brush);
        DeleteObject(pen);
        return TRUE;
    }
    // BF_ADJUST moves box in by the two rings, from 13 pixels to 9, so the fill and the tick stay
    // inside the edge.
    DrawEdge(hdc, &box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    Fill(hdc, box.left, box.top, box.right, box.bottom, inside);
    if (state & DFCS_CHECKED) {
        // A tick: down from the left third to the bottom middle, then up to the right.
        HPEN pen = CreatePen(PS_SOLID, std::max(1, size / 8), mark);
        HGDIOBJ old = SelectObject(hdc, pen);
        int w = box.right - box.left, h = box.bottom - box.top;
        // With an inside of 9 by 9 the points are (1,4), (3,6) and (7,2) from its top left corner.
        POINT tick[3] = {{box.left + w / 5, box.top + h / 2},
                         {box.left + w * 2 / 5, box.top + h * 3 / 4},
                         {box.left + w * 4 / 5, box.top + h / 4}};
        Polyline(hdc, tick, 3);
        SelectObject(hdc, old);
        DeleteObject(pen);
    }
    return TRUE;
}
