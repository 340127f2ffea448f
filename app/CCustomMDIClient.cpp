#include "app/CCustomMDIClient.h"

#include <QPainter>
#include <cstdio>

#include "core/base/StringResource.h"
#include "core/ui/ResourceImage.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/WindowPlacement.h"
#include "platform/mfc/WindowStyles.h"
#include "platform/win32/win32_gdi.h"

namespace {
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
}  // namespace

BEGIN_MESSAGE_MAP(CCustomMDIClient, CWnd)
ON_WM_ERASEBKGND()
ON_WM_SIZE()
END_MESSAGE_MAP()

CCustomMDIClient::CCustomMDIClient()
    : m_fill(FillColourFromStrings()),
      m_logo(LoadResourceImage(kLogoImage, "PNG")),
      m_corner(LoadResourceImage(kCornerImage, "PNG")),
      m_band(LoadResourceImage(kBandImage, "PNG")) {}

CCustomMDIClient::~CCustomMDIClient() = default;

COLORREF CCustomMDIClient::FillColourFromStrings() {
    const std::string text = LoadStringText(75);
    int r = 10, g = 10, b = 10;
    if (std::sscanf(text.c_str(), "%d %d %d", &r, &g, &b) != 3) r = g = b = 10;
    return RGB(r, g, b);
}

BOOL CCustomMDIClient::OnCmdMsg(UINT id, int code, CCmdUI* ui) {
    // The plug-in buttons are children of this window; their clicks are the frame's commands.
    if (code == CN_COMMAND && !ui)
        if (CWnd* frame = GetParent()) return frame->OnCmdMsg(id, code, ui);
    return CWnd::OnCmdMsg(id, code, ui);
}

BOOL CCustomMDIClient::OnEraseBkgnd(CDC* dc) {
    QPainter* painter = dc ? dc->GetPainter() : nullptr;
    if (!painter) return TRUE;
    CRect client;
    GetClientRect(client);
    painter->fillRect(QRect(0, 0, client.Width(), client.Height()), ToQColor(m_fill));
    const int band = m_band ? m_band->height() : 0;
    if (m_logo) {
        const int x = (client.Width() - m_logo->width()) / 2;
        const int y = (client.Height() - band - m_logo->height()) / 2 + band;
        painter->drawImage(x, y, *m_logo);
    }
    // The band repeats across the top like a texture brush.
    if (m_band && m_band->width() > 0)
        painter->drawTiledPixmap(0, 0, client.Width(), band, QPixmap::fromImage(*m_band));
    if (m_corner) painter->drawImage(client.right - m_corner->width() - 5, 60, *m_corner);
    // The frame's own area is all client: its first paint is this one, and the frame finishes
    // its start-up then, once this paint is done.
    if (!m_painted) {
        m_painted = true;
        if (CWnd* frame = GetParent()) ::PostMessage(frame->GetSafeHwnd(), WM_PAINT, 0, 0);
    }
    return TRUE;
}

void CCustomMDIClient::OnSize(UINT type, int cx, int cy) {
    if (GetExStyle() & WS_EX_CLIENTEDGE) ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
    Default();
    (void)cx, (void)cy;
    if (type != SIZE_MINIMIZED) Invalidate();
}
