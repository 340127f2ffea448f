/*
 * Keeps style bits and widget in agreement: visibility and enabling are read from the widget when
 * there is one, the other bits from m_style. A change reaches the widget before OnStyleChanged is
 * called.
 */
#include <QWidget>

#include "platform/mfc/CWnd.h"
#include "platform/mfc/TabStops.h"
#include "platform/mfc/WindowStyles.h"

DWORD CWnd::GetStyle() const {
    DWORD style = m_style & ~(WS_VISIBLE | WS_DISABLED);
    if (!m_widget) return m_style;
    // Judged against the parent only, so a window inside a hidden parent still counts as visible.
    if (m_widget->isVisibleTo(m_widget->parentWidget()) && !m_widget->isHidden()) style |= WS_VISIBLE;
    if (!m_widget->isEnabled()) style |= WS_DISABLED;
    return style;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
    DWORD before = GetStyle();
    DWORD after = (before & ~remove) | add;
    if (after == before) return FALSE;
    m_style = after;
    if (m_widget) {
        // Only bits that differ touch the widget, so changing another style neither shows nor
        // enables it.
        if ((after ^ before) & WS_VISIBLE) m_widget->setVisible(after & WS_VISIBLE);
        if ((after ^ before) & WS_DISABLED) m_widget->setEnabled(!(after & WS_DISABLED));
    }
    if ((after ^ before) & WS_TABSTOP) tess_mfc::FollowTabStop(*this);
    OnStyleChanged(GWL_STYLE, before, after);
    if (m_widget) m_widget->update();
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
    DWORD before = m_exStyle;
    m_exStyle = (before & ~remove) | add;
    if (m_exStyle == before) return FALSE;
    OnStyleChanged(GWL_EXSTYLE, before, m_exStyle);
    if (m_widget) m_widget->update();
    return TRUE;
}

void CWnd::OnStyleChanged(int, DWORD, DWORD) {}
