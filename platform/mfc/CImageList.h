// Image lists: rows of equal-sized images, each with its mask, drawn by index (tab and tool
// bar images). An image list handle names the list; the object that speaks for it is found
// from the handle.
#pragma once

#include "platform/mfc/GdiObjects.h"
#include "platform/mfc/GeometryTypes.h"

class CDC;
class QImage;

typedef struct _IMAGELIST* HIMAGELIST;

#ifndef CLR_NONE
#define CLR_NONE 0xFFFFFFFFu
#endif
#ifndef CLR_DEFAULT
#define CLR_DEFAULT 0xFF000000u
#endif

#define ILC_MASK 0x00000001u
#define ILC_COLOR 0x00000000u
#define ILC_COLOR24 0x00000018u
#define ILC_COLOR32 0x00000020u
#define ILD_NORMAL 0x00000000u
#define ILD_TRANSPARENT 0x00000001u

struct IMAGEINFO {
    HBITMAP hbmImage;
    HBITMAP hbmMask;
    int Unused1;
    int Unused2;
    RECT rcImage;  // the image's place in hbmImage
};

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// Adds as many images as the bitmap is wide; the index of the first, or -1. A mask pixel that
// is set makes the image transparent there.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// The pixels of colour mask are transparent (CLR_NONE: none).
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask);
// ILD_TRANSPARENT (and ILD_NORMAL, as the lists have no background colour) leave the masked
// pixels as they are.
BOOL ImageList_Draw(HIMAGELIST list, int image, HDC hdc, int x, int y, UINT style);
// FALSE for an index outside the list. The bitmaps stay the list's.
BOOL ImageList_GetImageInfo(HIMAGELIST list, int image, IMAGEINFO* info);

namespace tess_mfc {
// The image at index, transparent where masked; null outside the list.
QImage ImageListImage(HIMAGELIST list, int image);
}  // namespace tess_mfc

class CImageList {
  public:
    CImageList() = default;
    virtual ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // The object attached to the handle, null when none is.
    static CImageList* FromHandle(HIMAGELIST list);
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    operator HIMAGELIST() const { return m_hImageList; }
    BOOL Attach(HIMAGELIST list);
    HIMAGELIST Detach();

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    BOOL DeleteImageList();
    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    int Add(CBitmap* image, CBitmap* mask);
    int Add(CBitmap* image, COLORREF mask);
    BOOL Draw(CDC* dc, int image, POINT at, UINT style);
    BOOL GetImageInfo(int image, IMAGEINFO* info) const { return ImageList_GetImageInfo(m_hImageList, image, info); }

    HIMAGELIST m_hImageList = nullptr;
};
