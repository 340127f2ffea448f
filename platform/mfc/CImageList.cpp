/*
 * Keeps an image list as a row of equal-sized ARGB pictures and serves it both through functions
 * on a handle and through CImageList, which forwards to them. Bitmaps are read by Pixels and cut
 * by AddImages into pictures whose alpha takes the place of the mask. They leave through
 * ImageList_Draw, as a QImage, or joined into one bitmap that ImageList_GetImageInfo builds on
 * request and rebuilds after an add. A list and its CImageList point at each other, so attaching,
 * detaching and destroying must change both sides.
 */
#include "platform/mfc/CImageList.h"

#include <QImage>
#include <QPainter>
#include <cstring>
#include <vector>

#include "platform/mfc/CDC.h"

struct _IMAGELIST {
    int cx = 0, cy = 0;
    std::vector<QImage> images;  // ARGB32, transparent where masked
    CBitmap strip;               // the images side by side, for GetImageInfo
    bool stripStale = true;
    // The CImageList attached to this list, not owned. ImageList_Destroy clears that object's
    // handle through it, so the object does not keep a pointer to a deleted list.
    CImageList* wrapper = nullptr;
};

namespace {

// The bitmap's pixels, rows top first, 32 bits each; null when it cannot be read.
QImage Pixels(HBITMAP bitmap) {
    BITMAP bm{};
    if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return {};
    QImage image(bm.bmWidth, bm.bmHeight, QImage::Format_RGB32);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = bm.bmWidth;
    // A negative height asks for the rows top first, as QImage stores them; a positive one would
    // give the picture upside down.
    info.bmiHeader.biHeight = -bm.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = CreateCompatibleDC(nullptr);
    // At 32 bits a row takes width * 4 bytes in both layouts, without padding, so the rows can go
    // straight into the image's buffer.
    int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(bm.bmHeight), image.bits(), &info, DIB_RGB_COLORS);
    DeleteDC(screen);
    return rows == bm.bmHeight ? image : QImage();
}

// Cuts the strip into images of the list's size; masked(x, y) says where it is transparent.
template <class Masked>
int AddImages(HIMAGELIST list, const QImage& strip, Masked masked) {
    if (!list || strip.isNull() || list->cx <= 0 || strip.width() < list->cx) return -1;
    const int first = static_cast<int>(list->images.size());
    // Cuts whole images only: with cx 16 a strip 50 wide gives images at 0, 16 and 32, and its
    // last 2 columns are dropped.
    for (int left = 0; left + list->cx <= strip.width(); left += list->cx) {
        QImage image(list->cx, list->cy, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // A strip lower than the list's images leaves their remaining rows transparent; a higher
        // one is cut off at cy.
        for (int y = 0; y < std::min(list->cy, strip.height()); ++y)
            for (int x = 0; x < list->cx; ++x)
                if (!masked(left + x, y)) image.setPixel(x, y, strip.pixel(left + x, y) | 0xFF000000u);
        list->images.push_back(std::move(image));
    }
    list->stripStale = true;
    return first;
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT, int, int) {
    if (cx <= 0 || cy <= 0) return nullptr;
    auto* list = new _IMAGELIST;
    list->cx = cx;
    list->cy = cy;
    return list;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
    if (!list) return FALSE;
    if (list->wrapper) list->wrapper->m_hImageList = nullptr;
    delete list;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) { return list ? static_cast<int>(list->images.size()) : 0; }

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
    if (!list) return FALSE;
    if (cx) *cx = list->cx;
    if (cy) *cy = list->cy;
    return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
    const QImage pixels = Pixels(image), masks = mask ? Pixels(mask) : QImage();
    // The mask is looked up at the strip's coordinates, not the single image's. Without a mask, or
    // beyond the edges of a smaller one, pixels stay opaque.
    return AddImages(list, pixels, [&masks](int x, int y) {
        return !masks.isNull() && x < masks.width() && y < masks.height() && (masks.pixel(x, y) & 0xFFFFFFu) != 0;
    });
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask) {
    const QImage pixels = Pixels(image);
    // A COLORREF has red in its lowest byte and a QRgb has blue there, so the colour is rebuilt
    // before comparing: COLORREF 0xFF0000, blue, becomes 0x0000FF.
    const QRgb key = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask));
    return AddImages(list, pixels, [&](int x, int y) {
        return mask != CLR_NONE && (pixels.pixel(x, y) & 0xFFFFFFu) == (key & 0xFFFFFFu);
    });
}

BOOL ImageList_Draw(HIMAGELIST list, int image, HDC hdc, int x, int y, UINT) {
    CDC* dc = CDC::FromHandle(hdc);
    if (!list || image < 0 || image >= ImageList_GetImageCount(list) || !dc) return FALSE;
    const QImage& picture = list->images[static_cast<size_t>(image)];
    if (QPainter* painter = dc->GetPainter()) {
        painter->drawImage(QPoint(x, y), picture);
        return TRUE;
    }
    // Surfaces the toolkit cannot paint take the opaque pixels one by one.
    for (int py = 0; py < picture.height(); ++py)
        for (int px = 0; px < picture.width(); ++px)
            if (QRgb p = picture.pixel(px, py); qAlpha(p) != 0)
                dc->SetPixelV(x + px, y + py, RGB(qRed(p), qGreen(p), qBlue(p)));
    return TRUE;
}

BOOL ImageList_GetImageInfo(HIMAGELIST list, int image, IMAGEINFO* info) {
    if (!list || !info || image < 0 || image >= ImageList_GetImageCount(list)) return FALSE;
    if (list->stripStale) {
        const int count = ImageList_GetImageCount(list);
        std::vector<uint32_t> bits(static_cast<size_t>(list->cx * count * list->cy));
        // A strip row holds that row of every image in turn. With two images 16 wide, pixel (3, 1)
        // of image 1 lands at 1 * 32 + 16 + 3 = 51. Transparent pixels come out black, as their
        // alpha is dropped.
        for (int i = 0; i < count; ++i)
            for (int y = 0; y < list->cy; ++y)
                for (int x = 0; x < list->cx; ++x)
                    bits[static_cast<size_t>(y * list->cx * count + i * list->cx + x)] =
                        list->images[static_cast<size_t>(i)].pixel(x, y) & 0xFFFFFFu;
        BITMAPINFO bmi{};
        bmi.bmiHeader = {sizeof bmi.bmiHeader, list->cx * count, -list->cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* target = nullptr;
        // The previous bitmap goes before the new one is attached, so a handle taken from an
        // earlier IMAGEINFO does not last past a rebuild.
        list->strip.DeleteObject();
        list->strip.Attach(CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &target, nullptr, 0));
        if (target) std::memcpy(target, bits.data(), bits.size() * sizeof bits[0]);
        list->stripStale = false;
    }
    *info = IMAGEINFO{static_cast<HBITMAP>(list->strip.GetSafeHandle()), nullptr, 0, 0,
                      RECT{image * list->cx, 0, (image + 1) * list->cx, list->cy}};
    return TRUE;
}

namespace tess_mfc {
QImage ImageListImage(HIMAGELIST list, int image) {
    if (!list || image < 0 || image >= ImageList_GetImageCount(list)) return {};
    return list->images[static_cast<size_t>(image)];
}
}  // namespace tess_mfc

CImageList::~CImageList() { DeleteImageList(); }

CImageList* CImageList::FromHandle(HIMAGELIST list) { return list ? list->wrapper : nullptr; }

BOOL CImageList::Attach(HIMAGELIST list) {
    // Keeps the pairing one to one: an object that already has a list, or a list that already has
    // an object, is refused and nothing changes.
    if (!list || m_hImageList || list->wrapper) return FALSE;
    m_hImageList = list;
    list->wrapper = this;
    return TRUE;
}

// Unlinks both sides and hands the list to the caller, who must then destroy it or attach it
// again.
HIMAGELIST CImageList::Detach() {
    HIMAGELIST list = m_hImageList;
    if (list) list->wrapper = nullptr;
    m_hImageList = nullptr;
    return list;
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
    // The handle is tested before anything is created; otherwise Attach would refuse the new list
    // and nobody would own it. A size of zero or less makes Attach fail on null.
    return !m_hImageList && Attach(ImageList_Create(cx, cy, flags, initial, grow));
}

// Detach runs first, so ImageList_Destroy finds no wrapper to clear. Calling this twice is
// harmless: the second call finds no handle and returns FALSE.
BOOL CImageList::DeleteImageList() { return m_hImageList && ImageList_Destroy(Detach()); }

int CImageList::Add(CBitmap* image, CBitmap* mask) {
    // A null image goes on as a null handle, which Pixels turns into a null picture, so the answer
    // is -1.
    return ImageList_Add(m_hImageList, image ? static_cast<HBITMAP>(*image) : nullptr,
                         mask ? static_cast<HBITMAP>(*mask) : nullptr);
}

int CImageList::Add(CBitmap* image, COLORREF mask) {
    return ImageList_AddMasked(m_hImageList, image ? static_cast<HBITMAP>(*image) : nullptr, mask);
}

BOOL CImageList::Draw(CDC* dc, int image, POINT at, UINT style) {
    return dc && ImageList_Draw(m_hImageList, image, dc->GetSafeHdc(), at.x, at.y, style);
}
