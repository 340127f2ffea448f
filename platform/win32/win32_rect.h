/* Points, sizes and rectangles as window and drawing code passes them, and the rectangle
 * helpers of the window manager. A rectangle holds its left and top edges and excludes its
 * right and bottom ones. */
#ifndef TESS_WIN32_RECT_H
#define TESS_WIN32_RECT_H

#include "platform/win32/win32_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *PSIZE, *LPSIZE;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;

BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL WINAPI SetRectEmpty(LPRECT rect);
BOOL WINAPI CopyRect(LPRECT to, const RECT* from);
BOOL WINAPI IsRectEmpty(const RECT* rect);
BOOL WINAPI EqualRect(const RECT* a, const RECT* b);
BOOL WINAPI PtInRect(const RECT* rect, POINT point);
BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy);
BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy);
/* FALSE, with an empty result, when the two do not overlap. */
BOOL WINAPI IntersectRect(LPRECT result, const RECT* a, const RECT* b);
/* The smallest rectangle holding both; an empty one does not count. */
BOOL WINAPI UnionRect(LPRECT result, const RECT* a, const RECT* b);
BOOL WINAPI SubtractRect(LPRECT result, const RECT* a, const RECT* b);

#ifdef __cplusplus
}
#endif

#endif
