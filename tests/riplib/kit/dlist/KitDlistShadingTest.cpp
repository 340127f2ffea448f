// Shadings in the display list: kept with their own samples, culled by their
// outline, played back through their slot, a continued call finished.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "riplib/kit/dlist/kit_dlist.h"

namespace {

std::vector<std::string> g_calls;
// Chooses how on_linear answers: draw at once, or leave the drawing to a continuation. SetUp puts
// it back to false, so one test's choice doesn't reach the next.
bool g_continue = false;

// Labels a call by its first and last sample, so samples {10, 20, 30} sent to the radial slot read
// "radial 10-30". It needs at least one sample.
std::string describe(const char* slot, const kit_shading* s) {
    const auto* samples = static_cast<const uint8_t*>(s->samples);
    return std::string(slot) + " " + std::to_string(samples[0]) + "-" + std::to_string(samples[s->nsamples - 1]);
}

int on_linear(kit_device*, kit_shading* s) {
    if (!g_continue) {
        g_calls.push_back(describe("linear", s));
        return 0;
    }
    // Like a converting filter: the drawing happens in a continuation.
    static std::string later;
    // The label is built while the shading is at hand; the callback is handed a null pointer and
    // reads the text from this static.
    later = describe("continued linear", s);
    kit_schedule_continuation(
        [](void*) {
            g_calls.push_back(later);
            return 0;
        },
        nullptr);
    return KIT_REPLY_AGAIN;
}
int on_radial(kit_device*, kit_shading* s) {
    g_calls.push_back(describe("radial", s));
    return 0;
}
// The clip and path slots succeed without logging, so g_calls holds shading calls only.
int on_clip(kit_device*, int) { return 0; }
int on_path(kit_device*, kit_path*, int) { return 0; }

device_procs make_procs() {
    device_procs p{};
    p.path = on_path;
    p.clip = on_clip;
    p.linear = on_linear;
    p.radial = on_radial;
    return p;
}
const device_procs kProcs = make_procs();

class KitDlistShadingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_calls.clear();
        g_continue = false;
        ASSERT_EQ(kit_install(&chain, &kProcs, nullptr, nullptr), 0);
        list = kit_dlist_new();
    }
    void TearDown() override {
        kit_dlist_free(list);
        kit_remove_all(&chain);
    }
    // Takes the samples by value, so overwriting them after the recording leaves the caller's data
    // alone.
    void Record(int type, double y0, double y1, std::vector<uint8_t> samples) {
        kit_shading s{};
        s.type = type;
        s.space = KIT_CS_GRAY;
        s.ncomponents = 1;
        s.bits = 8;
        s.nsamples = int(samples.size());
        s.samples = samples.data();
        // A vertical axis from y0 to y1, or circles between them.
        const double axial[6] = {5, y0, 5, y1, 0, 0},
                     radial[6] = {5, (y0 + y1) / 2, 0, 5, (y0 + y1) / 2, (y1 - y0) / 2};
        std::copy(type == KIT_SHADING_AXIAL ? axial : radial, (type == KIT_SHADING_AXIAL ? axial : radial) + 6,
                  s.coords);
        // Far taller than the shadings recorded here, so a band that misses one shows culling by
        // its coordinates, not by this box.
        s.bbox = {0, 0, 100, 1000};
        ASSERT_EQ(kit_dlist_shading(list, &s, kit_current_gstate()), 0);
        samples.assign(samples.size(), 99);  // the list keeps its own copy
    }
    std::vector<std::string> Play(double y0, double y1) {
        g_calls.clear();
        const kit_box band = {0, y0, 100, y1};
        EXPECT_EQ(kit_dlist_play(list, &chain, &band), 0);
        return g_calls;
    }
    kit_chain chain{};
    kit_dlist* list = nullptr;
};

TEST_F(KitDlistShadingTest, BandsReplayTheShadingsTheirOutlinesMeet) {
    Record(KIT_SHADING_AXIAL, 0, 10, {0, 255});
    Record(KIT_SHADING_RADIAL, 50, 70, {10, 20, 30});
    EXPECT_EQ(kit_dlist_count(list), 2);
    EXPECT_EQ(Play(0, 20), (std::vector<std::string>{"linear 0-255"}));
    EXPECT_EQ(Play(20, 45), (std::vector<std::string>{}));
    EXPECT_EQ(Play(60, 80), (std::vector<std::string>{"radial 10-30"}));
    const kit_box box = kit_dlist_box(list);
    EXPECT_EQ(box.y0, 0);
    EXPECT_EQ(box.y1, 70);
}

TEST_F(KitDlistShadingTest, AContinuedShadingIsDrawnBeforePlaybackGoesOn) {
    Record(KIT_SHADING_AXIAL, 0, 10, {0, 255});
    Record(KIT_SHADING_RADIAL, 0, 10, {1, 2});
    g_continue = true;
    // Were the continuation left until after the next record, the radial label would come first.
    EXPECT_EQ(Play(0, 20), (std::vector<std::string>{"continued linear 0-255", "radial 1-2"}));
}

TEST_F(KitDlistShadingTest, UnreadableShadingsAreNotKept) {
    kit_shading s{};
    s.type = KIT_SHADING_AXIAL;  // no samples, no box
    // Leaving the shading out counts as success, not as an error.
    EXPECT_EQ(kit_dlist_shading(list, &s, kit_current_gstate()), 0);
    EXPECT_EQ(kit_dlist_count(list), 0);
}

}  // namespace
