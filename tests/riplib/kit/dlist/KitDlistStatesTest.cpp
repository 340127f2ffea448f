// The display list keeps each distinct graphics state once: calls under the
// same state share it, a new colour leaves the rest shared, stroke parameters
// are shared by value, and a state comes back bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/dlist/kit_dlist_states.h"

namespace {

using kitdlist::StateTable;

kit_stroke_params* stroke(float width) {
    auto* s = static_cast<kit_stroke_params*>(kit_zalloc(sizeof(kit_stroke_params)));
    s->header = {1, KIT_OBJ_OTHER, nullptr};
    s->width = width;
    return s;
}

TEST(KitDlistStates, EqualStatesShareOneEntryAndNewColoursLeaveTheRestShared) {
    StateTable table;
    kit_gstate gs = *kit_current_gstate();
    gs.ctm = {4, 0, 0, -4, 0, 3300};
    const StateTable::Id first = table.Intern(gs);
    EXPECT_EQ(table.Intern(gs).colour, first.colour);
    EXPECT_EQ(table.Intern(gs).rest, first.rest);
    gs.colour.cmyk[2] = 0x1234;
    const StateTable::Id coloured = table.Intern(gs);
    EXPECT_NE(coloured.colour, first.colour);
    EXPECT_EQ(coloured.rest, first.rest);
    // Back to an earlier state: found again, not added.
    gs.colour.cmyk[2] = kit_current_gstate()->colour.cmyk[2];
    EXPECT_EQ(table.Intern(gs).colour, first.colour);
    const size_t bytes = table.Bytes();
    for (int i = 0; i < 1000; ++i) table.Intern(gs);
    EXPECT_EQ(table.Bytes(), bytes);
    // Values compare by their bits: a negative zero is a state of its own.
    gs.ctm.tx = -0.0;
    const StateTable::Id negative = table.Intern(gs);
    EXPECT_NE(negative.rest, first.rest);
    kit_gstate out{};
    table.Put(negative, &out);
    EXPECT_TRUE(std::signbit(out.ctm.tx));
    EXPECT_EQ(out.ctm.d, -4);
    table.Put(coloured, &out);
    EXPECT_EQ(out.colour.cmyk[2], 0x1234);
}

// A page of many colours, each set again later (past the growths of what
// finds them, and after that is let go): each is kept once, and comes back.
TEST(KitDlistStates, ManyColoursSetAgainAreFoundAgain) {
    constexpr int kColours = 20000;
    StateTable table;
    kit_gstate gs = *kit_current_gstate();
    std::vector<uint32_t> ids;
    for (int pass = 0; pass < 3; ++pass) {
        if (pass == 2) table.ReleaseIndex();
        for (int i = 0; i < kColours; ++i) {
            gs.colour.cmyk[0] = uint16_t(i);
            gs.colour.cmyk[3] = uint16_t(i % 7);
            const uint32_t id = table.Intern(gs).colour;
            if (pass == 0) {
                ids.push_back(id);
            } else {
                ASSERT_EQ(id, ids[size_t(i)]) << "colour " << i << ", pass " << pass;
            }
        }
    }
    kit_gstate out{};
    table.Put({ids[12345], table.Intern(gs).rest}, &out);
    EXPECT_EQ(out.colour.cmyk[0], 12345);
    EXPECT_EQ(out.colour.cmyk[3], 12345 % 7);
}

TEST(KitDlistStates, StrokeParametersAreSharedByTheirValues) {
    StateTable table;
    kit_stroke_params* a = stroke(2.5f);
    kit_stroke_params* b = stroke(2.5f);
    kit_stroke_params* c = stroke(3);
    kit_stroke_params* kept = table.Stroke(a);
    EXPECT_EQ(kept, a);
    EXPECT_EQ(table.Stroke(b), a);
    EXPECT_EQ(table.Stroke(c), c);
    // A state naming a stroke record names the shared one.
    kit_gstate gs = *kit_current_gstate();
    gs.stroke = b;
    kit_gstate out{};
    table.Put(table.Intern(gs), &out);
    EXPECT_EQ(out.stroke, a);
    // The table holds its own references: the records outlive their makers' references.
    kit_destroy(&a->header);
    kit_destroy(&b->header);
    kit_destroy(&c->header);
    EXPECT_EQ(out.stroke->width, 2.5f);
}

// A front end frees its stroke record after each stroke and may make the next
// one at the same address with other values: the same bytes of a state are
// not the same state then.
TEST(KitDlistStates, AStrokeRecordChangedUnderTheSameAddressIsANewStroke) {
    StateTable table;
    kit_stroke_params* kept = stroke(2);
    kit_stroke_params* maker = stroke(2);  // shares `kept`'s entry, so the table holds no reference to it
    EXPECT_EQ(table.Stroke(kept), kept);
    kit_gstate gs = *kit_current_gstate();
    gs.stroke = maker;
    kit_gstate out{};
    table.Put(table.Intern(gs), &out);
    EXPECT_EQ(out.stroke, kept);
    EXPECT_EQ(table.Stroke(maker), kept);
    maker->width = 7;
    table.Put(table.Intern(gs), &out);
    ASSERT_NE(out.stroke, kept);
    EXPECT_EQ(out.stroke->width, 7);
    EXPECT_EQ(table.Stroke(maker), out.stroke);
    // A record of the first values is the first entry again.
    kit_stroke_params* again = stroke(2);
    gs.stroke = again;
    table.Put(table.Intern(gs), &out);
    EXPECT_EQ(out.stroke, kept);
    EXPECT_EQ(table.Stroke(again), kept);
    kit_destroy(&again->header);
    kit_destroy(&kept->header);
    kit_destroy(&maker->header);
}

}  // namespace

// A colour keeps only the process values that paint: a page of CMYK colours of
// their own, their gray and RGB set and one colorant without ink, keeps under
// 18 bytes a colour once recorded (all its values and their kind take 21), and
// each comes back as it was.
TEST(KitDlistStates, AColourKeepsTheProcessValuesThatPaint) {
    constexpr int kColours = 100000;
    StateTable table;
    kit_gstate gs = *kit_current_gstate();
    kit_colour& c = gs.colour;
    c.space = KIT_CS_CMYK;
    std::vector<StateTable::Id> ids;
    const auto colour_of = [](int i, kit_colour* out) {
        out->cmyk[0] = uint16_t(i), out->cmyk[1] = uint16_t(i >> 3), out->cmyk[2] = 0xFFFF, out->cmyk[3] = 0xCCCC;
        out->gray = uint16_t(i * 5), out->rgb[0] = uint16_t(i * 7), out->rgb[1] = uint16_t(i * 9);
        out->rgb[2] = uint16_t(i * 11);
    };
    const size_t empty = table.Bytes();
    for (int i = 0; i < kColours; ++i) {
        colour_of(i, &c);
        ids.push_back(table.Intern(gs));
    }
    table.ReleaseIndex();
    EXPECT_LT(table.Bytes() - empty, size_t(kColours) * 18);
    for (int i = 0; i < kColours; i += 7) {
        kit_gstate out{};
        table.Put(ids[size_t(i)], &out);
        colour_of(i, &c);
        ASSERT_EQ(std::memcmp(&out.colour, &c, sizeof c), 0) << "colour " << i;
    }
}
