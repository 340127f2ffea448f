#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_paint.h"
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
    // The colour each fill of the list is painted in, over the band.
    std::vector<kit_colour> ColoursPlayed(const kit_box& band) {
        static std::vector<kit_colour> played;
        device_procs procs{};
        procs.fill = [](kit_device*, int) {
            played.push_back(kit_current_gstate()->colour);
            return 0;
        };
        kit_chain colours{};
        played.clear();
        EXPECT_EQ(kit_install(&colours, &procs, nullptr, nullptr), 0);
        EXPECT_EQ(kit_dlist_play(list, &colours, &band), 0);
        kit_remove_all(&colours);
        return std::move(played);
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
    EXPECT_EQ(Play(22, 28),
              (V{"clip 4 22-28", "clip 0 0-100", "clip 1 20-30", "fill 20-30 rule 1 gray 2", "pop", "pop"}));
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

// A page of many objects, each a colour, a path and a fill as a front end
// sends them: a band gets exactly the objects that meet it, in order, under
// the states and clips they were painted with, and the painter hears every
// message, however many objects off the band lie between them.
TEST_F(KitDlistTest, ABandOfAPageOfManyObjectsGetsWhatMeetsItAndEveryMessage) {
    static const device_procs painter = [] {
        device_procs p = kProcs;
        p.user = [](kit_device*, uint32_t number, void*, int) {
            g_calls.push_back("user " + std::to_string(number));
            return 0;
        };
        return p;
    }();
    kit_remove_all(&chain);
    ASSERT_EQ(kit_install(&chain, &painter, nullptr, nullptr), 0);
    struct Object {
        int y0, y1, gray, clip;  // clip: the first line of its clip's rows, -1 without one
    };
    std::vector<Object> objects;
    std::vector<int> messages;  // how many objects came before each
    kit_gstate gs = *kit_current_gstate();
    int clip = -1;
    for (int i = 0; i < 2000; ++i) {
        if (i % 300 == 0) {
            clip = i / 300 * 100;
            kit_path* p = rect(clip, clip + 400);
            ASSERT_EQ(kit_dlist_clip_push(list, p, 0), 0);
            kit_destroy(&p->header);
        } else if (i % 300 == 250) {
            kit_dlist_clip_pop(list);
            clip = -1;
        }
        // States change now and then, so a band often starts under a state set long before.
        if (i % 70 == 0) gs.colour.gray = uint16_t(i / 70 + 1);
        const int y0 = i * 37 % 1000, y1 = y0 + 1 + i % 23;
        kit_path* p = rect(y0, y1);
        ASSERT_EQ(kit_dlist_colour(list, 0, &gs), 0);
        ASSERT_EQ(kit_dlist_path(list, p, 0, &gs), 0);
        ASSERT_EQ(kit_dlist_fill(list, p, 1, &gs), 0);
        kit_destroy(&p->header);
        objects.push_back({y0, y1, gs.colour.gray, clip});
        if (i % 111 == 5) {
            ASSERT_EQ(kit_dlist_message(list, KIT_MSG_COMMENT, nullptr, 0, &gs), 0);
            messages.push_back(i + 1);
        }
    }
    kit_dlist_clip_pop(list);
    for (const auto& [top, bottom] : {std::pair{0, 20}, {333, 334}, {500, 620}, {990, 1030}, {2000, 2100}}) {
        std::vector<std::string> expected = {"clip 4 " + std::to_string(top) + "-" + std::to_string(bottom)};
        int pushed = -1;
        size_t message = 0;
        for (size_t i = 0; i < objects.size(); ++i) {
            const Object& o = objects[i];
            if (o.y0 <= bottom && top <= o.y1) {
                if (pushed != o.clip && pushed >= 0) expected.push_back("pop");
                if (pushed != o.clip && o.clip >= 0)
                    expected.push_back("clip 0 " + std::to_string(o.clip) + "-" + std::to_string(o.clip + 400));
                pushed = o.clip;
                expected.push_back("fill " + std::to_string(o.y0) + "-" + std::to_string(o.y1) + " rule 1 gray " +
                                   std::to_string(o.gray));
            }
            for (; message < messages.size() && messages[message] == int(i) + 1; ++message)
                expected.push_back("user " + std::to_string(KIT_MSG_COMMENT));
        }
        if (pushed >= 0) expected.push_back("pop");
        EXPECT_EQ(Play(top, bottom), expected) << "band " << top << "-" << bottom;
    }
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

// ---- A filter above the painter gets every recorded call, in order ---------------------
std::vector<std::string> g_filter;

std::string colour_of() { return std::to_string(kit_current_gstate()->colour.gray); }

device_procs make_filter() {
    device_procs p{};
    p.color = [](kit_device* d, int reason) {
        g_filter.push_back("color " + std::to_string(reason) + " " + colour_of());
        return kit_forward(&device_procs::color, d, reason);
    };
    p.extra2 = [](kit_device* d, intptr_t a) {
        g_filter.push_back("extra2 " + std::to_string(a));
        return kit_forward(&device_procs::extra2, d, a);
    };
    p.extra25 = [](kit_device* d, intptr_t a) {
        g_filter.push_back("extra25 " + std::to_string(a));
        return kit_forward(&device_procs::extra25, d, a);
    };
    p.path = [](kit_device* d, kit_path* path, int a) {
        g_filter.push_back("path " + box_text(path) + " " + std::to_string(a));
        return kit_forward(&device_procs::path, d, path, a);
    };
    p.shape = [](kit_device* d, kit_shape* s) {
        g_filter.push_back("shape " + std::to_string(s->nspans));
        return kit_forward(&device_procs::shape, d, s);
    };
    p.fill = [](kit_device* d, int rule) {
        g_filter.push_back("fill " + std::to_string(rule) + " " + colour_of());
        return kit_forward(&device_procs::fill, d, rule);
    };
    p.clip = [](kit_device* d, int kind) {
        g_filter.push_back("clip " + std::to_string(kind));
        return kit_forward(&device_procs::clip, d, kind);
    };
    p.stroke = [](kit_device* d, kit_stroke_params* s) {
        const kit_stroke_params* state = kit_current_gstate()->stroke;
        g_filter.push_back("stroke " + std::to_string(s->width) + " " +
                           (state != nullptr ? std::to_string(state->width) : "-") + " " + colour_of());
        return kit_forward(&device_procs::stroke, d, s);
    };
    p.text = [](kit_device* d, kit_text* t, int a) {
        const auto* paint = reinterpret_cast<kit_text_paint*>(t);
        g_filter.push_back("text " + std::string(t->bytes, size_t(t->length)) + " " + std::to_string(a) + " at " +
                           std::to_string(int(t->origin.x)) + "," + std::to_string(int(t->origin.y)) +
                           (a == KIT_TEXT_WITH_OUTLINE && paint->outline != nullptr ? " outline" : ""));
        return kit_forward(&device_procs::text, d, t, a);
    };
    p.setfont = [](kit_device* d, int reason) {
        const kit_font* f = kit_current_gstate()->font;
        g_filter.push_back("setfont " + std::to_string(reason) + " " + (f != nullptr ? std::to_string(f->type) : "-"));
        return kit_forward(&device_procs::setfont, d, reason);
    };
    p.glyphs = [](kit_device* d, kit_glyphs* g) {
        g_filter.push_back("glyphs " + std::to_string(g->count) + " " + std::to_string(g->codes[1]) + " " +
                           std::to_string(int(g->positions[1].x)));
        return kit_forward(&device_procs::glyphs, d, g);
    };
    p.setpattern = [](kit_device* d, kit_pattern* pattern) {
        const bool announced = kit_current_gstate()->colour.pattern == pattern;
        g_filter.push_back("setpattern " + std::to_string(pattern->pattern_type) + (announced ? " in colour" : ""));
        return kit_forward(&device_procs::setpattern, d, pattern);
    };
    p.user = [](kit_device* d, uint32_t number, void* data, int length) {
        std::string text = "user " + std::to_string(number) + " " + std::to_string(length) + " ";
        if (number == KIT_MSG_ICC_PROFILE) {
            const auto* profile = static_cast<kit_icc_profile*>(data);
            text += std::string(reinterpret_cast<const char*>(profile->data), size_t(profile->length));
        } else if (length > 0) {
            text += std::string(static_cast<const char*>(data), size_t(length));
            static_cast<char*>(data)[0] = '#';  // a device writes into its copy
        } else {
            text += std::to_string(reinterpret_cast<intptr_t>(data));
        }
        g_filter.push_back(text);
        return kit_forward_message(number, data, length, d);
    };
    return p;
}
const device_procs kFilter = make_filter();

TEST_F(KitDlistTest, AFilterAboveThePainterGetsEveryRecordedCallInOrderInEveryBand) {
    kit_gstate gs = *kit_current_gstate();
    gs.colour.gray = 7;
    kit_font font{};
    font.type = 42;
    gs.font = &font;
    kit_path* far = rect(500, 510);  // meets no band: still played to the filter
    char comment[] = "%%PlateColor: Red";
    ASSERT_EQ(kit_dlist_message(list, KIT_MSG_COMMENT, comment, int(sizeof comment - 1), &gs), 0);
    comment[0] = 'X';  // the sender's bytes are its own again
    ASSERT_EQ(kit_dlist_message(list, KIT_MSG_SPLIT_LW, reinterpret_cast<void*>(intptr_t(919)), 0, &gs), 0);
    std::vector<uint8_t> bytes = {'i', 'c', 'c'};
    kit_icc_profile profile{bytes.data(), 3, 4, -1, 0};
    ASSERT_EQ(kit_dlist_message(list, KIT_MSG_ICC_PROFILE, &profile, int(sizeof profile), &gs), 0);
    bytes.assign(3, 0);
    ASSERT_EQ(kit_dlist_colour(list, 3, &gs), 0);
    ASSERT_EQ(kit_dlist_extra(list, 2, 0, &gs), 0);
    ASSERT_EQ(kit_dlist_extra(list, 25, 5, &gs), 0);
    ASSERT_EQ(kit_dlist_path(list, far, 0, &gs), 0);
    ASSERT_EQ(kit_dlist_fill(list, far, 1, &gs), 0);
    kit_shape* shape = kit_shape_new(2);
    ASSERT_EQ(kit_dlist_shape(list, shape, &gs), 0);
    kit_destroy(&shape->header);
    kit_path* near = rect(0, 5);
    ASSERT_EQ(kit_dlist_path(list, near, 0, &gs), 0);
    ASSERT_EQ(kit_dlist_clip_push(list, near, 0), 0);
    kit_pattern pattern{2, 1};
    ASSERT_EQ(kit_dlist_setpattern(list, &pattern, &gs), 0);
    ASSERT_EQ(kit_dlist_setfont(list, 0, &gs), 0);
    const uint32_t codes[2] = {65, 66};
    const kit_point positions[2] = {{1, 2}, {9, 2}};
    const kit_glyphs glyphs = {2, codes, positions};
    ASSERT_EQ(kit_dlist_glyphs(list, &glyphs, &gs), 0);
    char ab[] = "AB";
    kit_text_paint paint{{ab, 2, {1, 2}}, near};
    ASSERT_EQ(kit_dlist_text(list, &paint.text, KIT_TEXT_WITH_OUTLINE, &gs), 0);
    ASSERT_EQ(kit_dlist_text(list, &paint.text, 0, &gs), 0);
    ab[0] = 'X';  // the sender's bytes are its own again
    kit_dlist_clip_pop(list);
    kit_destroy(&far->header);
    kit_destroy(&near->header);

    kit_chain filtered{};
    ASSERT_EQ(kit_install(&filtered, &kProcs, nullptr, nullptr), 0);
    ASSERT_EQ(kit_install(&filtered, &kFilter, nullptr, nullptr), 0);
    const std::vector<std::string> expected = {"path 0-5 0",
                                               "clip 4",  // the band
                                               "user 131078 17 %%PlateColor: Red",
                                               "user 131586 0 919",
                                               "user 67074 " + std::to_string(sizeof(kit_icc_profile)) + " icc",
                                               "color 3 7",
                                               "extra2 0",
                                               "extra25 5",
                                               "path 500-510 0",
                                               "fill 1 7",
                                               "shape 2",
                                               "path 0-5 0",
                                               "clip 0",
                                               "setpattern 2 in colour",
                                               "setfont 0 42",
                                               "glyphs 2 66 9",
                                               "text AB 1 at 1,2 outline",
                                               "text AB 0 at 1,2",
                                               "clip 2"};
    for (int band = 0; band < 2; ++band) {
        g_filter.clear();
        const kit_box box = {0, 0, 100, 5};
        ASSERT_EQ(kit_dlist_play(list, &filtered, &box), 0);
        EXPECT_EQ(g_filter, expected) << "band " << band;
    }
    EXPECT_EQ(kit_current_gstate()->font, nullptr) << "the live state is put back";
    kit_remove_all(&filtered);
}

// A filter that reads only messages (as a comment reader does) hears each of them
// in every band, and the painter below it still gets just what meets the band.
TEST_F(KitDlistTest, AFilterOfMessagesAloneLeavesThePainterOnlyWhatMeetsTheBand) {
    kit_gstate gs = *kit_current_gstate();
    char comment[] = "%%PlateColor: Red";
    ASSERT_EQ(kit_dlist_message(list, KIT_MSG_COMMENT, comment, int(sizeof comment - 1), &gs), 0);
    kit_path* clip = rect(0, 100);
    ASSERT_EQ(kit_dlist_clip_push(list, clip, 0), 0);
    kit_destroy(&clip->header);
    Fill(0, 10, 1);
    kit_dlist_clip_pop(list);
    Fill(50, 60, 2);
    ASSERT_EQ(kit_dlist_message(list, KIT_MSG_SPLIT_LW, reinterpret_cast<void*>(intptr_t(919)), 0, &gs), 0);

    // The chain keeps the table until the fixture's tear-down.
    static const device_procs messages = [] {
        device_procs p{};
        p.user = kFilter.user;
        return p;
    }();
    ASSERT_EQ(kit_install(&chain, &messages, nullptr, nullptr), 0);
    using V = std::vector<std::string>;
    const V heard = {"user 131078 17 %%PlateColor: Red", "user 131586 0 919"};
    g_filter.clear();
    EXPECT_EQ(Play(0, 20), (V{"clip 4 0-20", "clip 0 0-100", "fill 0-10 rule 1 gray 1", "pop"}));
    EXPECT_EQ(g_filter, heard);
    g_filter.clear();
    EXPECT_EQ(Play(40, 70), (V{"clip 4 40-70", "fill 50-60 rule 1 gray 2"}));
    EXPECT_EQ(g_filter, heard);
}

// What a front end sends for every object (its colour when it changed, its
// path, then the fill, stroke or clip of that path) is kept compactly and comes
// back as the same calls, in order, with the same arguments and states.
TEST_F(KitDlistTest, AFrontEndsColourPathAndPaintComeBackAsTheyWentIn) {
    kit_gstate gs = *kit_current_gstate();
    auto* params = static_cast<kit_stroke_params*>(kit_zalloc(sizeof(kit_stroke_params)));
    params->header = {1, KIT_OBJ_OTHER, nullptr};
    params->width = 3;
    kit_path* a = rect(0, 5);
    kit_path* b = rect(10, 20);
    kit_path* c = rect(30, 40);
    gs.colour.gray = 1;
    ASSERT_EQ(kit_dlist_colour(list, 2, &gs), 0);
    ASSERT_EQ(kit_dlist_path(list, a, 0, &gs), 0);
    ASSERT_EQ(kit_dlist_fill(list, a, 1, &gs), 0);
    gs.colour.gray = 2;
    gs.stroke = params;
    ASSERT_EQ(kit_dlist_colour(list, 0, &gs), 0);
    ASSERT_EQ(kit_dlist_path(list, b, 0, &gs), 0);
    ASSERT_EQ(kit_dlist_stroke(list, b, params, &gs), 0);
    gs.stroke = nullptr;
    // A colour after the path, a path of its own argument, a fill of another path.
    ASSERT_EQ(kit_dlist_path(list, c, 0, &gs), 0);
    gs.colour.gray = 3;
    ASSERT_EQ(kit_dlist_colour(list, 1, &gs), 0);
    ASSERT_EQ(kit_dlist_fill(list, c, 0, &gs), 0);
    ASSERT_EQ(kit_dlist_path(list, a, 5, &gs), 0);
    ASSERT_EQ(kit_dlist_fill(list, b, 0, &gs), 0);
    // A clip of the path just sent.
    ASSERT_EQ(kit_dlist_path(list, c, 0, kit_current_gstate()), 0);
    ASSERT_EQ(kit_dlist_clip_push(list, c, 1), 0);
    kit_dlist_clip_pop(list);
    EXPECT_EQ(kit_dlist_count(list), 14);
    kit_destroy(&a->header);
    kit_destroy(&b->header);
    kit_destroy(&c->header);
    kit_destroy(&params->header);

    kit_chain filtered{};
    ASSERT_EQ(kit_install(&filtered, &kProcs, nullptr, nullptr), 0);
    ASSERT_EQ(kit_install(&filtered, &kFilter, nullptr, nullptr), 0);
    g_filter.clear();
    const kit_box band = {0, 0, 100, 100};
    ASSERT_EQ(kit_dlist_play(list, &filtered, &band), 0);
    const std::vector<std::string> expected = {
        "path 0-100 0", "clip 4",  // the band
        "color 2 1",    "path 0-5 0", "fill 1 1", "color 0 2",  "path 10-20 0", "stroke 3.000000 3.000000 2",
        "path 30-40 0", "color 1 3",  "fill 0 3", "path 0-5 5", "fill 0 3",     "path 30-40 0",
        "clip 1",       "clip 2"};
    EXPECT_EQ(g_filter, expected);
    kit_remove_all(&filtered);
    // The painter alone gets each painting object's path just before it.
    using V = std::vector<std::string>;
    EXPECT_EQ(Play(0, 100),
              (V{"clip 4 0-100", "fill 0-5 rule 1 gray 1", "fill 30-40 rule 0 gray 3", "fill 10-20 rule 0 gray 3"}));
}

// A colour or path call waits for the call after it to see whether that call
// joins its record. Calls left waiting by the page's end, or parted from their
// paint by a change of state or clip, come back all the same, whether the list
// is sealed first or played at once, and count in the list's bytes as soon as
// they are recorded.
TEST_F(KitDlistTest, CallsWaitingForTheirPaintComeBackWhateverFollowsThem) {
    struct Case {
        const char* what;
        void (*record)(kit_dlist* list, kit_path* a, kit_path* b);
        std::vector<std::string> played;  // after the band's path and clip
    };
    // The state of the calls: the current one in a gray.
    static kit_gstate gs;
    static const auto in_gray = [](uint16_t g) -> const kit_gstate* {
        gs = *kit_current_gstate();
        gs.colour.gray = g;
        return &gs;
    };
    const Case cases[] = {
        {"a colour last",
         [](kit_dlist* l, kit_path*, kit_path*) { ASSERT_EQ(kit_dlist_colour(l, 2, in_gray(1)), 0); },
         {"color 2 1"}},
        {"a path last",
         [](kit_dlist* l, kit_path* a, kit_path*) {
             ASSERT_EQ(kit_dlist_colour(l, 2, in_gray(1)), 0);
             ASSERT_EQ(kit_dlist_path(l, a, 0, in_gray(1)), 0);
         },
         {"color 2 1", "path 0-5 0"}},
        {"the state changed between the path and its fill",
         [](kit_dlist* l, kit_path* a, kit_path*) {
             ASSERT_EQ(kit_dlist_colour(l, 2, in_gray(1)), 0);
             ASSERT_EQ(kit_dlist_path(l, a, 0, in_gray(1)), 0);
             ASSERT_EQ(kit_dlist_fill(l, a, 1, in_gray(2)), 0);
         },
         {"color 2 1", "path 0-5 0", "fill 1 2"}},
        {"a clip pushed between the path and its fill",
         [](kit_dlist* l, kit_path* a, kit_path* b) {
             ASSERT_EQ(kit_dlist_path(l, a, 0, in_gray(1)), 0);
             ASSERT_EQ(kit_dlist_clip_push(l, b, 0), 0);
             ASSERT_EQ(kit_dlist_fill(l, a, 1, in_gray(1)), 0);
             kit_dlist_clip_pop(l);
             ASSERT_EQ(kit_dlist_colour(l, 0, in_gray(3)), 0);
         },
         {"path 0-5 0", "clip 0", "fill 1 1", "clip 2", "color 0 3"}},
    };
    kit_chain filtered{};
    ASSERT_EQ(kit_install(&filtered, &kProcs, nullptr, nullptr), 0);
    ASSERT_EQ(kit_install(&filtered, &kFilter, nullptr, nullptr), 0);
    kit_path* a = rect(0, 5);
    kit_path* b = rect(10, 20);
    enum Before { Nothing, Sealed, BytesAsked };
    for (const Case& c : cases) {
        for (const Before before : {Nothing, Sealed, BytesAsked}) {
            kit_dlist_clear(list);
            c.record(list, a, b);
            const size_t bytes = before == BytesAsked ? kit_dlist_bytes(list) : 0;
            if (before == Sealed) {
                ASSERT_EQ(kit_dlist_seal(list), 0);
            }
            g_filter.clear();
            const kit_box band = {0, 0, 100, 100};
            ASSERT_EQ(kit_dlist_play(list, &filtered, &band), 0);
            std::vector<std::string> expected = {"path 0-100 0", "clip 4"};
            expected.insert(expected.end(), c.played.begin(), c.played.end());
            EXPECT_EQ(g_filter, expected) << c.what << ", " << before;
            if (before == BytesAsked) {
                EXPECT_EQ(kit_dlist_bytes(list), bytes) << c.what;
            }
        }
    }
    kit_destroy(&a->header);
    kit_destroy(&b->header);
    kit_remove_all(&filtered);
}

// A page of many small fills under a few states holds under two dozen bytes
// for each: the states are shared and the rectangles packed.
TEST_F(KitDlistTest, APageOfManyFillsHoldsAFewDozenBytesForEach) {
    constexpr int kFills = 10000;
    kit_gstate gs = *kit_current_gstate();
    for (int i = 0; i < kFills; ++i) {
        gs.colour.cmyk[i % 4] = uint16_t(i % 16);
        const kit_box b = {i % 40 * 2.5 + 0.25, i / 40 * 3.1, i % 40 * 2.5 + 2.1, i / 40 * 3.1 + 2.9};
        kit_path* p = kit_path_rect(&b);
        ASSERT_EQ(kit_dlist_colour(list, 0, &gs), 0);
        ASSERT_EQ(kit_dlist_path(list, p, 0, &gs), 0);
        ASSERT_EQ(kit_dlist_fill(list, p, 0, &gs), 0);
        kit_destroy(&p->header);
    }
    EXPECT_EQ(kit_dlist_count(list), 3 * kFills);
    EXPECT_LT(kit_dlist_bytes(list), size_t(kFills) * 22);
    // And they all come back.
    EXPECT_EQ(Play(0, 1000).size(), size_t(kFills) + 1);
}

// Rows of small rectangle fills keep only the coordinates that change from the
// fill before (a row's lines stay), and of those the low bytes that change,
// the far corner's against the near one and the size of the fill before:
// under 23 bytes a fill with a fiftieth of triangles among them (a whole
// rectangle's record is 37). They come back bit for bit in every band, also a
// band that starts reading in the middle of the page, with whole rectangles,
// repeated ones, triangles and clips among them.
TEST_F(KitDlistTest, RowsOfFillsKeepTheCornersThatChangeAndComeBackBitForBit) {
    static std::vector<std::vector<kit_segment>> played;
    device_procs procs{};
    procs.path = [](kit_device*, kit_path* path, int) {
        g_path = path;
        return 0;
    };
    procs.fill = [](kit_device*, int) {
        played.emplace_back(g_path->segments, g_path->segments + g_path->nsegments);
        return 0;
    };
    kit_chain fills{};
    ASSERT_EQ(kit_install(&fills, &procs, nullptr, nullptr), 0);
    constexpr int kFills = 20000;
    std::vector<std::vector<kit_segment>> recorded;
    std::vector<kit_box> boxes;
    const kit_gstate gs = *kit_current_gstate();
    for (int i = 0; i < kFills; ++i) {
        const double y = i / 100 * 3.1 + 1 / 3.0;
        kit_box b = {i % 100 * 0.37 + 1 / 7.0, y, i % 100 * 0.37 + 0.3 + 1 / 7.0, y + 2.9};
        if (i % 7 == 0) b.y0 += 0.01;        // three corners' coordinates differ
        if (i % 13 == 12) b = boxes.back();  // the rectangle before again
        kit_path* p = kit_path_rect(&b);
        if (i % 50 == 0) p->nsegments = 4;  // a triangle: no rectangle
        if (i % 211 == 0) {
            ASSERT_EQ(kit_dlist_clip_push(list, p, 0), 0);
        }
        ASSERT_EQ(kit_dlist_fill(list, p, 0, &gs), 0);
        if (i % 211 == 0) kit_dlist_clip_pop(list);
        recorded.emplace_back(p->segments, p->segments + p->nsegments);
        boxes.push_back(kit_path_box(p));
        kit_destroy(&p->header);
    }
    EXPECT_LT(kit_dlist_bytes(list), size_t(kFills) * 23);
    const auto same = [](const kit_segment& a, const kit_segment& b) {
        return a.kind == b.kind && std::memcmp(a.p, b.p, sizeof a.p) == 0;
    };
    for (const kit_box& band : {kit_box{-1, -1, 100, 1000}, kit_box{-1, 301.5, 100, 333}}) {
        played.clear();
        ASSERT_EQ(kit_dlist_play(list, &fills, &band), 0);
        size_t n = 0;
        for (size_t i = 0; i < recorded.size(); ++i) {
            if (boxes[i].y1 < band.y0 || boxes[i].y0 > band.y1) continue;
            ASSERT_LT(n, played.size());
            ASSERT_TRUE(std::equal(recorded[i].begin(), recorded[i].end(), played[n].begin(), played[n].end(), same))
                << "fill " << i << " in the band from " << band.y0;
            ++n;
        }
        EXPECT_EQ(n, played.size()) << "the band from " << band.y0;
    }
    kit_remove_all(&fills);
}

// A page that gives every fill a colour of its own keeps a few dozen bytes for
// each colour (a whole colour record is 120), and each fill comes back in its
// own colour: its values (those of no paint among them, in their own slots and
// in others), its tints (zeros among them), its space and name, of more kinds
// than a byte names. Sealed half-way, the list lets go of what finds its
// colours (two slots or more a colour) and finds them again for the fills
// recorded after.
TEST_F(KitDlistTest, FillsInColoursOfTheirOwnKeepAFewDozenBytesEachAndComeBackInThem) {
    static const kit_nameobj* const kNames[] = {nullptr, kit_name("Orange"), kit_name("Green")};
    constexpr int kFills = 100000;
    std::vector<kit_colour> recorded;
    for (int i = 0; i < kFills; ++i) {
        if (i == kFills / 2) {
            const size_t before = kit_dlist_bytes(list);
            ASSERT_EQ(kit_dlist_seal(list), 0);
            EXPECT_GE(before - kit_dlist_bytes(list), size_t(i) * 9 / 10 * 2 * sizeof(uint32_t));
        }
        kit_gstate gs = *kit_current_gstate();
        kit_colour& c = gs.colour;
        c.cmyk[0] = uint16_t(i);
        c.cmyk[3] = uint16_t(i >> 16);
        c.cmyk[2] = i % 3 == 0 ? uint16_t(0xFFFF) : uint16_t(i % 3 - 1);
        c.gray = i % 11 == 0 ? uint16_t(0) : i % 11 == 1 ? uint16_t(0xFFFF) : uint16_t(7 * i);
        c.rgb[1] = uint16_t(i % 3);
        c.rgb[2] = i % 7 == 0 ? uint16_t(0xFFFF) : uint16_t(0);
        c.name = kNames[i % 3];
        c.space = uint32_t(i % 5 + (i / 1000 % 40) * 8);
        c.ntints = i % 4;
        // Tints with zeros inside and after them; the last kept one far along.
        if (i % 4 == 3) c.tints[i % 32] = uint16_t(i | 1);
        if (i % 8 == 1) c.tints[1] = 9;
        c.erase = i % 97 == 0;
        // Every tenth colour again, after many others.
        if (i % 10 == 9) c = recorded[size_t(i / 2)];
        recorded.push_back(c);
        const kit_box b = {double(i % 1000), double(i / 1000), i % 1000 + 0.5, i / 1000 + 0.5};
        kit_path* p = kit_path_rect(&b);
        ASSERT_EQ(kit_dlist_fill(list, p, 0, &gs), 0);
        kit_destroy(&p->header);
    }
    EXPECT_LT(kit_dlist_bytes(list), size_t(kFills) * 100);
    ASSERT_EQ(kit_dlist_seal(list), 0);
    const std::vector<kit_colour> played = ColoursPlayed({-1, -1, 1001, 1001});
    ASSERT_EQ(played.size(), recorded.size());
    for (size_t i = 0; i < played.size(); ++i) {
        const kit_colour &a = played[i], &b = recorded[i];
        ASSERT_TRUE(a.space == b.space && a.name == b.name && a.cs == b.cs && a.gray == b.gray &&
                    std::equal(a.rgb, a.rgb + 3, b.rgb) && std::equal(a.cmyk, a.cmyk + 4, b.cmyk) &&
                    a.ntints == b.ntints && std::equal(a.tints, a.tints + KIT_MAX_COLORANTS, b.tints) &&
                    a.erase == b.erase && a.pattern == b.pattern)
            << "fill " << i;
    }
}

// A page of fills in rows, each in a CMYK colour of its own (its gray and RGB
// set beside it, one colorant without ink), as a front end sends them: a
// colour, the path, its fill. Each fill names its colour against the fill
// before it, and comes back in it, values of no ink too, under four dozen
// bytes a fill in all.
TEST_F(KitDlistTest, FillsInRowsOfCmykColoursOfTheirOwnComeBackInThem) {
    constexpr int kRow = 200, kFills = 100 * kRow;
    std::vector<kit_colour> recorded;
    kit_gstate gs = *kit_current_gstate();
    kit_colour& c = gs.colour;
    c.space = KIT_CS_CMYK;
    for (int i = 0; i < kFills; ++i) {
        const int x = i % kRow, y = i / kRow;
        c.cmyk[0] = uint16_t(0xFFFF - x * 218), c.cmyk[1] = uint16_t(0xFFFF - y * 218);
        c.cmyk[2] = 0xFFFF, c.cmyk[3] = 0xCCCC;
        c.gray = uint16_t(0xCCCC - x * 65 - y * 128);
        c.rgb[0] = uint16_t(0xCCCC - x * 180), c.rgb[1] = uint16_t(0xCCCC - y * 170), c.rgb[2] = 0xCCCC;
        recorded.push_back(c);
        const kit_box b = {x * 5.4 + 360, 6655.7 - y * 5.4, x * 5.4 + 364.3, 6660 - y * 5.4};
        kit_path* p = kit_path_rect(&b);
        ASSERT_EQ(kit_dlist_colour(list, 0, &gs), 0);
        ASSERT_EQ(kit_dlist_path(list, p, 0, &gs), 0);
        ASSERT_EQ(kit_dlist_fill(list, p, 0, &gs), 0);
        kit_destroy(&p->header);
    }
    ASSERT_EQ(kit_dlist_seal(list), 0);
    EXPECT_LT(kit_dlist_bytes(list), size_t(kFills) * 48);
    const std::vector<kit_colour> played = ColoursPlayed({-1, -1, 10000, 10000});
    ASSERT_EQ(played.size(), recorded.size());
    for (size_t i = 0; i < played.size(); ++i)
        ASSERT_TRUE(played[i].gray == recorded[i].gray &&
                    std::equal(played[i].rgb, played[i].rgb + 3, recorded[i].rgb) &&
                    std::equal(played[i].cmyk, played[i].cmyk + 4, recorded[i].cmyk))
            << "fill " << i;
}
