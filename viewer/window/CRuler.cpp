/*
 * Paints a strip of labelled ticks beside an image and inverts a line across it under the mouse.
 * The setters store unit, zoom, resolution and origin and invalidate without erasing; OnPaint
 * works out the label step from them and covers the background itself, cell by cell. Because the
 * mark is an inversion, m_ptCursor has to match what stands on the screen: SetCursorPos inverts
 * the old place before the new one, and OnPaint puts the mark back over what it painted.
 */
#include "viewer/window/CRuler.h"

#include <cmath>

#include "core/ui/PUnit.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/MessageBeep.h"
#include "platform/mfc/WindowClasses.h"
#include "platform/mfc/WindowStyles.h"
#include "res/resource.h"
#include "viewer/window/RulerScale.h"

namespace {

constexpr char kRulerClass[] = "ZRULER";

// One table serves the menu, its check mark and UnitOfCommand, so a new unit needs a row here and
// an id inside the message map's range.
struct UnitItem {
    UINT id;
    int unit;
    const char* text;
};
// In the order of the unit menu.
constexpr UnitItem kUnits[] = {{ID_RULER_CENTIMETERS, PUnit_Centimeters, "&Centimeters"},
                               {ID_RULER_INCHES, PUnit_Inches, "&Inches"},
                               {ID_RULER_MILLIMETERS, PUnit_Millimeters, "&Millimeters"},
                               {ID_RULER_PICAS, PUnit_Picas, "&Picas"},
                               {ID_RULER_PIXELS, PUnit_Pixels, "&Pixels"},
                               {ID_RULER_POINTS, PUnit_Points, "&Points"}};

// A resolution that gives no scale (none, zero, not finite) counts as no unit.
bool Usable(const PResolution& r) {
    return r.GetUnit() != PUnit_None && r.GetValue() > 0 && std::isfinite(r.GetValue());
}

}  // namespace

BEGIN_MESSAGE_MAP(CRuler, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_RBUTTONUP()
ON_COMMAND_RANGE(ID_RULER_CENTIMETERS, ID_RULER_POINTS, OnUnitCommand)
END_MESSAGE_MAP()

CRuler::CRuler(int orientation) : m_nOrientation(orientation) {}

int CRuler::UnitOfCommand(UINT id) {
    for (const UnitItem& u : kUnits)
        if (u.id == id) return u.unit;
    return 0;
}

BOOL CRuler::Create(DWORD style, const RECT& rect, CWnd* parent) {
    WNDCLASS wc{};
    if (!GetClassInfo(AfxGetInstanceHandle(), kRulerClass, &wc)) {
        wc.lpfnWndProc = ::DefWindowProc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        wc.lpszClassName = kRulerClass;
        if (!AfxRegisterClass(&wc)) return FALSE;
    }
    if (!CWnd::CreateEx(0, kRulerClass, nullptr, style, rect, parent, 0)) return FALSE;
    m_font.CreateFont(-9, 0, IsHorizontal() ? 0 : -2700, 0, FW_LIGHT, FALSE, FALSE, FALSE, ANSI_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, nullptr);
    return TRUE;
}

void CRuler::SetUnits(int unit) {
    // Converts from the image's resolution again, not from the shown one, so no unit change builds
    // on the result of an earlier one.
    m_displayRes = m_imageRes;
    m_displayRes.SetUnit(unit);
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CRuler::SetZoom(double zoom) {
    if (zoom == m_dZoom) return;
    m_dZoom = zoom;
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CRuler::SetResolution(const PResolution& resolution) {
    // Compared with the shown resolution, not the image's: after another unit was picked, the same
    // image resolution counts as new and brings its own unit back.
    if (resolution.GetUnit() == m_displayRes.GetUnit() && resolution.GetValue() == m_displayRes.GetValue()) return;
    m_imageRes = resolution;
    m_displayRes = resolution;
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CRuler::SetOriginScreenPos(int x, int y) {
    if (CPoint(x, y) == m_ptOriginScreen) return;
    m_ptOriginScreen = CPoint(x, y);
    m_ptOrigin = m_ptOriginScreen;
    if (!GetSafeHwnd()) return;
    ScreenToClient(&m_ptOrigin);
    Invalidate(FALSE);
    // Paints at once instead of waiting for the message queue to run empty, so the ruler keeps up
    // with a moving origin.
    UpdateWindow();
}

void CRuler::SetCursorPos(int x, int y) {
    DrawMark();
    m_ptCursor = CPoint(x, y);
    // kNone stays unconverted, as DrawMark knows the absent mark by that exact value.
    if (x != kNone && GetSafeHwnd()) ScreenToClient(&m_ptCursor);
    DrawMark();
}

void CRuler::DrawMark() {
    if (m_ptCursor.x == kNone || !GetSafeHwnd()) return;
    CClientDC dc(this);
    DrawMark(dc);
}

void CRuler::DrawMark(CDC& dc) const {
    if (m_ptCursor.x == kNone) return;
    CRect client;
    GetClientRect(client);
    const int previous = dc.SetROP2(R2_NOT);
    CGdiObject* pen = dc.SelectStockObject(BLACK_PEN);
    if (IsHorizontal()) {
        dc.MoveTo(m_ptCursor.x, 2);
        dc.LineTo(m_ptCursor.x, client.bottom - 2);
    } else {
        dc.MoveTo(2, m_ptCursor.y);
        dc.LineTo(client.right - 2, m_ptCursor.y);
    }
    dc.SelectObject(pen);
    dc.SetROP2(previous);
}

void CRuler::DrawFineTicks(CDC& dc, int start, int length, const char* pattern, const CRect& client) const {
    const int n = static_cast<int>(std::char_traits<char>::length(pattern));
    for (int k = 1; k <= n; ++k) {
        // Multiplying before dividing keeps rounding errors from adding up: with a length of 75
        // and 9 ticks, tick 3 stands at 225 / 10 = 22, where three steps of 7 would give 21.
        const int at = start + k * length / (n + 1);
        // The digit sets the tick's height: '0' gives 1 pixel, '3' gives 7.
        const int tick = 2 * (pattern[k - 1] - '0') + 1;
        if (IsHorizontal()) {
            dc.MoveTo(at, client.bottom - tick);
            dc.LineTo(at, client.bottom);
        } else {
            dc.MoveTo(client.right - tick, at);
            dc.LineTo(client.right, at);
        }
    }
}

void CRuler::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(client);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    if (!Usable(m_displayRes) || !(m_dZoom > 0) || !std::isfinite(m_dZoom)) {
        dc.FillSolidRect(client, face);
        return;
    }
    CFont* oldFont = dc.SelectObject(&m_font);
    const int unit = m_displayRes.GetUnit();
    const RulerStep step = RulerLabelStep(unit, m_displayRes.GetValue() * m_dZoom);
    const char* pattern = RulerPatternText(RulerTickPattern(unit, step));
    if (!*pattern) {
        dc.FillSolidRect(client, face);
    } else {
        CGdiObject* oldPen = dc.SelectStockObject(BLACK_PEN);
        const bool horizontal = IsHorizontal();
        const double S = step.pixels, V = step.value;
        // The first label at or before the ruler's start, less than a step away.
        double pos = horizontal ? m_ptOrigin.x : m_ptOrigin.y, value = 0;
        // Goes back from the origin by whole labels. With S = 100 and V = 1, an origin at -250
        // gives n = 2 and starts at -50 with label 2; an origin at 30 gives n = 1 and starts at
        // -70 with label -1, so 0 still falls on 30.
        if (pos < 0) {
            const double n = std::ceil(-pos / S) - 1;
            pos += n * S, value += n * V;
        } else if (pos > 0) {
            const double n = std::ceil(pos / S);
            pos -= n * S, value -= n * V;
        }
        const int end = horizontal ? client.right : client.bottom;
        for (; pos < end; pos += S, value += V) {
            // Cutting positions to whole pixels can put two ticks further apart than the step, so
            // the cell gets one pixel more: with S = 33.4, the ticks at 66 and 100 are 34 apart
            // and the cell is 34 wide.
            const int at = static_cast<int>(pos), cell = static_cast<int>(S + 1);
            const std::string label = RulerLabel(value);
            if (horizontal) {
                dc.FillSolidRect(at, 0, cell, client.Height(), face);
                dc.MoveTo(at, client.top);
                dc.LineTo(at, client.bottom);
                dc.TextOut(at + 1, client.top, label.c_str());
            } else {
                dc.FillSolidRect(0, at, client.Width(), cell, face);
                dc.MoveTo(client.left, at);
                dc.LineTo(client.right, at);
                const CSize extent = dc.GetTextExtent(label.c_str());
                // The turned font writes upwards, so the text starts its own length below the
                // tick: a label 20 long at tick 100 starts at 121.
                dc.TextOut(client.left, at + extent.cx + 1, label.c_str());
            }
            DrawFineTicks(dc, at, static_cast<int>(S), pattern, client);
        }
        dc.SelectObject(oldPen);
    }
    DrawMark(dc);
    dc.SelectObject(oldFont);
}

void CRuler::OnRButtonUp(UINT flags, CPoint p) {
    CWnd::OnRButtonUp(flags, p);
    CMenu menu;
    if (!menu.CreatePopupMenu()) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    for (const UnitItem& u : kUnits) menu.AppendMenu(MF_STRING, u.id, u.text);
    for (const UnitItem& u : kUnits)
        if (u.unit == GetUnit()) {
            // ModifyMenu replaces the whole item, so the text is read back and given again
            // together with the check mark.
            char text[41] = {};
            menu.GetMenuString(u.id, text, 40, MF_BYCOMMAND);
            menu.ModifyMenu(u.id, MF_BYCOMMAND | MF_STRING | MF_CHECKED, u.id, text);
        }
    ClientToScreen(&p);
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, p.x, p.y, this);
}

void CRuler::OnUnitCommand(UINT id) { SetUnits(UnitOfCommand(id)); }
