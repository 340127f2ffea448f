/*
 * Declares a status node for tests that remembers what it was told. The overrides feed one private
 * list through Record, and tests read it back through Calls. The list is guarded by a mutex, as
 * handlers and the test may run on different threads.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "viewer/engine/ZoomerStatus.h"

namespace viewer_test {

// A node that writes every notification it receives as one line, "OnZoom 1.5", and answers
// progress with a fixed reply.
class RecordingStatus : public ZoomerStatus {
  public:
    explicit RecordingStatus(ZoomerStatusMgr* manager = nullptr, int progressReply = 0)
        : ZoomerStatus(manager), m_progressReply(progressReply) {}
    // Detaches here, while the overrides, the lock and the list still exist. By the time the base
    // destructor runs they are gone, and a late notification could no longer be recorded.
    ~RecordingStatus() override { Detach(); }

    std::vector<std::string> Calls() const;
    void ClearCalls();

    void OnCursorPos(int x, int y) override;
    void OnChannels(const std::vector<ZChannel>* channels) override;
    void OnChannelValue(int channel, int value, int shown) override;
    void OnImageInfo(const std::vector<ZImageDescription>* descriptions) override;
    void OnMode(ZoomerModeType mode) override;
    void OnOrigin(int x, int y) override;
    void OnOriginScreenPos(int x, int y) override;
    void OnPaletteClosed(int kind) override;
    void OnViewRect(int left, int top, int right, int bottom) override;
    void OnCursorImagePos(int x, int y) override;
    void OnSubImageReady(ZSubImageInfo* tile, ZoomerStatus* requestor) override;
    int OnSubImageProgress(ZSubImageInfo* tile, double percent, const char* message, ZoomerStatus* requestor) override;
    void OnResolution(const PResolution* x, const PResolution* y) override;
    void OnSelection(double left, double top, double right, double bottom) override;
    void OnUnits(int unit) override;
    void OnZoom(double zoom) override;

  private:
    void Record(std::string call);

    // Mutable because Calls is const and still has to lock.
    mutable std::mutex m_lock;  // tile notifications arrive on render threads
    std::vector<std::string> m_calls;
    // Set only in the constructor, so it is read without the lock.
    int m_progressReply;
};

}  // namespace viewer_test
