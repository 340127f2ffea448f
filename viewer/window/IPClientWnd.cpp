/*
 * Gives info-palette contents their shared behaviour: title and font set at construction, state
 * hooks that do nothing by default, a plain button-face background and an announcement on closing.
 * Sizing is passed to the palette frame and does nothing until one is set.
 */
#include "viewer/window/IPClientWnd.h"

#include <cstdio>
#include <string>

#include "core/base/StringResource.h"
#include "platform/mfc/CDC.h"
#include "viewer/window/CInfoPaletteWnd.h"

BEGIN_MESSAGE_MAP(IPClientWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

IPClientWnd::IPClientWnd(UINT titleId, ZoomerStatusMgr*) {
    std::snprintf(m_szTitle, sizeof m_szTitle, "%s", LoadStringText(titleId, "").c_str());
    m_font.CreateFont(-12, 0, 0, 0, 300, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FF_SWISS, nullptr);
}

void IPClientWnd::LoadState(const char*) {}
void IPClientWnd::SaveState(char*) {}

BOOL IPClientWnd::DestroyWindow() {
    // The node speaks first, because destroying the window ends in PostNcDestroy, which deletes
    // this object.
    if (IPZoomerStatus* node = GetZoomerStatus()) node->PaletteClosed(node->GetPaletteKind());
    return CWnd::DestroyWindow();
}

void IPClientWnd::SetPaletteSize(int width, int height) {
    if (m_pPalette) m_pPalette->SetClientSize(width, height);
}

void IPClientWnd::TextRightAt(CDC& dc, int x, int y, const char* text) {
    CSize size = dc.GetTextExtent(text);
    dc.TextOut(x - size.cx, y, text);
}

void IPClientWnd::OnPaint() {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(r);
    dc.FillSolidRect(r, ::GetSysColor(COLOR_BTNFACE));
}
