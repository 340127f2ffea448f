#pragma once

#include "viewer/engine/ZoomerSource.h"

// A source that shows a bitmap resource of the program: tiles stretched by the device
// context, with progress in ten steps, for trying out the tile protocol without files.
class DIBSource : public ZoomerSource {
  public:
    // What a render answers when a window started waiting for its renders.
    static constexpr int kStoppedByWait = -10101;

    DIBSource() = default;
    ~DIBSource() override;

    // Null when the resource cannot be loaded.
    ZImageInfo* OpenImageResource(UINT id, const char* name) override;
    void CloseImage(ZImageInfo* image) override;
    int RenderSubImage(ZoomerRequest* request) override;
};
