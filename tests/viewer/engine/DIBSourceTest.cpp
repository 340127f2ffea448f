// The test bitmap source: its image record, tile sizes, quick tiles, samples and the stop when a
// window waits for its renders.
#include <gtest/gtest.h>

#include <climits>
#include <thread>

#include "platform/mfc/GdiObjects.h"
#include "platform/win32/win32_gdi.h"
#include "res/TessalineResources.h"
#include "res/resource.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"
#include "tests/viewer/engine/FakeWindow.h"
#include "viewer/engine/DIBImageInfo.h"
#include "viewer/engine/DIBSource.h"
#include "viewer/engine/ZoomerStatusMgr.h"

namespace {

using viewer_test::FakeWindow;

class DIBSourceTest : public ::testing::Test {
  protected:
    DIBSourceTest() {
        // The program's bitmaps, as its start-up registers them (once: look-ups take the first).
        static const bool registered = (tess_mfc::RegisterResources(&TessalineResources()), true);
        (void)registered;
        m_manager.AddStatus(&m_source);
        m_manager.AddRequestor(&m_window);
        m_image = m_source.OpenImageResource(IDB_ZOOMER_TEST, "zoomer test");
    }
    ~DIBSourceTest() override {
        m_window.LetGo();
        m_source.WaitForThreads(nullptr);
        m_source.CloseImage(m_image);
    }

    // Renders a tile and shows it. Waiting for the render thread would stop its progress.
    ZSubImage* Render(const RECT& rect, double zoom, bool quick) {
        const int before = m_window.ReadySeen();
        m_window.Request(m_image, rect, zoom, 7, quick);
        m_window.AwaitReady(before + 1);
        m_window.Pump();
        return m_window.Shown();
    }

    tess_test::TempDir m_dir;
    tess_test::ScopedRegistry m_registry{m_dir.file("registry.sqlite")};
    ZoomerStatusMgr m_manager;
    DIBSource m_source;
    FakeWindow m_window{m_source};
    ZImageInfo* m_image = nullptr;
};

BITMAP SizeOf(const ZSubImage* tile) {
    BITMAP size{};
    tile->GetBitmap()->GetBitmap(&size);
    return size;
}

TEST_F(DIBSourceTest, TheBitmapResourceOpens) {
    ASSERT_NE(m_image, nullptr);
    EXPECT_EQ(m_image->GetWidth(), 160);
    EXPECT_EQ(m_image->GetHeight(), 120);
    const ZImageDescription& d = m_image->m_vDescriptions.at(0);
    EXPECT_EQ(d.m_sPath, "zoomer test");
    EXPECT_FALSE(d.m_sTitle.empty());
    EXPECT_EQ(d.m_sCreator, "Microsoft");
    EXPECT_EQ(d.m_sFormat, "DDB");
    EXPECT_EQ(d.m_sKind, "8-bit");
    EXPECT_EQ(d.m_xResolution.GetUnit(), PUnit_Inches);
    EXPECT_EQ(d.m_yResolution.GetValue(), 100);
    EXPECT_DOUBLE_EQ(d.m_dWidth, 1.6);
    EXPECT_DOUBLE_EQ(d.m_dHeight, 1.2);
    ASSERT_EQ(m_image->m_vChannels.size(), 3u);
    EXPECT_EQ(m_image->m_vChannels[0].m_sShortName, "R");
    EXPECT_EQ(m_image->m_vChannels[2].m_sName, "Blue");
    EXPECT_EQ(m_image->m_vChannels[1].m_nMax, 255);
    EXPECT_EQ(m_source.OpenImageResource(1, "none"), nullptr);  // no such bitmap
    EXPECT_EQ(m_source.OpenImage(nullptr, "/tmp/x.qpm"), nullptr);
}

TEST_F(DIBSourceTest, TileSizesAndSamples) {
    ASSERT_NE(m_image, nullptr);
    const ZSubImage* tile = Render({0, 0, 99, 99}, 1.0, false);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(SizeOf(tile).bmWidth, 99);  // the last row and column are not part of it
    EXPECT_EQ(SizeOf(tile).bmHeight, 99);
    // Red quarter top left, green top right, blue bottom left.
    const struct {
        POINT at;
        int red, green, blue;
    } pixels[] = {{{10, 10}, 255, 0, 0}, {{90, 10}, 0, 255, 0}, {{10, 70}, 0, 0, 255}, {{90, 70}, 255, 255, 255}};
    for (const auto& p : pixels) {
        EXPECT_EQ(tile->GetSample(0, p.at), p.red) << p.at.x << "," << p.at.y;
        EXPECT_EQ(tile->GetSample(1, p.at), p.green) << p.at.x << "," << p.at.y;
        EXPECT_EQ(tile->GetSample(2, p.at), p.blue) << p.at.x << "," << p.at.y;
    }
    EXPECT_EQ(tile->GetSample(0, POINT{99, 10}), INT_MIN);  // right of the tile
    EXPECT_EQ(tile->GetSample(0, POINT{10, -1}), INT_MIN);
    EXPECT_EQ(tile->GetSample(3, POINT{10, 10}), INT_MIN);

    // A quick tile at zoom 2 of a 50 x 50 area, through a 50 x 50 picture, is 100 x 100.
    const ZSubImage* quick = Render({10, 10, 60, 60}, 2.0, true);
    ASSERT_NE(quick, nullptr);
    EXPECT_TRUE(quick->m_bQuick);
    EXPECT_EQ(SizeOf(quick).bmWidth, 100);
    EXPECT_EQ(SizeOf(quick).bmHeight, 100);
    EXPECT_EQ(quick->GetSample(0, POINT{20, 20}), 255);
    EXPECT_EQ(quick->GetSample(1, POINT{20, 20}), 0);
    EXPECT_EQ(m_window.ProgressSeen().back().percent, 100);
}

TEST_F(DIBSourceTest, AWaitingWindowStopsTheProgress) {
    ASSERT_NE(m_image, nullptr);
    // At 20 percent the window starts waiting for its renders; the render stops at its next
    // check and still announces its tile.
    std::atomic<bool> reached{false};
    m_window.onProgress = [&](double percent) {
        if (percent != 20) return;
        reached = true;
        while (!m_source.IsWaiting()) std::this_thread::yield();
    };
    m_window.Request(m_image, {0, 0, 49, 49}, 1.0, 7, false);
    while (!reached) std::this_thread::yield();
    m_source.WaitForThreads(&m_window);
    m_window.onProgress = nullptr;
    m_window.Pump();
    std::vector<double> percents;
    for (const auto& p : m_window.ProgressSeen()) percents.push_back(p.percent);
    EXPECT_EQ(percents, (std::vector<double>{0, 10, 20}));
    EXPECT_EQ(m_window.ReadySeen(), 1);
    EXPECT_NE(m_window.Shown(), nullptr);
}

TEST_F(DIBSourceTest, ANonZeroAnswerEndsTheProgress) {
    ASSERT_NE(m_image, nullptr);
    m_manager.AddStatus(&m_window);  // only an observer's answer reaches the source
    m_window.AnswerFrom(30, 7);
    const ZSubImage* tile = Render({0, 0, 49, 49}, 1.0, false);
    ASSERT_NE(tile, nullptr);  // announced all the same
    const auto progress = m_window.ProgressSeen();
    EXPECT_EQ(progress.back().percent, 30);
    EXPECT_EQ(m_window.ReadySeen(), 1);
    m_window.LetGo();
    m_source.WaitForThreads(nullptr);  // the render drops its hold after the announcement
    EXPECT_EQ(tile->GetHoldCount(), 0);
}

}  // namespace
