/*
 * Hit-tests, drags and draws one measuring rectangle. Hits and drawing use the client rectangle,
 * while dragging changes only the image rectangle, so after each Drag the caller has to bring the
 * scaled and client ones into line. BeginDrag must come before Drag, as it stores the part, start
 * and limits that Drag works from. Cursors and the blink phase are shared by all rectangles, and
 * the cursors must be loaded before a part can show one.
 */
#include "viewer/window/ZCropRect.h"

#include <algorithm>
#include <cstdlib>

#include "platform/mfc/CDC.h"
#include "platform/mfc/CWnd.h"
#include "platform/mfc/Cursors.h"
#include "platform/mfc/WindowClasses.h"
#include "res/resource.h"

namespace {

// The grip cursors by part: corners 0 and 2, corners 1 and 3, the middles of top and bottom,
// of left and right, the inside; the spare one is loaded with them.
constexpr UINT kCursorIds[] = {IDC_CROP_CORNER_NWSE, IDC_CROP_CORNER_NESW, IDC_CROP_SIDE_NS,
                               IDC_CROP_SIDE_WE,     IDC_CROP_INSIDE,      IDC_CROP_SPARE};
HCURSOR g_cursors[6] = {};
int g_blinkPhase = 0;

int CursorSlot(int part) {
    if (part == ZCropRect::kInside) return 4;
    if (part < 4) return part % 2;
    return part % 2 == 0 ? 2 : 3;
}

}  // namespace

bool ZCropRect::LoadCursors() {
    for (int i = 0; i < 6; ++i)
        if (!g_cursors[i] && !(g_cursors[i] = LoadCursor(AfxGetInstanceHandle(), MAKEINTRESOURCE(kCursorIds[i]))))
            return false;
    return true;
}

bool ZCropRect::HasGrip(int grip) const {
    const int g = kGripSize;
    if (grip >= 0 && grip < 4) return true;
    // A middle grip needs a side longer than 13 pixels, that is three grips of 3 and 4 more: a
    // side of 14 has one, a side of 13 has none.
    if (grip == 4 || grip == 6) return std::abs(m_rClient.right - m_rClient.left) - 3 * g > 4;
    if (grip == 5 || grip == 7) return std::abs(m_rClient.bottom - m_rClient.top) - 3 * g > 4;
    return false;
}

CRect ZCropRect::GripRect(int grip) const {
    const int g = kGripSize, l = m_rClient.left, t = m_rClient.top, r = m_rClient.right, b = m_rClient.bottom;
    // With l = 10 and r = 30 the left grips cover 10 to 12, the right ones 28 to 30, which takes
    // in the edge line itself, and the middle ones 18 to 20.
    const int midX = l + (r - g - l) / 2, midY = t + (b - g - t) / 2;
    const CPoint at[8] = {{l, t},    {r - (g - 1), t},    {r - (g - 1), b - (g - 1)}, {l, b - (g - 1)},
                          {midX, t}, {r - (g - 1), midY}, {midX, b - (g - 1)},        {l, midY}};
    return CRect(at[grip], CSize(g, g));
}

int ZCropRect::HitTest(CPoint p) const {
    if (!m_rClient.PtInRect(p)) return -1;
    for (int grip = 0; grip < 8; ++grip)
        if (HasGrip(grip) && GripRect(grip).PtInRect(p)) return grip;
    return kInside;
}

void ZCropRect::BeginDrag(int part, CPoint image, const CRect& limits) {
    m_nDragPart = part;
    // Drag adds the whole distance to this start rather than to the last position, so being
    // stopped at a limit leaves no lasting offset from the pointer.
    m_rDragStart = m_rImage;
    m_ptDragStart = image;
    m_rLimits = limits;
}

void ZCropRect::Drag(CPoint q) {
    const CSize d = q - m_ptDragStart;
    CRect r = m_rDragStart;
    const CRect& lim = m_rLimits;
    if (m_nDragPart == kInside) {
        r.OffsetRect(d);
        // Pushing back shifts the whole rectangle and keeps its size. Left and top are checked
        // last, so they win when it is larger than the limits.
        if (r.right > lim.right) r.OffsetRect(lim.right - r.right, 0);
        if (r.left < lim.left) r.OffsetRect(lim.left - r.left, 0);
        if (r.bottom > lim.bottom) r.OffsetRect(0, lim.bottom - r.bottom);
        if (r.top < lim.top) r.OffsetRect(0, lim.top - r.top);
        m_rImage = r;
        return;
    }
    // Which sides each grip moves: left, top, right, bottom.
    static constexpr bool kMoves[8][4] = {{1, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 1}, {1, 0, 0, 1},
                                          {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}};
    if (m_nDragPart < 0 || m_nDragPart > 7) return;
    const bool* moves = kMoves[m_nDragPart];
    if (moves[0]) r.left += d.cx;
    if (moves[1]) r.top += d.cy;
    if (moves[2]) r.right += d.cx;
    if (moves[3]) r.bottom += d.cy;
    r.right = std::min(r.right, lim.right);
    r.left = std::max(r.left, lim.left);
    r.bottom = std::min(r.bottom, lim.bottom);
    r.top = std::max(r.top, lim.top);
    // Never smaller than the least size: the side that stayed keeps its place.
    if (r.right - r.left < kMinSize) {
        // With left at 10 and the right side pulled from 20 to 5, left is unchanged and right
        // becomes 13; a side pulled past its opposite stops there and never flips the rectangle.
        if (r.left == m_rDragStart.left) r.right = r.left + kMinSize;
        else r.left = r.right - kMinSize;
    }
    if (r.bottom - r.top < kMinSize) {
        if (r.top == m_rDragStart.top) r.bottom = r.top + kMinSize;
        else r.top = r.bottom - kMinSize;
    }
    m_rImage = r;
}

namespace {
// One edge with its dots shifted by phase e: from the shifted start to the end, then the gap
// at the start filled from a little beyond it back to the corner.
void DrawEdge(CDC& dc, CPoint from, CPoint to, int e) {
    const bool horizontal = from.y == to.y;
    const bool forward = horizontal ? to.x >= from.x : to.y >= from.y;
    dc.MoveTo(horizontal ? from.x + e : from.x, horizontal ? from.y : from.y + e);
    dc.LineTo(to);
    if (e == 0) return;
    // From x = 10 to 50 with e = 2 the first line starts at 12 and the second runs from 14 back to
    // 10. Edges running left or up take a negative e, and the signs mirror.
    const int back = forward ? e + 2 : e - 2;
    dc.MoveTo(horizontal ? from.x + back : from.x, horizontal ? from.y : from.y + back);
    dc.LineTo(from);
}
}  // namespace

void ZCropRect::Draw(CDC& dc, bool selected) const {
    const int saved = dc.SaveDC();
    CPen dotted;
    int phase = 0;
    int rop = R2_NOT;
    // The selected outline copies black dots over an opaque white background, so a redraw in the
    // next phase covers the last one without erasing. The others invert the pixels under them in
    // phase 0, so a second drawing would undo the first.
    if (selected) {
        dotted.CreatePen(PS_DOT, 1, RGB(0, 0, 0));
        dc.SelectObject(&dotted);
        dc.SetBkColor(RGB(255, 255, 255));
        dc.SetBkMode(OPAQUE);
        rop = R2_COPYPEN;
        phase = g_blinkPhase;
    } else {
        dc.SelectStockObject(BLACK_PEN);
    }
    const int previous = dc.SetROP2(rop);
    const CRect& c = m_rClient;
    DrawEdge(dc, {c.left, c.top}, {c.right, c.top}, phase);
    DrawEdge(dc, {c.right, c.top}, {c.right, c.bottom}, phase);
    // The edges go clockwise, so the two that run backwards need the negated phase for the dots to
    // travel round in one direction.
    DrawEdge(dc, {c.right, c.bottom}, {c.left, c.bottom}, -phase);
    DrawEdge(dc, {c.left, c.bottom}, {c.left, c.top}, -phase);
    dc.SetROP2(previous);
    if (m_bGrips)
        for (int grip = 0; grip < 8; ++grip)
            if (HasGrip(grip)) dc.FillSolidRect(GripRect(grip), RGB(0, 0, 0));
    // Also takes the dotted pen out of the device context before its destructor deletes it.
    dc.RestoreDC(saved);
}

bool ZCropRect::SetPartCursor(int part) {
    if (part < 0 || part > kInside) return false;
    HCURSOR cursor = g_cursors[CursorSlot(part)];
    if (!cursor) return false;
    SetCursor(cursor);
    return true;
}

bool ZCropRect::SetCursorFor(CWnd* wnd, UINT hit) const {
    if (hit != HTCLIENT || !wnd) return false;
    CPoint p;
    GetCursorPos(&p);
    wnd->ScreenToClient(&p);
    return SetPartCursor(HitTest(p));
}

void ZCropRect::AdvanceBlink() { g_blinkPhase = (g_blinkPhase + 1) % kPhases; }
int ZCropRect::BlinkPhase() { return g_blinkPhase; }
