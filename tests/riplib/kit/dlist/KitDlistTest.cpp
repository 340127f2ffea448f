#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/dlist/kit_dlist.h"
#include "tests/support/TempDir.h"

namespace {

// What reached the playback chain, one line per slot call.
std::vector<std::string> g_calls;
const kit_path* g_path = nullptr;

std::string box_text(const kit_path* path) {
    const kit_box b = kit_path_box(path);
    return std::to_string(int(b.y0)) + "-" + std::to_string(int(b.y1));
}
int on_path(kit_device*, kit_path* path, int) {
    g_path = path;
    return 0;
}
int on_fill(kit_device*, int rule) {
    g_calls.push_back("fill " + box_text(g_path) + " rule " + std::to_string(rule) + " gray " +
                      std::to_string(kit_current_gstate()->colour.gray));
    return 0;
}
int on_clip(kit_device*, int kind) {
    g_calls.push_back(kind == KIT_CLIP_POP ? "pop" : "clip " + std::to_string(kind) + " " + box_text(g_path));
    return 0;
}
device_procs make_procs() {
    device_procs p{};
    p.path = on_path;
    p.fill = on_fill;
    p.clip = on_clip;
    return p;
}
const device_procs kProcs = make_procs();

kit_path* rect(double y0, double y1) {
    const kit_box b = {0, y0, 10, y1};
    return kit_path_rect(&b);
}

class KitDlistTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        ASSERT_EQ(kit_install(&chain, &kProcs, nullptr, nullptr), 0);
        list = kit_dlist_new();
    }
    void TearDown() override {
        kit_dlist_free(list);
        kit_remove_all(&chain);
    }
    // Records a fill of rows y0..y1 painted in `gray`; the list keeps its own reference.
    void Fill(double y0, double y1, uint16_t gray) {
        kit_gstate gs = *kit_current_gstate();
        gs.colour.gray = gray;
        kit_path* p = rect(y0, y1);
        ASSERT_EQ(kit_dlist_fill(list, p, 1, &gs), 0);
        kit_destroy(&p->header);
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

TEST_F(KitDlistTest, BandsGetTheBandClipAndOnlyTheObjectsTheyMeet) {
    Fill(0, 10, 1);
    Fill(50, 60, 2);
    Fill(5, 55, 3);  // across both bands
    EXPECT_EQ(kit_dlist_count(list), 3);
    using V = std::vector<std::string>;
    EXPECT_EQ(Play(0, 20), (V{"clip 4 0-20", "fill 0-10 rule 1 gray 1", "fill 5-55 rule 1 gray 3"}));
    EXPECT_EQ(Play(40, 70), (V{"clip 4 40-70", "fill 50-60 rule 1 gray 2", "fill 5-55 rule 1 gray 3"}));
    EXPECT_EQ(Play(80, 90), (V{"clip 4 80-90"}));
    // Playback leaves the live graphics state as it was.
    EXPECT_EQ(kit_current_gstate()->colour.gray, 0);
}

TEST_F(KitDlistTest, ObjectsReplayTheirOwnClipsOnly) {
    kit_path* outer = rect(0, 100);
    kit_path* inner = rect(20, 30);
    ASSERT_EQ(kit_dlist_clip_push(list, outer, 0), 0);
    Fill(0, 10, 1);
    ASSERT_EQ(kit_dlist_clip_push(list, inner, 1), 0);
    Fill(20, 30, 2);
    kit_dlist_clip_pop(list);
    kit_dlist_clip_pop(list);
    kit_dlist_clip_pop(list);  // one pop too many is ignored
    Fill(40, 50, 3);
    kit_destroy(&outer->header);
    kit_destroy(&inner->header);
    using V = std::vector<std::string>;
    EXPECT_EQ(Play(0, 100), (V{"clip 4 0-100", "clip 0 0-100", "fill 0-10 rule 1 gray 1", "clip 1 20-30",
                               "fill 20-30 rule 1 gray 2", "pop", "pop", "fill 40-50 rule 1 gray 3"}));
    // A band that meets only the inner object still pushes both of its clips, and pops them.
    EXPECT_EQ(Play(22, 28), (V{"clip 4 22-28", "clip 0 0-100", "clip 1 20-30", "fill 20-30 rule 1 gray 2", "pop",
                               "pop"}));
}

TEST_F(KitDlistTest, AClipWithoutAPathClipsEverythingAndStaysPairedWithItsPop) {
    ASSERT_EQ(kit_dlist_clip_push(list, nullptr, 0), 0);
    Fill(0, 10, 1);
    kit_dlist_clip_pop(list);
    Fill(20, 30, 2);
    const std::vector<std::string> calls = Play(0, 100);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[1].rfind("clip 0 ", 0), 0u) << calls[1];  // an empty clip before the first fill
    EXPECT_EQ(calls[2], "fill 0-10 rule 1 gray 1");
    EXPECT_EQ(calls[3], "pop");
    EXPECT_EQ(calls[4], "fill 20-30 rule 1 gray 2");
}

TEST_F(KitDlistTest, StrokesReachOutByHalfTheirScaledWidthAndEmptyPathsAreDropped) {
    auto* stroke = static_cast<kit_stroke_params*>(kit_zalloc(sizeof(kit_stroke_params)));
    stroke->header = {1, KIT_OBJ_OTHER, nullptr};
    stroke->width = 4;
    stroke->join = 1;
    kit_gstate gs = *kit_current_gstate();
    gs.ctm = {2, 0, 0, 2, 0, 0};
    kit_path* line = kit_path_new(2);
    line->segments[0] = {KIT_SEG_MOVE, {{0, 50}, {}, {}}};
    line->segments[1] = {KIT_SEG_LINE, {{10, 50}, {}, {}}};
    ASSERT_EQ(kit_dlist_stroke(list, line, stroke, &gs), 0);
    kit_path* empty = kit_path_new(0);
    ASSERT_EQ(kit_dlist_fill(list, empty, 0, &gs), 0);
    EXPECT_EQ(kit_dlist_count(list), 1);
    const kit_box box = kit_dlist_box(list);
    // Half of 4 scaled by 2, at round joins times 1.5, plus a pixel.
    EXPECT_DOUBLE_EQ(box.y0, 50 - 7);
    EXPECT_DOUBLE_EQ(box.y1, 50 + 7);
    kit_destroy(&line->header);
    kit_destroy(&empty->header);
    kit_destroy(&stroke->header);  // the list keeps its own reference
}

TEST_F(KitDlistTest, ItsBlocksGoWhereTheStoreSaysAndEndWithThePage) {
    tess_test::TempDir dir;
    ASSERT_EQ(kit_dlist_set_store(list, 100, dir.file("spill").c_str()), 0);
    const std::vector<uint8_t> row(80, 7);
    kit_dlist_block block = 0;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(kit_dlist_store_append(kit_dlist_blocks(list), row.data(), row.size(), &block), 0);
    EXPECT_EQ(kit_dlist_store_spilled_bytes(kit_dlist_blocks(list)), size_t(160));
    EXPECT_EQ(kit_dlist_bytes(list), size_t(80));
    // A store is chosen before the page, not under blocks already kept.
    EXPECT_EQ(kit_dlist_set_store(list, 1000, nullptr), KIT_E_invalidaccess);
    kit_dlist_clear(list);
    EXPECT_EQ(kit_dlist_store_count(kit_dlist_blocks(list)), size_t(0));
    EXPECT_EQ(kit_dlist_set_store(list, 1000, nullptr), 0);
}

}  // namespace
