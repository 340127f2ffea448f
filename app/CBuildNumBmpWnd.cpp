/*
 * Draws the build number, "002.002" for build 2.2, over the picture's bottom-right corner,
 * measuring the text first so that it ends 5 pixels from the right and 3 from the bottom.
 */
#include "app/CBuildNumBmpWnd.h"

#include <cstdio>

#include "platform/mfc/CDC.h"

CBuildNumBmpWnd::CBuildNumBmpWnd(CWnd* owner, UINT imageId) : CBitmapWnd(owner, imageId) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d.%03d", kBuildMajor, kBuildMinor);
    m_buildText = text;
}

void CBuildNumBmpWnd::DrawText(CDC& dc) {
    const QImage* image = GetImage();
    if (!image) return;
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetBkMode(TRANSPARENT);
    const CSize extent = dc.GetTextExtent(m_buildText.c_str());
    dc.TextOut(image->width() - extent.cx - 5, image->height() - extent.cy - 3, m_buildText.c_str());
}
