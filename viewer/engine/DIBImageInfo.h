#pragma once

#include "viewer/engine/ZImageInfo.h"

class CBitmap;

// A bitmap resource opened by the test bitmap source; owns the bitmap (a DIB section).
class DIBImageInfo : public ZImageInfo {
  public:
    // name: what the image was opened under; the bitmap is taken over.
    DIBImageInfo(const char* name, CBitmap* bitmap);
    ~DIBImageInfo() override;

    CBitmap* GetBitmap() const { return m_pBitmap; }

  private:
    CBitmap* m_pBitmap;
};
