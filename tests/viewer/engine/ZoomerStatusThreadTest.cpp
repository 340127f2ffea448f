// The status broadcast under render threads: tile notifications from several threads while the
// user-interface thread registers and unregisters nodes.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/win32/win32_messagebox.h"
#include "tests/support/RecordingStatus.h"
#include "viewer/engine/ZSubImageInfo.h"
#include "viewer/engine/ZoomerStatusMgr.h"

namespace {

using viewer_test::RecordingStatus;

TEST(ZoomerStatusThreads, TileNotificationsWhileNodesComeAndGo) {
    std::atomic<int> boxes{0};
    const MessageBoxSink previous = Win32SetMessageBoxSink([&](HWND, const char*, const char*, unsigned) {
        ++boxes;
        return IDOK;
    });
    ZoomerStatusMgr manager;
    RecordingStatus source(&manager), window(&manager);
    manager.AddRequestor(&window);  // an inactive viewer: in the table only
    constexpr int kRenders = 4, kRounds = 300;
    std::atomic<bool> go{false};
    std::vector<std::thread> renders;
    for (int t = 0; t < kRenders; ++t) {
        renders.emplace_back([&] {
            while (!go) std::this_thread::yield();
            ZSubImageInfo tile;
            for (int i = 0; i < kRounds; ++i) {
                source.SubImageProgress(&tile, i % 100, nullptr, &window);
                source.SubImageReady(&tile, &window);
            }
        });
    }
    go = true;
    // Palettes and rulers register, unregister and die while the renders deliver.
    for (int i = 0; i < kRounds; ++i) {
        auto palette = std::make_unique<RecordingStatus>();
        manager.AddStatus(palette.get());
        manager.AddRequestor(palette.get());
        source.SetZoom(i);
        manager.RemoveStatus(palette.get());
        if (i % 2) manager.RemoveRequestor(palette.get());
        // The others die while still in the table, which must not fill up with them.
    }
    for (std::thread& render : renders) render.join();
    // Every notification reached the window through the table, one per slot.
    EXPECT_EQ(window.Calls().size(), size_t(2 * kRenders * kRounds));
    EXPECT_EQ(boxes, 0);
    Win32SetMessageBoxSink(previous);
}

}  // namespace
