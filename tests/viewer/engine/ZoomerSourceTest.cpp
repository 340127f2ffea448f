// The tile protocol with render threads: cache hits without a thread, base tiles, replaced
// requests, failures announced once, and the waits for renders.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/win32/win32_messagebox.h"
#include "tests/support/RecordingStatus.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"
#include "tests/viewer/engine/FakeWindow.h"
#include "tests/viewer/engine/TestSource.h"
#include "viewer/engine/ZImageInfo.h"
#include "viewer/engine/ZoomerStatusMgr.h"

namespace {

using viewer_test::FakeWindow;
using viewer_test::Gate;
using viewer_test::TestSource;

// Message boxes of any thread, captured.
class Boxes {
  public:
    // Setting a sink hands back the one before it, which the destructor reinstates. m_previous is
    // declared last so that the lock and the list already exist when the sink goes in and another
    // thread may call it.
    Boxes()
        : m_previous(Win32SetMessageBoxSink([this](HWND, const char* text, const char*, unsigned) {
              std::lock_guard<std::mutex> hold(m_lock);
              m_texts.push_back(text);
              return IDOK;
          })) {}
    ~Boxes() { Win32SetMessageBoxSink(m_previous); }
    // Returns a copy made under the lock, since a render thread may add a text while the test
    // reads.
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_texts;
    }

  private:
    std::mutex m_lock;
    std::vector<std::string> m_texts;
    MessageBoxSink m_previous;
};

class ZoomerSourceTest : public ::testing::Test {
  protected:
    ZoomerSourceTest() {
        m_manager.AddStatus(&m_source);
        m_manager.AddRequestor(&m_window);
    }

    tess_test::TempDir m_dir;
    // Members go in reverse order: the source, whose destructor waits for its renders, is
    // destroyed before the image, the manager, the registry and the directory, so a late render
    // still finds them.
    tess_test::ScopedRegistry m_registry{m_dir.file("registry.sqlite")};
    ZoomerStatusMgr m_manager;
    ZImageInfo m_image;
    TestSource m_source;
    FakeWindow m_window{m_source};

    // Until the renders are over and their tiles taken: a tile the cache let go is asked for again.
    void Settle() {
        // Pumping can start another render, so one wait is not enough. The body runs at least once
        // because finished tiles need a pump even when no thread is left.
        do {
            m_source.WaitForThreads(nullptr);
            m_window.Pump();
        } while (m_source.HasThreads(nullptr));
    }
    void ExpectNothingHeld() {
        // PeekSlot adds no hold of its own, so a count above 0 is a leftover that would keep the
        // tile from eviction. Call this only after the renders have ended and the window has let
        // go.
        for (int i = 0; i < ZoomerCache::kSlots; ++i) {
            if (ZSubImage* tile = m_source.GetCache().PeekSlot(i)) {
                EXPECT_EQ(tile->GetHoldCount(), 0) << "slot " << i;
            }
        }
    }
};

TEST_F(ZoomerSourceTest, CachedTilesNeedNoThread) {
    m_window.Request(&m_image, {0, 0, 99, 99}, 1.0, 0x7, false);
    Settle();
    ASSERT_NE(m_window.Shown(), nullptr);
    ASSERT_EQ(m_source.Renders().size(), 1u);

    m_window.Request(&m_image, {10, 10, 50, 50}, 1.0, 0x7, false);  // inside: from the cache
    EXPECT_FALSE(m_source.HasThreads(nullptr));
    // The right edge is 99, not 50: the window was given the whole cached tile that covers its
    // rectangle.
    EXPECT_EQ(m_window.Shown()->m_rRect.right, 99);
    // Another zoom by a hair, or no start: nothing from the cache.
    EXPECT_EQ(m_source.RequestSubImage(&m_window, &m_image, {10, 10, 50, 50}, 1.0000001, 0x7, false, false), nullptr);
    EXPECT_EQ(m_source.Renders().size(), 1u);

    // Fewer channels: a render, given the cached tile as its base.
    ZSubImage* first = m_window.Shown();
    // Mask 0x3 is a subset of 0x7: too few channels for an exact hit, but enough for the cached
    // tile to serve as a base.
    m_window.Request(&m_image, {0, 0, 99, 99}, 1.0, 0x3, false);
    Settle();
    const auto renders = m_source.Renders();
    ASSERT_EQ(renders.size(), 2u);
    // The window has moved on to another tile, so first is used here only as an address to
    // compare.
    EXPECT_EQ(renders[1].base, first);
    EXPECT_EQ(m_window.Shown()->m_nChannelMask, 0x3u);
    m_window.LetGo();
    ExpectNothingHeld();  // the base tile's hold went with its render
}

TEST_F(ZoomerSourceTest, ReplacedRequestsLeaveNoTileHeld) {
    // Scrolling: each request replaces the last before its tile arrives.
    for (int i = 0; i < 200; ++i) {
        // Only every seventh request is followed by a pump, the last at i = 196, so requests 197
        // to 199 are still unpumped when Settle begins.
        m_window.Request(&m_image, {i, 0, i + 99, 99}, 1.0, 0x7, true);
        if (i % 7 == 0) m_window.Pump();
    }
    Settle();
    ASSERT_NE(m_window.Shown(), nullptr);
    EXPECT_EQ(m_window.Shown()->m_rRect.left, 199);  // the last request is shown
    EXPECT_FALSE(m_window.HasPending());
    m_window.LetGo();
    ExpectNothingHeld();
    EXPECT_LE(m_source.GetCache().CountTiles(), ZoomerCache::kSlots);

    // The cache still takes tiles.
    m_window.Request(&m_image, {500, 0, 599, 99}, 1.0, 0x7, true);
    // Holds leaked by replaced requests could fill all the slots and make the cache refuse this
    // tile. The earlier rectangles end at 298, so none of them can answer it.
    Settle();
    ASSERT_NE(m_window.Shown(), nullptr);
    EXPECT_EQ(m_window.Shown()->m_rRect.left, 500);
}

TEST_F(ZoomerSourceTest, AFailedRenderIsAnnouncedOnce) {
    Boxes boxes;
    struct Case {
        const char* what;
        std::function<int(ZoomerRequest*)> before;
        const char* message;
        size_t boxCount;
    };
    // The comma expression stores the reason and then yields -1. Of the three ways to fail, only
    // the exception also raises a message box.
    const Case cases[] = {
        {"a read error", [](ZoomerRequest* r) { return (r->m_sError = "Error reading the raster file", -1); },
         "Error reading the raster file", 0},
        {"an exception", [](ZoomerRequest*) -> int { throw std::runtime_error("bad strip"); }, "bad strip", 1},
        {"a failure without reason", [](ZoomerRequest*) { return -3; }, "The tile could not be rendered", 0},
    };
    int request = 0;
    for (const Case& c : cases) {
        // A new window for each case starts with empty records, so the counts below belong to one
        // render.
        FakeWindow window(m_source);
        m_manager.AddRequestor(&window);
        // Set before the request, because the render thread calls it; the wait at the end of the
        // previous case ensures no render is using the old one.
        m_source.before = c.before;
        const size_t boxesBefore = boxes.Texts().size();
        // The bottom edge runs 9, 10, 11, so each case asks for a tile of its own.
        window.Request(&m_image, {0, 0, 9, 9 + request++}, 1.0, 1, false);
        m_source.WaitForThreads(&window);
        const auto progress = window.ProgressSeen();
        ASSERT_EQ(progress.size(), 1u) << c.what;
        // A percentage of -1 marks the failure; the message beside it carries the reason.
        EXPECT_EQ(progress[0].percent, -1.0) << c.what;
        EXPECT_EQ(progress[0].message, c.message) << c.what;
        EXPECT_EQ(window.ReadySeen(), 0) << c.what;
        EXPECT_FALSE(window.HasPending()) << c.what;  // the window dropped its request
        EXPECT_EQ(boxes.Texts().size() - boxesBefore, c.boxCount) << c.what;
    }
    // The last case adds no box, so the newest text is still the one from the exception.
    EXPECT_EQ(boxes.Texts().back(),
              "The viewer has experienced a crash in it's image pipeline.\nPlease exit and restart this application "
              "immediately.");
}

// An observer whose progress handler throws.
class Throwing : public ZoomerStatus {
  public:
    int OnSubImageProgress(ZSubImageInfo*, double, const char*, ZoomerStatus*) override {
        throw std::logic_error("observer");
    }
};

TEST_F(ZoomerSourceTest, AThrowingObserverGetsTheLogicMessage) {
    Boxes boxes;
    Throwing observer;
    m_manager.AddStatus(&observer);
    m_window.Request(&m_image, {0, 0, 9, 9}, 1.0, 1, false);
    m_source.WaitForThreads(nullptr);
    // Removed only after the wait, so that no render is still calling the observer.
    m_manager.RemoveStatus(&observer);
    const auto texts = boxes.Texts();
    ASSERT_GE(texts.size(), 2u);
    // The first 55 characters suffice: the two texts part at the 44th, "internal" against "image".
    // The order matters too, the logic message coming before the pipeline one.
    EXPECT_EQ(texts[0].substr(0, 55), "The viewer has experienced a crash in it's internal log");
    EXPECT_EQ(texts[1].substr(0, 55), "The viewer has experienced a crash in it's image pipeli");
    ExpectNothingHeld();
}

TEST_F(ZoomerSourceTest, WaitForThreadsReturnsAfterTheRequestorsRenders) {
    Gate mine, theirs;
    FakeWindow other(m_source);
    m_manager.AddRequestor(&other);
    m_source.gate = &mine;
    m_window.Request(&m_image, {0, 0, 9, 9}, 1.0, 1, false);
    m_window.Request(&m_image, {0, 0, 9, 19}, 1.0, 1, false);
    // Both renders must be at the first gate before the source is given the second, or a late one
    // could stop at the wrong gate. It also shows that a replaced request's render keeps running.
    mine.AwaitWaiting(2);
    m_source.gate = &theirs;
    other.Request(&m_image, {0, 0, 9, 29}, 1.0, 1, false);
    theirs.AwaitWaiting(1);
    EXPECT_TRUE(m_source.HasThreads(&m_window));
    EXPECT_TRUE(m_source.HasThreads(&other));

    // The gate opens only once the main thread is seen waiting, which proves that WaitForThreads
    // blocks. Had it returned without waiting, this loop would never end and the join would hang.
    std::thread opener([&] {
        while (!m_source.IsWaiting()) std::this_thread::yield();
        mine.Open();
    });
    m_source.WaitForThreads(&m_window);
    opener.join();
    EXPECT_FALSE(m_source.IsWaiting());
    EXPECT_FALSE(m_source.HasThreads(&m_window));
    EXPECT_EQ(m_source.Renders().size(), 2u);  // both renders ended before the wait did
    EXPECT_TRUE(m_source.HasThreads(&other));  // another window's render does not count
    // The third render is still at this gate, so it has to open before a wait for all requestors,
    // or that wait would never return.
    theirs.Open();
    m_source.WaitForThreads(nullptr);
    EXPECT_EQ(m_source.Renders().size(), 3u);
}

TEST(ZoomerSourceLifetime, ASourceWaitsForItsRendersBeforeItGoes) {
    tess_test::TempDir dir;
    tess_test::ScopedRegistry registry(dir.file("registry.sqlite"));
    ZoomerStatusMgr manager;
    viewer_test::RecordingStatus requestor;
    manager.AddRequestor(&requestor);
    ZImageInfo image;
    // Declared before the source so that it outlives the render waiting at it.
    Gate gate;
    auto source = std::make_unique<TestSource>();
    manager.AddStatus(source.get());
    source->gate = &gate;
    EXPECT_EQ(source->RequestSubImage(&requestor, &image, {0, 0, 9, 9}, 1.0, 1, false, true), nullptr);
    gate.AwaitWaiting(1);
    // The opener needs a plain pointer: reset() clears the unique_ptr while the destructor is
    // still waiting, so reading source from the other thread would be a race.
    TestSource* raw = source.get();
    std::thread opener([&] {
        while (!raw->IsWaiting()) std::this_thread::yield();  // the destructor waits
        gate.Open();
    });
    // The wait sits in TestSource's own destructor, so the members and the RenderSubImage override
    // that the render uses still exist until it ends.
    source.reset();
    opener.join();
    // The render ran to its end, its tile announced, before the source went.
    const auto calls = requestor.Calls();
    ASSERT_FALSE(calls.empty());
    // Being the last call, it shows that nothing was announced after the tile; "me" means it was
    // addressed to this requestor.
    EXPECT_EQ(calls.back(), "OnSubImageReady set me");
}

}  // namespace
