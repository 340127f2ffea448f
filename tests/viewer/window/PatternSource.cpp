/*
 * Supplies synthetic images and tiles, so that viewer tests need no real files. An opened image
 * takes its size, resolution and channels from the source's public fields, and each successful
 * render builds a tile, stores it, then delivers it. Renders run on other threads, so the logs of
 * renders and closed images share one lock and are handed out as copies.
 */
#include "tests/viewer/window/PatternSource.h"

#include <vector>

#include "platform/mfc/GdiObjects.h"
#include "platform/win32/win32_env.h"
#include "platform/win32/win32_gdi.h"
#include "viewer/engine/ZImageInfo.h"
#include "viewer/engine/ZoomerRequest.h"
#include "viewer/window/ZoomerCoords.h"

namespace viewer_test {

PatternTile::PatternTile(const ZSubImageInfo& key) : ZSubImage(key) {
    const RECT& r = key.m_rRect;
    // The rectangle includes its last column and row, hence the + 1: columns 0 to 99 at zoom 0.5
    // give 50 pixels.
    const int w = zoomer::Trunc((r.right - r.left + 1) * key.m_dZoom);
    const int h = zoomer::Trunc((r.bottom - r.top + 1) * key.m_dZoom);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height makes the rows run top down, so y = 0 is the first row in memory.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The tile is then left without a bitmap.
    if (!picture || !bits) return;
    auto* pixels = static_cast<unsigned char*>(bits);
    const unsigned char blue = key.m_bQuick ? kQuickBlue : kFullBlue;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = pixels + (std::size_t(y) * w + x) * 4;
            p[0] = blue;
            // Dividing by the zoom leads back to the image: at zoom 0.5, tile row 3 shows image
            // row r.top + 6.
            p[1] = static_cast<unsigned char>((r.top + int(y / key.m_dZoom)) & 255);
            p[2] = static_cast<unsigned char>((r.left + int(x / key.m_dZoom)) & 255);
            p[3] = 0;
        }
    auto* bitmap = new CBitmap;
    bitmap->Attach(picture);
    SetBitmap(bitmap);
}

ZImageInfo* PatternSource::OpenImage(ErrStack*, const char* path) {
    auto* image = new ZImageInfo;
    image->m_rBounds = {0, 0, width - 1, height - 1};
    ZImageDescription d;
    d.m_sPath = path;
    d.m_xResolution = PResolution(dpi, PUnit_Inches);
    d.m_yResolution = PResolution(dpi, PUnit_Inches);
    image->m_vDescriptions.push_back(d);
    for (int i = 0; i < channels; ++i)
        image->m_vChannels.emplace_back("Ink " + std::to_string(i), "s" + std::to_string(i), 0, 255);
    return image;
}

void PatternSource::CloseImage(ZImageInfo* image) {
    ZoomerSource::CloseImage(image);
    {
        std::lock_guard hold(m_lock);
        // The image is deleted below, so logged pointers serve for comparison only and must not be
        // dereferenced.
        m_closed.push_back(image);
    }
    delete image;
}

int PatternSource::RenderSubImage(ZoomerRequest* request) {
    {
        std::lock_guard guard(m_lock);
        // Logged before the wait and the failure check, so held and failed renders are listed too.
        // The lock is released before waiting, which lets Renders() be called meanwhile.
        m_renders.push_back(request->Key());
    }
    // A closing window's wait lets the held renders go.
    while (hold && !hold() && !IsWaiting()) Sleep(1);
    if (!failWith.empty()) return FailRender(request, failWith.c_str());
    ZSubImageInfo key = request->Key();
    SubImageProgress(&key, 50.0, nullptr, request->m_pRequestor);
    if (!StoreSubImage(request, new PatternTile(key))) return -1;
    SubImageProgress(&key, 100.0, nullptr, request->m_pRequestor);
    DeliverSubImage(request);
    return 0;
}

std::vector<ZSubImageInfo> PatternSource::Renders() {
    std::lock_guard hold(m_lock);
    return m_renders;
}

std::vector<ZImageInfo*> PatternSource::Closed() {
    std::lock_guard hold(m_lock);
    return m_closed;
}

}  // namespace viewer_test
