#include "platform/mfc/CDC.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace {

QColor Colour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

int Alignment(UINT format) {
    int flags = (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) flags |= Qt::TextWordWrap;
    if (format & DT_SINGLELINE) flags |= Qt::TextSingleLine;
    return flags;
}

}  // namespace

int CDC::GetDeviceCaps(int index) const {
    QScreen* screen = m_device && m_device->screen() ? m_device->screen() : QGuiApplication::primaryScreen();
    if (!screen) return 0;
    switch (index) {
    case HORZRES: return screen->geometry().width();
    case VERTRES: return screen->geometry().height();
    case BITSPIXEL: return screen->depth();
    case PLANES: return 1;
    case NUMRESERVED: return 0;
    case LOGPIXELSX: return static_cast<int>(screen->logicalDotsPerInchX());
    case LOGPIXELSY: return static_cast<int>(screen->logicalDotsPerInchY());
    default: return 0;
    }
}

COLORREF CDC::SetTextColor(COLORREF colour) {
    COLORREF old = m_textColour;
    m_textColour = colour;
    return old;
}

COLORREF CDC::SetBkColor(COLORREF colour) {
    COLORREF old = m_backColour;
    m_backColour = colour;
    return old;
}

int CDC::SetBkMode(int mode) {
    int old = m_backMode;
    m_backMode = mode;
    return old;
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF colour) {
    FillSolidRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, colour);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour) {
    if (m_painter) m_painter->fillRect(x, y, cx, cy, Colour(colour));
}

BOOL CDC::TextOut(int x, int y, const char* text) {
    if (!m_painter) return FALSE;
    QString s = QString::fromUtf8(text ? text : "");
    QFontMetrics metrics(m_painter->font());
    QRect box(x, y, metrics.horizontalAdvance(s), metrics.height());
    if (m_backMode == OPAQUE) m_painter->fillRect(box, Colour(m_backColour));
    m_painter->setPen(Colour(m_textColour));
    m_painter->drawText(box, Qt::AlignLeft | Qt::AlignTop, s);
    return TRUE;
}

int CDC::DrawText(const char* text, LPRECT rect, UINT format) {
    QString s = QString::fromUtf8(text ? text : "");
    if (format & DT_NOPREFIX) s.replace("&", "&&");
    QRect box(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    QFont font = m_painter ? m_painter->font() : (m_device ? m_device->font() : QFont());
    QFontMetrics metrics(font);
    int flags = Alignment(format);
    if (!(format & DT_NOPREFIX)) flags |= Qt::TextShowMnemonic;
    QRect needed =
        metrics.boundingRect(box.width() > 0 ? box : QRect(box.topLeft(), QSize(1 << 20, 1 << 20)), flags, s);
    if (format & DT_CALCRECT) {
        rect->right = rect->left + needed.width();
        rect->bottom = rect->top + needed.height();
        return needed.height();
    }
    if (!m_painter) return 0;
    if (m_backMode == OPAQUE) m_painter->fillRect(needed, Colour(m_backColour));
    m_painter->setPen(Colour(m_textColour));
    m_painter->drawText(box, flags, s);
    return needed.height();
}

void CDC::MoveTo(int x, int y) {
    m_x = x;
    m_y = y;
}

BOOL CDC::LineTo(int x, int y) {
    if (m_painter) m_painter->drawLine(m_x, m_y, x, y);
    MoveTo(x, y);
    return m_painter != nullptr;
}

CPaintDC::CPaintDC(CWnd* wnd) : CDC(wnd ? wnd->CurrentPainter() : nullptr, wnd ? wnd->GetWidget() : nullptr) {}

CClientDC::CClientDC(CWnd* wnd) : CDC(nullptr, wnd ? wnd->GetWidget() : nullptr) {}
