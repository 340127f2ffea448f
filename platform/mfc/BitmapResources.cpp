#include "platform/mfc/BitmapResources.h"

#include <QImage>

#include "platform/mfc/ResourceTables.h"
#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_gdi_objects.h"

namespace {

// A resource's bitmap in its own format: BMP bytes as stored, else an image the toolkit reads.
HBITMAP ResourceBitmap(LPCSTR name) {
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);  // the tables are numbered
        return nullptr;
    }
    unsigned id = static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name));
    for (const char* type : {"BITMAP", "PNG"}) {
        const tess_mfc::ResData* data = tess_mfc::FindData(id, type);
        if (!data) continue;
        if (data->size >= 2 && data->bytes[0] == 'B' && data->bytes[1] == 'M')
            return tess_gdi::LoadBitmapBytes(data->bytes, data->size);
        QImage image = QImage::fromData(data->bytes, static_cast<int>(data->size));
        if (!image.isNull()) return tess_gdi::BitmapFromImage(image);
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

// A copy of bitmap at width x height: a device bitmap of the screen's format, a monochrome one,
// or a DIB section of the same format.
HBITMAP Convert(HBITMAP bitmap, int width, int height, bool monochrome, bool section) {
    BITMAP bm{};
    if (!GetObjectA(bitmap, sizeof(bm), &bm)) return nullptr;
    if (width <= 0) width = bm.bmWidth;
    if (height <= 0) height = bm.bmHeight;
    bool sameSize = width == bm.bmWidth && height == bm.bmHeight;
    if (section && sameSize) return bitmap;
    HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSrc = SelectObject(src, bitmap);
    HBITMAP out = nullptr;
    if (section) {
        // A section of the source's format: the memory context holds the source.
        out = CreateCompatibleBitmap(src, width, height);
    } else {
        out = monochrome ? CreateBitmap(width, height, 1, 1, nullptr) : CreateCompatibleBitmap(nullptr, width, height);
    }
    HGDIOBJ oldDst = out ? SelectObject(dst, out) : nullptr;
    if (out) {
        SetStretchBltMode(dst, COLORONCOLOR);
        StretchBlt(dst, 0, 0, width, height, src, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
        SelectObject(dst, oldDst);
    }
    SelectObject(src, oldSrc);
    DeleteDC(src);
    DeleteDC(dst);
    DeleteObject(bitmap);
    return out;
}

}  // namespace

HBITMAP WINAPI LoadBitmapA(HINSTANCE, LPCSTR name) {
    HBITMAP bitmap = ResourceBitmap(name);
    return bitmap ? Convert(bitmap, 0, 0, false, false) : nullptr;
}

HANDLE WINAPI LoadImageA(HINSTANCE, LPCSTR name, UINT type, int width, int height, UINT flags) {
    if (type != IMAGE_BITMAP || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HBITMAP bitmap = (flags & LR_LOADFROMFILE) ? tess_gdi::LoadBitmapFile(name) : ResourceBitmap(name);
    if (!bitmap) return nullptr;
    return Convert(bitmap, width, height, flags & LR_MONOCHROME, flags & LR_CREATEDIBSECTION);
}
