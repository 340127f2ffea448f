#pragma once

#include "viewer/engine/ZSubImage.h"

// A tile of the test bitmap source: its picture alone.
class DIBSubImage : public ZSubImage {
  public:
    explicit DIBSubImage(const ZSubImageInfo& key) : ZSubImage(key) {}

    // Channel 0 red, 1 green, 2 blue of the picture's pixel; -2147483648 for a point outside the
    // picture or another channel.
    int GetSample(int channel, const POINT& point) const override;
};
