// The raster-file source on files of the test's own: opening, the tile's picture and its
// progress, channel switches from a base tile, failures, and renders side by side.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

#include "core/base/ErrStack.h"
#include "platform/mfc/GdiObjects.h"
#include "platform/win32/win32_gdi.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"
#include "tests/viewer/engine/FakeWindow.h"
#include "tests/viewer/engine/QPMFixture.h"
#include "tests/viewer/engine/TestSource.h"
#include "viewer/engine/QPMInkConverter.h"
#include "viewer/engine/QPMSubImage.h"
#include "viewer/engine/QPMZoomerSource.h"
#include "viewer/engine/ZImageInfo.h"
#include "viewer/engine/ZoomerStatusMgr.h"

namespace {

using viewer_test::FakeWindow;
using viewer_test::QPMFixture;

// Holds one source, one window and at most one open image for each test. Members are built in the
// order declared and destroyed in reverse: the registry file needs the directory, and the window
// needs the source, so these must keep their order.
class QPMZoomerSourceTest : public ::testing::Test {
  protected:
    // Source and window are both made known to the manager before a test sends its first request.
    QPMZoomerSourceTest() {
        m_manager.AddStatus(&m_source);
        m_manager.AddRequestor(&m_window);
    }
    // The order matters: the window gives up its tile, then all renders end, and only then is the
    // image closed, since a running render still reads from it. The image is null if a test opened
    // none or has closed it itself.
    ~QPMZoomerSourceTest() override {
        m_window.LetGo();
        m_source.WaitForThreads(nullptr);
        if (m_image) m_source.CloseImage(m_image);
    }

    // A failed ASSERT leaves only this method, not the test that called it. It returns void
    // because the ASSERT macros require that.
    void Open(const QPMFixture& fixture) {
        const std::string path = m_dir.file("page.qpm");
        ASSERT_TRUE(fixture.Write(path));
        ErrStack errors;
        m_image = m_source.OpenImage(&errors, path.c_str());
        ASSERT_NE(m_image, nullptr) << errors.Format("\n");
    }
    // Renders one tile from start to end: the request starts the work, the wait lets the threads
    // finish, and Pump lets the window take up the tile. The result is null if the window shows
    // nothing or a tile of another kind. The window holds the tile, so callers do not release it.
    QPMSubImage* Render(const RECT& rect, double zoom, uint32_t mask, bool quick = false) {
        m_window.Request(m_image, rect, zoom, mask, quick);
        m_source.WaitForThreads(&m_window);
        m_window.Pump();
        return dynamic_cast<QPMSubImage*>(m_window.Shown());
    }

    tess_test::TempDir m_dir;
    tess_test::ScopedRegistry m_registry{m_dir.file("registry.sqlite")};
    ZoomerStatusMgr m_manager;
    QPMZoomerSource m_source;
    FakeWindow m_window{m_source};
    ZImageInfo* m_image = nullptr;
};

// Every pixel of the tile's picture is its samples mixed by the ink converter.
void ExpectPictureOfSamples(const QPMSubImage& tile, const std::vector<ZChannel>& channels, uint32_t mask) {
    DIBSECTION dib{};
    ASSERT_EQ(GetObjectA(static_cast<HBITMAP>(*tile.GetBitmap()), sizeof dib, &dib), int(sizeof dib));
    ASSERT_EQ(dib.dsBmih.biWidth, tile.GetWidth());
    // A negative height means that the rows run from the top down, so row y of the tile is row y
    // in memory.
    ASSERT_EQ(dib.dsBmih.biHeight, -tile.GetHeight());
    ASSERT_EQ(dib.dsBmih.biBitCount, 24);
    QPMInkConverter converter;
    converter.Init(channels, mask);
    const auto* bits = static_cast<const uint8_t*>(dib.dsBm.bmBits);
    // Rows of a DIB are padded to a multiple of four bytes: 25 pixels take 75 bytes and occupy 76.
    const size_t stride = (size_t(tile.GetWidth()) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> samples(channels.size());
    for (int y = 0; y < tile.GetHeight(); ++y) {
        for (int x = 0; x < tile.GetWidth(); ++x) {
            // GetSample answers -1 outside the tile, but x, y and c stay in range here, so the
            // cast to a byte loses nothing.
            for (size_t c = 0; c < channels.size(); ++c) samples[c] = uint8_t(tile.GetSample(int(c), POINT{x, y}));
            uint8_t bgr[3];
            converter.Convert(samples.data(), bgr);
            ASSERT_EQ(0, std::memcmp(bgr, bits + stride * size_t(y) + 3 * size_t(x), 3)) << x << "," << y;
        }
    }
}

// A null or empty path is turned down without an error entry, while a file of the wrong depth
// leaves its reason as the first entry.
TEST_F(QPMZoomerSourceTest, OpensOnlyWhatItCanShow) {
    ErrStack errors;
    EXPECT_EQ(m_source.OpenImage(&errors, nullptr), nullptr);
    EXPECT_EQ(m_source.OpenImage(&errors, ""), nullptr);
    EXPECT_TRUE(errors.IsEmpty());
    QPMFixture eightBit;
    eightBit.bits = 8;
    ASSERT_TRUE(eightBit.Write(m_dir.file("8bit.tif")));
    EXPECT_EQ(m_source.OpenImage(&errors, m_dir.file("8bit.tif").c_str()), nullptr);
    ASSERT_FALSE(errors.IsEmpty());
    EXPECT_STREQ(errors.GetEntry(0).GetText(), "Only 1 bit per sample is supported");
    EXPECT_EQ(m_source.OpenImageResource(20700, "bitmap"), nullptr);
}

TEST_F(QPMZoomerSourceTest, TilesArePicturesOfTheirSamples) {
    QPMFixture fixture;
    fixture.width = 101;
    fixture.height = 77;
    fixture.samples = 5;
    fixture.inkNames = {"Cyan", "Magenta", "Yellow", "Black", "Orange"};
    // Four values for each of the five inks, in the order C, M, Y, K. Orange is ink 4, so 4 * 4 +
    // 1 = 17 and 18 are its magenta and yellow.
    fixture.cmykEquivalent.assign(20, 0);
    fixture.cmykEquivalent[17] = fixture.cmykEquivalent[18] = 40000;
    fixture.compression = 5;  // LZW
    Open(fixture);
    // Sizes follow from the inclusive rectangle, rounded to the nearest pixel: 101 x 77 at 0.5 is
    // 50.5 x 38.5 and becomes 51 x 39, and at 0.25 it is 25.25 x 19.25 and becomes 25 x 19.
    const struct {
        RECT rect;
        double zoom;
        int width, height;
        bool quick;
    } cases[] = {
        {{0, 0, 100, 76}, 0.5, 51, 39, false},  // whole
        {{3, 5, 90, 70}, 1.0, 88, 66, false},   // partial, from inside a strip
        {{0, 0, 9, 76}, 0.333, 3, 26, false},   // trunc(10 x 0.333 + 0.5) = 3
        {{0, 0, 100, 76}, 0.25, 25, 19, true},
    };
    for (const auto& c : cases) {
        QPMSubImage* tile = Render(c.rect, c.zoom, 0x1F, c.quick);
        ASSERT_NE(tile, nullptr) << c.zoom;
        EXPECT_EQ(tile->GetWidth(), c.width);
        EXPECT_EQ(tile->GetHeight(), c.height);
        EXPECT_EQ(tile->m_bQuick, c.quick);
        ExpectPictureOfSamples(*tile, m_image->m_vChannels, 0x1F);
        EXPECT_EQ(tile->GetSample(5, POINT{0, 0}), -1);  // no such channel
        EXPECT_EQ(tile->GetSample(0, POINT{c.width, 0}), -1);
    }
    DIBSECTION dib{};
    GetObjectA(static_cast<HBITMAP>(*m_window.Shown()->GetBitmap()), sizeof dib, &dib);
    // The header counts pixels per metre: 720 / 0.0254 = 28346.46, cut to a whole number.
    EXPECT_EQ(dib.dsBmih.biXPelsPerMeter, 28346);  // 720 dpi
}

TEST_F(QPMZoomerSourceTest, ProgressRisesToAHundredThenTheTileIsReady) {
    QPMFixture fixture;
    Open(fixture);
    const struct {
        RECT rect;
        double zoom;
    } cases[] = {{{0, 0, 63, 47}, 1.0}, {{0, 20, 63, 23}, 0.5}};  // the second only 2 rows high
    for (const auto& c : cases) {
        // A new window for each case starts with an empty record, so the reports and the single
        // ready notice belong to this request alone.
        FakeWindow window(m_source);
        m_manager.AddRequestor(&window);
        window.Request(m_image, c.rect, c.zoom, 0xF, false);
        m_source.WaitForThreads(&window);
        const auto progress = window.ProgressSeen();
        ASSERT_GE(progress.size(), 3u);
        EXPECT_EQ(progress.front().percent, 2);
        // Equal neighbours are allowed; only a step back is an error. A tile 2 rows high must
        // still give a start, an end and something between.
        for (size_t i = 1; i < progress.size(); ++i) EXPECT_LE(progress[i - 1].percent, progress[i].percent);
        EXPECT_EQ(progress.back().percent, 100);
        EXPECT_EQ(window.ReadySeen(), 1);
        window.Pump();
        window.LetGo();
    }
}

// The second request differs from the first in its mask only, with the bit of black cleared. It
// has to give a new tile that is mixed anew from the same samples.
TEST_F(QPMZoomerSourceTest, SwitchingChannelsReusesTheSamples) {
    QPMFixture fixture;
    Open(fixture);
    QPMSubImage* all = Render({0, 0, 63, 47}, 0.5, 0xF);
    ASSERT_NE(all, nullptr);
    // Taken before the second request, because the window then moves on to another tile.
    const auto samples = all->GetSamples();
    QPMSubImage* noBlack = Render({0, 0, 63, 47}, 0.5, 0x7);
    ASSERT_NE(noBlack, nullptr);
    EXPECT_NE(noBlack, all);
    EXPECT_EQ(noBlack->GetSamples(), samples);  // shared, not read again
    ExpectPictureOfSamples(*noBlack, m_image->m_vChannels, 0x7);
}

TEST_F(QPMZoomerSourceTest, ACorruptStripGivesOneFailure) {
    QPMFixture fixture;
    fixture.shortStrip = 3;
    Open(fixture);
    // With strips of 8 rows, strip 3 holds rows 24 to 31. Both the whole image and the part from
    // row 20 to 30 run into it.
    for (const RECT& rect : {RECT{0, 0, 63, 47}, RECT{0, 20, 40, 30}}) {
        FakeWindow window(m_source);
        m_manager.AddRequestor(&window);
        window.Request(m_image, rect, 1.0, 0xF, false);
        m_source.WaitForThreads(&window);
        int failures = 0;
        for (const auto& p : window.ProgressSeen()) {
            // A percentage of -1 marks a failure, and its message carries the reason. There must
            // be exactly one, with no ready notice after it.
            if (p.percent == -1.0) {
                ++failures;
                EXPECT_EQ(p.message, "Error reading the raster file");
            }
        }
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(window.ReadySeen(), 0);
    }
    // Failures that happen before any reading: a tile too small to show.
    FakeWindow window(m_source);
    m_manager.AddRequestor(&window);
    // Ten pixels at 0.01 round to 0, so the request fails at once and the failure is its only
    // report, without the usual start at 2.
    window.Request(m_image, {0, 0, 9, 9}, 0.01, 0xF, false);
    m_source.WaitForThreads(&window);
    ASSERT_EQ(window.ProgressSeen().size(), 1u);
    EXPECT_EQ(window.ProgressSeen()[0].message, "The tile is too small to show");
}

TEST_F(QPMZoomerSourceTest, AFullCacheRefusesTheTile) {
    QPMFixture fixture;
    Open(fixture);
    std::vector<ZSubImage*> held;
    ZImageInfo other;
    // Fills every slot with a tile that is still referenced, so the cache cannot drop one to make
    // room. The keys differ by their rectangle and name another image, so none can answer the
    // request below.
    for (int i = 0; i < ZoomerCache::kSlots; ++i) {
        auto* tile = new viewer_test::TestTile(ZSubImageInfo(&other, {i, 0, i, 0}, 1.0, 1, false));
        ASSERT_TRUE(m_source.GetCache().Insert(tile));  // held, as by windows
        held.push_back(tile);
    }
    m_window.Request(m_image, {0, 0, 63, 47}, 1.0, 0xF, false);
    m_source.WaitForThreads(&m_window);
    const auto progress = m_window.ProgressSeen();
    ASSERT_FALSE(progress.empty());
    // Only the last report is checked, since progress may have been reported before the tile was
    // refused.
    EXPECT_EQ(progress.back().percent, -1.0);
    EXPECT_EQ(progress.back().message, "The viewer's tile cache has no room for the tile");
    EXPECT_EQ(m_window.ReadySeen(), 0);
    // The references are given back only after the checks; released earlier, the tiles would free
    // slots for the new one.
    for (ZSubImage* tile : held) tile->Release();
}

// All six requests go out before any wait, so that their renders can overlap on the one image.
// Each rectangle is different, so no window can be served with the tile of another.
TEST_F(QPMZoomerSourceTest, RendersSideBySideReadTheirOwnHandles) {
    QPMFixture fixture;
    fixture.width = 400;
    fixture.height = 300;
    fixture.compression = 5;
    Open(fixture);
    std::vector<std::unique_ptr<FakeWindow>> windows;
    for (int i = 0; i < 6; ++i) {
        windows.push_back(std::make_unique<FakeWindow>(m_source));
        m_manager.AddRequestor(windows.back().get());
    }
    for (int i = 0; i < 6; ++i) windows[size_t(i)]->Request(m_image, {i, i * 10, 399 - i, 299}, 0.5, 0xF, false);
    m_source.WaitForThreads(nullptr);
    for (auto& window : windows) {
        window->Pump();
        ASSERT_NE(window->Shown(), nullptr);
        // The windows let go first, yet the tiles stay in the cache until the image is closed.
        window->LetGo();
    }
    // Closing the image takes its tiles out of the cache.
    EXPECT_GT(m_source.GetCache().CountTiles(), 0);
    m_source.CloseImage(m_image);
    // Cleared so that the destructor of the fixture does not close the image a second time.
    m_image = nullptr;
    EXPECT_EQ(m_source.GetCache().CountTiles(), 0);
}

}  // namespace
