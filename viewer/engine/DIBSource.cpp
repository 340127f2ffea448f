/*
 * Loads bitmap resources as images and renders their tiles with StretchBlt, directly or, for a
 * quick request, through a half-size picture. RenderSubImage stores the finished tile first, then
 * reports progress in timed steps that the answer to a report or a waiting window can cut short,
 * and delivers the tile at the end. Images made by OpenImageResource are deleted in CloseImage.
 */
#include "viewer/engine/DIBSource.h"

#include "platform/mfc/BitmapResources.h"
#include "platform/mfc/GdiObjects.h"
#include "platform/win32/win32_env.h"
#include "platform/win32/win32_gdi.h"
#include "viewer/engine/DIBImageInfo.h"
#include "viewer/engine/DIBSubImage.h"

namespace {

// Stretches a part of one bitmap into the whole of a new screen-compatible one; null when
// either cannot be had.
HBITMAP Stretch(HDC screen, HBITMAP from, int x, int y, int width, int height, int toWidth, int toHeight) {
    HBITMAP to = CreateCompatibleBitmap(screen, toWidth, toHeight);
    if (!to) return nullptr;
    HDC source = CreateCompatibleDC(screen), target = CreateCompatibleDC(screen);
    HGDIOBJ oldSource = SelectObject(source, from), oldTarget = SelectObject(target, to);
    const BOOL drawn = StretchBlt(target, 0, 0, toWidth, toHeight, source, x, y, width, height, SRCCOPY);
    // The bitmaps must be deselected before their contexts go: a bitmap still selected into a
    // context cannot be deleted, and the new one is handed on to the caller.
    SelectObject(source, oldSource);
    SelectObject(target, oldTarget);
    DeleteDC(source);
    DeleteDC(target);
    if (!drawn) {
        DeleteObject(to);
        return nullptr;
    }
    return to;
}

}  // namespace

// Waits while this object is still whole, since a render on another thread would use the override
// below.
DIBSource::~DIBSource() { WaitForThreads(nullptr); }

ZImageInfo* DIBSource::OpenImageResource(UINT id, const char* name) {
    HANDLE loaded = LoadImageA(nullptr, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (!loaded) return nullptr;
    auto* bitmap = new CBitmap;
    bitmap->Attach(static_cast<HBITMAP>(loaded));
    return new DIBImageInfo(name, bitmap);
}

void DIBSource::CloseImage(ZImageInfo* image) {
    // The base class still gets a live image, so the deletion comes last.
    ZoomerSource::CloseImage(image);
    delete image;
}

int DIBSource::RenderSubImage(ZoomerRequest* request) {
    const auto* image = dynamic_cast<const DIBImageInfo*>(request->m_pImage);
    if (!image || !image->GetBitmap()) return FailRender(request, "The image is not a bitmap of this source");
    const RECT& r = request->m_rRect;
    const double zoom = request->m_dZoom;
    // The rectangle's last row and column are not part of the picture.
    const int areaWidth = r.right - r.left, areaHeight = r.bottom - r.top;
    // Fractions are cut off: an area 255 wide at zoom 0.5 gives 127 pixels.
    const int width = int(areaWidth * zoom), height = int(areaHeight * zoom);
    HDC screen = nullptr;  // the screen's context
    HBITMAP picture = nullptr;
    const auto original = static_cast<HBITMAP>(*image->GetBitmap());
    if (request->m_bQuick) {
        // A coarse picture: through one of half the size.
        if (HBITMAP half = Stretch(screen, original, r.left, r.top, areaWidth, areaHeight, width / 2, height / 2)) {
            // Enlarging from half the size loses detail: a 300 x 200 tile is drawn from 150 x 100
            // pixels.
            picture = Stretch(screen, half, 0, 0, width / 2, height / 2, width, height);
            DeleteObject(half);
        }
    } else {
        picture = Stretch(screen, original, r.left, r.top, areaWidth, areaHeight, width, height);
    }
    if (!picture) return FailRender(request, "The tile's picture cannot be made");
    auto* tile = new DIBSubImage(request->Key());
    auto* bitmap = new CBitmap;
    bitmap->Attach(picture);
    tile->SetBitmap(bitmap);
    if (!StoreSubImage(request, tile)) return -1;

    int result = 0;
    // Eleven reports, from 0 to 100, with pauses adding up to about 55 ms for a quick request and
    // 44 ms otherwise. A non-zero answer ends the loop and becomes the result.
    for (int percent = 0; percent <= 100; percent += 10) {
        const int answer = SubImageProgress(tile, percent, nullptr, request->m_pRequestor);
        if (answer != 0) {
            result = answer;
            break;
        }
        Sleep(request->m_bQuick ? 5 : 4);
        if (IsWaiting()) {
            result = kStoppedByWait;
            break;
        }
    }
    // Announced also after an early stop: the tile is in the cache.
    DeliverSubImage(request);
    return result;
}
