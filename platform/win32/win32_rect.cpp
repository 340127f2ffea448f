/*
 * Calculates with rectangles given by their four edges, without any state of its own. IsRectEmpty
 * holds the rule that the combining functions share: a rectangle without width or height is empty,
 * and an empty outcome is stored as four zeros and reported as FALSE. SubtractRect builds on
 * IntersectRect, which builds on both. A null pointer gives FALSE, except in IsRectEmpty, which
 * counts it as empty.
 */
#include "platform/win32/win32_rect.h"

#include <algorithm>

BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (!rect) return FALSE;
    *rect = {left, top, right, bottom};
    return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL WINAPI CopyRect(LPRECT to, const RECT* from) {
    if (!to || !from) return FALSE;
    *to = *from;
    return TRUE;
}

BOOL WINAPI IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL WINAPI PtInRect(const RECT* rect, POINT point) {
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

// Each edge moves outwards by the given amount, so the width grows by twice dx: 10 to 20 with dx 3
// becomes 7 to 23. Negative amounts shrink the rectangle and can turn it inside out, which
// IsRectEmpty reports as empty.
BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL WINAPI IntersectRect(LPRECT result, const RECT* a, const RECT* b) {
    if (!result || !a || !b) return FALSE;
    // Built in a local first, so result may be the same rectangle as a or b.
    RECT r = {std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
              std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        SetRectEmpty(result);
        return FALSE;
    }
    *result = r;
    return TRUE;
}

BOOL WINAPI UnionRect(LPRECT result, const RECT* a, const RECT* b) {
    if (!result || !a || !b) return FALSE;
    if (IsRectEmpty(a) && IsRectEmpty(b)) {
        SetRectEmpty(result);
        return FALSE;
    }
    // An empty rectangle is left out because its edges would still pull the minimum and maximum
    // towards it, for instance to 0,0.
    if (IsRectEmpty(a)) *result = *b;
    else if (IsRectEmpty(b)) *result = *a;
    else
        *result = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                   std::max(a->bottom, b->bottom)};
    return TRUE;
}

// Only a rectangle that covers a whole side of the first one cuts it; any other leaves it whole.
BOOL WINAPI SubtractRect(LPRECT result, const RECT* a, const RECT* b) {
    if (!result || !a || !b) return FALSE;
    RECT r = *a;
    RECT overlap;
    if (IntersectRect(&overlap, a, b)) {
        // With a = {0,0,10,10} and b = {0,0,10,4} the overlap spans the full width and touches the
        // top, so the top moves to 4. A band from 3 to 6 touches neither top nor bottom and cuts
        // nothing. If b covers all of a, the first branch moves the top onto the bottom, and the
        // check below reports empty.
        bool fullWidth = overlap.left == a->left && overlap.right == a->right;
        bool fullHeight = overlap.top == a->top && overlap.bottom == a->bottom;
        if (fullWidth && overlap.top == a->top) r.top = overlap.bottom;
        else if (fullWidth && overlap.bottom == a->bottom) r.bottom = overlap.top;
        else if (fullHeight && overlap.left == a->left) r.left = overlap.right;
        else if (fullHeight && overlap.right == a->right) r.right = overlap.left;
    }
    if (IsRectEmpty(&r)) {
        SetRectEmpty(result);
        return FALSE;
    }
    *result = r;
    return TRUE;
}
