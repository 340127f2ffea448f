/*
 * Stands in for a real source in the viewer's tests: a render makes a blank tile without reading a
 * file, then stores and delivers it as a request expects. A test can hold renders at a gate, wait
 * until enough of them stand there, and then let them go. A hook may end a render early with its
 * own result. Each render is recorded under a lock once its outcome is known.
 */
#include "tests/viewer/engine/TestSource.h"

#include <vector>

#include "platform/mfc/GdiObjects.h"
#include "platform/win32/win32_gdi.h"

namespace viewer_test {

TestTile::TestTile(const ZSubImageInfo& key, int width, int height, int bits) : ZSubImage(key) {
    std::vector<unsigned char> record(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* info = reinterpret_cast<BITMAPINFO*>(record.data());
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = -height;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = WORD(bits);
    info->bmiHeader.biCompression = BI_RGB;
    if (bits == 8) {
        info->bmiHeader.biClrUsed = 16;
        // Sixteen even greys from 0 to 15 * 17 = 255.
        for (int i = 0; i < 16; ++i) info->bmiColors[i] = {BYTE(i * 17), BYTE(i * 17), BYTE(i * 17), 0};
    }
    void* pixels = nullptr;
    HBITMAP picture = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    auto* bitmap = new CBitmap;
    bitmap->Attach(picture);
    SetBitmap(bitmap);
}

void Gate::Open() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_open = true;
    m_changed.notify_all();
}

void Gate::Wait() {
    std::unique_lock<std::mutex> hold(m_lock);
    ++m_waiting;
    // Wakes AwaitWaiting, which sleeps on the same condition as the gate, so both sides need
    // notify_all and test their own predicate again.
    m_changed.notify_all();
    m_changed.wait(hold, [this] { return m_open; });
    --m_waiting;
}

void Gate::AwaitWaiting(int count) {
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [&] { return m_waiting >= count; });
}

int TestSource::RenderSubImage(ZoomerRequest* request) {
    if (gate) gate->Wait();
    // Any result but 0 from the hook skips the tile and is recorded and returned as it stands.
    int result = before ? before(request) : 0;
    if (result == 0) {
        if (StoreSubImage(request, new TestTile(request->Key()))) {
            SubImageProgress(request->m_pTile, 100, nullptr, request->m_pRequestor);
            DeliverSubImage(request);
        } else {
            result = -1;
        }
    }
    std::lock_guard<std::mutex> hold(m_lock);
    m_renders.push_back({request->Key(), request->m_pBaseTile, result});
    return result;
}

std::vector<TestSource::Render> TestSource::Renders() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_renders;
}

}  // namespace viewer_test
