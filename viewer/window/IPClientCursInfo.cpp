#include "viewer/window/IPClientCursInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/base/LocaleNumber.h"
#include "core/base/StringResource.h"
#include "core/ui/PUnit.h"
#include "platform/mfc/CDC.h"

namespace {

const std::string& NoValue() {
    static const std::string text = LoadStringText(502, "              n/a");
    return text;
}

constexpr double kNone = -2147483648.0;
constexpr int kLineHeight = 14;
constexpr int kLeastValueEdge = 68;  // where the values end when they are narrow
constexpr int kValueGap = 6;         // between the labels and the widest value

// The widest value the palette makes room for in the unit: a distance of ten metres either
// way from the origin (as many pixels as that is at 2400 dpi), with all its digits nines.
std::string WidestValue(int unit) {
    if (unit == PUnit_Pixels) return "-999999";
    if (unit == PUnit_None) return NoValue();
    const double most = PConvertLength(unit, PUnit_Millimeters, 10000.0);
    const int digits = most < 1 ? 1 : static_cast<int>(std::floor(std::log10(most))) + 1;
    return FormatLocaleNumber(-(std::pow(10.0, digits) - 0.001), "%1.3f");
}

}  // namespace

BEGIN_MESSAGE_MAP(IPClientCursInfo, IPClientWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

IPClientCursInfo::IPClientCursInfo(ZoomerStatusMgr* manager) : IPClientWnd(225, manager), m_status(this, manager) {
    m_cursor.m_dX = kNone;
    m_origin.m_dX = kNone;
    NoValue();
}

void IPClientCursInfo::Repaint(bool erase) {
    if (GetSafeHwnd()) Invalidate(erase);
}

void IPClientCursInfo::OnOrigin(int x, int y) {
    m_origin.m_dX = x;
    m_origin.m_dY = y;
    Repaint(false);
}

void IPClientCursInfo::OnCursorImagePos(int x, int y) {
    m_cursor.m_dX = x;
    m_cursor.m_dY = y;
    Repaint(false);
}

void IPClientCursInfo::OnResolution(const PResolution* x, const PResolution* y) {
    if (x) m_cursor.m_xResolution = *x;
    if (y) m_cursor.m_yResolution = *y;
    Repaint(false);
}

void IPClientCursInfo::OnSelection(double left, double top, double right, double bottom) {
    m_dSelLeft = left;
    m_dSelTop = top;
    m_dSelWidth = right - left;
    m_dSelHeight = bottom - top;
    Repaint(true);
}

void IPClientCursInfo::OnUnits(int unit) {
    m_cursor.SetUnits(unit);
    Repaint(false);
}

std::string IPClientCursInfo::FormatDistance(double p, const PResolution& r) {
    char text[64];
    if (r.GetUnit() == PUnit_Pixels) {
        std::snprintf(text, sizeof text, "           %d", static_cast<int>(p + 0.000001));
        return text;
    }
    // No resolution, no length.
    if (r.GetValue() == 0) return NoValue();
    return FormatLocaleNumber(p / r.GetValue() + 0.000001, "         %1.3f");
}

std::vector<IPClientCursInfo::Row> IPClientCursInfo::Rows(CSize* size) const {
    std::vector<Row> rows;
    if (m_origin.m_dX == kNone) {
        if (size) *size = CSize(100, 10);
        return rows;
    }
    int y = 5;
    auto line = [&](std::string label, std::string value) {
        rows.push_back({y, std::move(label), std::move(value)});
        y += kLineHeight;
    };
    const int unit = m_cursor.m_xResolution.GetUnit();
    line("", unit ? std::string("      ") + PUnitLongName(unit) : std::string(15, ' '));
    const bool selection = m_dSelLeft != kNone;
    const PResolution& xr = m_cursor.m_xResolution;
    const PResolution& yr = m_cursor.m_yResolution;
    if (m_cursor.m_dX != kNone) {
        line(selection ? "X1 :" : "X :", FormatDistance(m_cursor.m_dX - m_origin.m_dX, xr));
        line(selection ? "Y1 :" : "Y :", FormatDistance(m_cursor.m_dY - m_origin.m_dY, yr));
    } else {
        line(selection ? "X1 :" : "X :", NoValue());
        line(selection ? "Y1 :" : "Y :", NoValue());
    }
    if (selection) {
        y += 4;
        line("X2 :", FormatDistance(m_dSelLeft - m_origin.m_dX, xr));
        line("Y2 :", FormatDistance(m_dSelTop - m_origin.m_dY, yr));
        y += 4;
        line("W :", FormatDistance(m_dSelWidth, xr));
        line("H :", FormatDistance(m_dSelHeight, yr));
    } else {
        for (int i = 0; i < 4; ++i) line(std::string(14, ' '), std::string(14, ' '));
    }
    if (size) *size = CSize(m_nValueEdge + 5, y + 5);
    return rows;
}

BOOL IPClientCursInfo::OnEraseBkgnd(CDC* dc) {
    CRect r;
    GetClientRect(r);
    dc->FillSolidRect(r, ::GetSysColor(COLOR_BTNFACE));
    return TRUE;
}

void IPClientCursInfo::OnPaint() {
    CPaintDC dc(this);
    dc.SetBkColor(::GetSysColor(COLOR_BTNFACE));
    CFont* old = dc.SelectObject(&m_font);
    // The values' column is as wide as the widest value of the unit, so that none reaches into
    // the labels (from 1000 mm on they did).
    const int widest = dc.GetTextExtent(WidestValue(m_cursor.m_xResolution.GetUnit()).c_str()).cx;
    const int edge = std::max(kLeastValueEdge, m_nLabelEdge + kValueGap + widest);
    if (edge != m_nValueEdge) {
        m_nValueEdge = edge;
        Repaint(true);  // what was painted at the old edge goes
    }
    CSize size;
    // The values first: their leading spaces, painted in the background colour, would cover the
    // labels' ends.
    for (const Row& row : Rows(&size)) {
        TextRightAt(dc, m_nValueEdge, row.y, row.value.c_str());
        TextRightAt(dc, m_nLabelEdge, row.y, row.label.c_str());
    }
    SetPaletteSize(size.cx, size.cy);
    dc.SelectObject(old);
}
