#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "viewer/engine/ZSubImage.h"
#include "viewer/engine/ZoomerSource.h"

namespace viewer_test {

// A tile whose picture tells where each of its pixels comes from: red = image column & 255,
// green = image row & 255, blue 0x40 for a quick tile and 0xC0 for a full one. The sample of
// channel c at a tile point is c * 100000 + x * 1000 + y.
class PatternTile : public ZSubImage {
  public:
    explicit PatternTile(const ZSubImageInfo& key);
    int GetSample(int channel, const POINT& p) const override { return channel * 100000 + p.x * 1000 + p.y; }
    static constexpr int kQuickBlue = 0x40;
    static constexpr int kFullBlue = 0xC0;
};

// A source of images of any size whose renders make PatternTiles on their threads; a render
// may wait at the test's gate or fail with the test's reason first.
class PatternSource : public ZoomerSource {
  public:
    ~PatternSource() override { WaitForThreads(nullptr); }

    ZImageInfo* OpenImage(ErrStack* errors, const char* path) override;
    void CloseImage(ZImageInfo* image) override;
    int RenderSubImage(ZoomerRequest* request) override;

    int width = 100, height = 50, channels = 4;
    double dpi = 72.0;
    // Renders wait until it holds (checked every millisecond) unless it is empty.
    std::function<bool()> hold;
    // A non-empty reason makes every render fail with it.
    std::string failWith;
    std::vector<ZSubImageInfo> Renders();
    std::vector<ZImageInfo*> Closed();

  private:
    std::mutex m_lock;
    std::vector<ZSubImageInfo> m_renders;
    std::vector<ZImageInfo*> m_closed;
};

}  // namespace viewer_test
