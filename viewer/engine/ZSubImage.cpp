#include "viewer/engine/ZSubImage.h"

#include "platform/mfc/GdiObjects.h"

ZSubImage::ZSubImage(const ZSubImageInfo& key) : ZSubImageInfo(key) {}

ZSubImage::~ZSubImage() {
    delete m_pBitmap;
    delete m_pPalette;
}

void ZSubImage::SetBitmap(CBitmap* bitmap) {
    if (bitmap == m_pBitmap) return;
    delete m_pBitmap;
    m_pBitmap = bitmap;
}

void ZSubImage::SetPalette(CPalette* palette) {
    if (palette == m_pPalette) return;
    delete m_pPalette;
    m_pPalette = palette;
}

void ZSubImage::Release() {
    // A release without a hold would let the cache delete a tile someone else holds.
    int holds = m_nHolds.load();
    while (holds > 0 && !m_nHolds.compare_exchange_weak(holds, holds - 1)) {}
}
