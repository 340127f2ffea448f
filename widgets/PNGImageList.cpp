/*
 * Keeps a vector of full-colour pictures in step with the images of the underlying list.
 */
#include "widgets/PNGImageList.h"

#include <QPainter>

#include "platform/win32/win32_gdi_objects.h"

int PNGImageList::Add(const std::shared_ptr<QImage>& bitmap) {
    int width = 0, height = 0;
    if (!bitmap || bitmap->isNull() || !ImageList_GetIconSize(m_hImageList, &width, &height)) return -1;
    // A wider picture would add several images and part the indexes from the pictures.
    if (bitmap->width() != width || static_cast<size_t>(GetImageCount()) != m_bitmaps.size()) return -1;
    QImage opaque(bitmap->size(), QImage::Format_RGB32);
    // Transparent areas become black and so fall under the mask, as do pixels of the picture that
    // are black themselves.
    opaque.fill(Qt::black);
    {
        // The inner block ends the painter before the image is converted.
        QPainter painter(&opaque);
        painter.drawImage(0, 0, *bitmap);
    }
    CBitmap converted;
    if (!converted.Attach(tess_gdi::BitmapFromImage(opaque))) return -1;
    const int index = ImageList_AddMasked(m_hImageList, converted, RGB(0, 0, 0));
    if (index < 0) return -1;
    // Stored only once the list has accepted the image, which keeps the indexes equal.
    m_bitmaps.push_back(bitmap);
    return index;
}

const QImage* PNGImageList::GetBitmap(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_bitmaps.size()) return nullptr;
    return m_bitmaps[static_cast<size_t>(index)].get();
}
