#pragma once

#include <QImage>
#include <memory>
#include <vector>

#include "platform/mfc/CImageList.h"

// An image list that also keeps each image's full-colour picture, shared with whoever else
// holds it, for a tool bar that paints its buttons from the pictures themselves. The pictures
// stand at the indexes of their images.
class PNGImageList : public CImageList {
  public:
    // Adds the picture as one image: its pixels over opaque black, black masked. The image's
    // index, or -1 when the picture is empty or not exactly one image wide (the caller keeps it).
    int Add(const std::shared_ptr<QImage>& bitmap);
    // The picture of the image at index; null outside the list.
    const QImage* GetBitmap(int index) const;

  private:
    std::vector<std::shared_ptr<QImage>> m_bitmaps;
};
