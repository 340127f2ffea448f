/*
 * A toolbar that paints its own background colour and adapts when it floats or docks. CreateEx
 * ties the Qt bar's topLevelChanged signal to CalcDynamicLayout, and SetBackgroundColor stores the
 * brush that OnEraseBkgnd fills with and gives the Qt palette the same colour.
 */
#include "dialogs/controls/CNoXToolbar.h"

#include <QToolBar>

#include "platform/mfc/CDC.h"
#include "platform/mfc/CMenu.h"

BEGIN_MESSAGE_MAP(CNoXToolbar, CToolBar)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL CNoXToolbar::CreateEx(CWnd* parent, DWORD ctrlStyle, DWORD style, RECT borders, UINT id) {
    if (!CToolBar::CreateEx(parent, ctrlStyle, style, borders, id)) return FALSE;
    // The bar's layout changes when it floats or docks: the frame it floats in is new then.
    if (QToolBar* bar = GetQToolBar()) {
        // The signal handler keeps the window handle instead of the object and looks the object up
        // when it fires; if the handle no longer leads to a CNoXToolbar, the cast gives null and
        // nothing happens.
        HWND self = GetSafeHwnd();
        QObject::connect(bar, &QToolBar::topLevelChanged, [self](bool) {
            if (auto* me = dynamic_cast<CNoXToolbar*>(CWnd::FromHandle(self))) me->CalcDynamicLayout(-1, 0);
        });
    }
    return TRUE;
}

void CNoXToolbar::SetBackgroundColor(int red, int green, int blue) {
    m_brBackground.CreateSolidBrush(RGB(red, green, blue));
    m_bBackground = true;
    if (QToolBar* bar = GetQToolBar()) {
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Window, QColor(red, green, blue));
        bar->setPalette(palette);
        bar->setAutoFillBackground(true);
    }
}

CSize CNoXToolbar::CalcDynamicLayout(int, DWORD) {
    // A floating bar loses its close command and system menu, so the user cannot close it from its
    // frame.
    if (IsFloating()) {
        if (CMenu* menu = GetSystemMenu(FALSE)) menu->DeleteMenu(SC_CLOSE, MF_BYCOMMAND);
        ModifyStyle(WS_SYSMENU, 0);
    }
    QToolBar* bar = GetQToolBar();
    return bar ? CSize(bar->sizeHint().width(), bar->sizeHint().height()) : CSize();
}

BOOL CNoXToolbar::OnEraseBkgnd(CDC* dc) {
    // Until a colour is set, erasing stays with the default handler.
    if (!m_bBackground || !dc) return static_cast<BOOL>(Default());
    CRect client;
    GetClientRect(client);
    dc->FillRect(client, &m_brBackground);
    return TRUE;
}
