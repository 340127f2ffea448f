#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "viewer/engine/ZSubImage.h"
#include "viewer/engine/ZoomerSource.h"

namespace viewer_test {

// A tile with a small DIB section as its picture: 24 bits per pixel, or 8 with a table of 16
// greys.
class TestTile : public ZSubImage {
  public:
    explicit TestTile(const ZSubImageInfo& key, int width = 4, int height = 4, int bits = 24);
    int GetSample(int, const POINT&) const override { return 0; }
};

// A gate that renders wait at until the test opens it.
class Gate {
  public:
    void Open();
    void Wait();
    // Returns once count renders are waiting at the gate.
    void AwaitWaiting(int count);

  private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_waiting = 0;
};

// A source whose renders make a TestTile, optionally wait at a gate first, and record what
// they were given.
class TestSource : public ZoomerSource {
  public:
    ~TestSource() override { WaitForThreads(nullptr); }

    int RenderSubImage(ZoomerRequest* request) override;

    // Before the tile is made; a non-zero answer ends the render with it (as a failure).
    std::function<int(ZoomerRequest*)> before;
    Gate* gate = nullptr;

    struct Render {
        ZSubImageInfo key;
        const ZSubImage* base;
        int result;
    };
    std::vector<Render> Renders();

  private:
    std::mutex m_lock;
    std::vector<Render> m_renders;
};

}  // namespace viewer_test
