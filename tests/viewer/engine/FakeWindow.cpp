/*
 * Carries tiles from the render threads to the test thread. Request records the wanted tile, the
 * ready notification moves that record to the posted list, and Pump later looks the tile up and
 * shows it. The shown tile is held until Show or LetGo releases it. m_lock covers the pending,
 * posted and counted state that both sides touch.
 */
#include "tests/viewer/engine/FakeWindow.h"

namespace viewer_test {

FakeWindow::~FakeWindow() {
    // Render threads call back into this object, so they must be finished before its tile and
    // members go.
    m_source.WaitForThreads(this);
    LetGo();
    Detach();
}

void FakeWindow::Request(ZImageInfo* image, const RECT& rect, double zoom, std::uint32_t mask, bool quick) {
    {
        // The request is recorded before the source hears of it, because a render thread may
        // announce the tile before RequestSubImage returns.
        std::lock_guard<std::mutex> hold(m_lock);
        m_pPending = std::make_unique<ZSubImageInfo>(image, rect, zoom, mask, quick);
    }
    if (ZSubImage* hit = m_source.RequestSubImage(this, image, rect, zoom, mask, quick, true)) Show(hit);
}

void FakeWindow::Show(ZSubImage* tile) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_pPending.reset();
    if (m_pShown) m_pShown->Release();
    m_pShown = tile;
}

void FakeWindow::Pump() {
    std::vector<std::unique_ptr<ZSubImageInfo>> posted;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // The list is taken out under the lock and walked without it: Show and Request lock the
        // same mutex, which is not recursive.
        posted.swap(m_posted);
    }
    for (const auto& key : posted) {
        if (ZSubImage* tile = m_source.FindPostedSubImage(*key)) Show(tile);
        // As the viewer's pane does: a tile the cache let go before it was taken is asked for again.
        else if (!HasPending()) Request(key->m_pImage, key->m_rRect, key->m_dZoom, key->m_nChannelMask, key->m_bQuick);
    }
}

void FakeWindow::LetGo() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_pShown) m_pShown->Release();
    m_pShown = nullptr;
}

void FakeWindow::OnSubImageReady(ZSubImageInfo* tile, ZoomerStatus* requestor) {
    if (requestor != this) return;
    std::lock_guard<std::mutex> hold(m_lock);
    ++m_ready;
    m_readyChanged.notify_all();
    // A tile that is no longer the pending one is counted but not posted.
    if (m_pPending && *m_pPending == *tile) m_posted.push_back(std::move(m_pPending));
}

int FakeWindow::OnSubImageProgress(ZSubImageInfo* tile, double percent, const char* message, ZoomerStatus* requestor) {
    if (requestor != this) return 0;
    // Called without the lock, so the callback may block or use this window's own methods.
    if (onProgress) onProgress(percent);
    std::lock_guard<std::mutex> hold(m_lock);
    m_progress.push_back({percent, message ? message : ""});
    if (percent == -1.0 && m_pPending && *m_pPending == *tile) m_pPending.reset();
    return percent >= m_answerFrom ? m_answer : 0;
}

bool FakeWindow::HasPending() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_pPending != nullptr;
}

std::vector<FakeWindow::Progress> FakeWindow::ProgressSeen() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_progress;
}

void FakeWindow::AwaitReady(int count) {
    std::unique_lock<std::mutex> hold(m_lock);
    m_readyChanged.wait(hold, [&] { return m_ready >= count; });
}

int FakeWindow::ReadySeen() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_ready;
}

void FakeWindow::AnswerFrom(double percent, int answer) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_answerFrom = percent;
    m_answer = answer;
}

}  // namespace viewer_test
