#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "viewer/engine/ZSubImage.h"
#include "viewer/engine/ZoomerSource.h"
#include "viewer/engine/ZoomerStatus.h"

namespace viewer_test {

// A requestor that keeps tiles as the image window does: one pending request, replaced by the
// next; a ready notification for it is "posted" and shown when the test pumps; the shown tile is
// held until the next one replaces it or LetGo.
class FakeWindow : public ZoomerStatus {
  public:
    explicit FakeWindow(ZoomerSource& source) : m_source(source) {}
    ~FakeWindow() override;

    // Asks for a tile; a cached one is shown at once.
    void Request(ZImageInfo* image, const RECT& rect, double zoom, std::uint32_t mask, bool quick);
    // Shows the posted tiles that are still in the cache.
    void Pump();
    void LetGo();

    void OnSubImageReady(ZSubImageInfo* tile, ZoomerStatus* requestor) override;
    int OnSubImageProgress(ZSubImageInfo* tile, double percent, const char* message, ZoomerStatus* requestor) override;

    ZSubImage* Shown() const { return m_pShown; }
    bool HasPending();
    struct Progress {
        double percent;
        std::string message;
    };
    std::vector<Progress> ProgressSeen();
    int ReadySeen();
    // Returns once count tiles were announced here, without waiting for the render threads as
    // a closing window does (which sets the source's waiting flag).
    void AwaitReady(int count);
    // The answer to progress reports from the given percentage on.
    void AnswerFrom(double percent, int answer);
    // Called on the render thread with each progress report addressed here, before the answer.
    std::function<void(double percent)> onProgress;

  private:
    void Show(ZSubImage* tile);

    ZoomerSource& m_source;
    std::mutex m_lock;  // the notifications come on render threads
    std::condition_variable m_readyChanged;
    std::unique_ptr<ZSubImageInfo> m_pPending;
    std::vector<std::unique_ptr<ZSubImageInfo>> m_posted;
    ZSubImage* m_pShown = nullptr;
    std::vector<Progress> m_progress;
    int m_ready = 0;
    double m_answerFrom = 1000;
    int m_answer = 0;
};

}  // namespace viewer_test
