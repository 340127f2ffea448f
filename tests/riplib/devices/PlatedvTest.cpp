// The plate filter on the scripted kit: the marks it sends ahead of each
// object, the palette it collects, the contone box and the plate colour.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "riplib/devices/dualres.h"
#include "riplib/devices/platedv.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_queries.h"
#include "riplib/kit/fake/FakeKit.h"

namespace {

using fake_kit::FakeKit;

// The device below: answers the page-device query with the test's record and
// the clip query with the page, and logs "CT", "LW", "colour", "fill".
dualres_state* g_state = nullptr;
// Shared by the whole file, as the device's procedures are lambdas without captures and cannot
// reach the fixture.
std::vector<std::string> g_log;

device_procs BelowProcs() {
    device_procs p{};
    p.color = [](kit_device*, int) {
        g_log.push_back("colour");
        return 0;
    };
    p.fill = [](kit_device*, int) {
        g_log.push_back("fill");
        return 0;
    };
    p.user = [](kit_device*, uint32_t number, void* data, int) {
        switch (number) {
        // Hands over the address of the test's record, so the palette, the contone box and the
        // flags that the filter writes can be read directly from state.
        case KIT_MSG_PAGE_DEVICE: std::memcpy(data, &g_state, sizeof g_state); break;
        case KIT_MSG_CLIP: {
            kit_clip_reply reply{};
            // The limit for the contone box: an image reaching past 1000 has its box cut there.
            reply.box = {0, 0, 1000, 1000};
            std::memcpy(data, &reply, sizeof reply);
            break;
        }
        case KIT_MSG_SPLIT_CT: g_log.push_back("CT"); break;
        case KIT_MSG_SPLIT_LW: g_log.push_back("LW"); break;
        default: break;
        }
        return 0;
    };
    return p;
}
const device_procs kBelow = BelowProcs();

class PlatedvTest : public ::testing::Test {
  protected:
    FakeKit kit;
    dualres_state state{};
    void SetUp() override {
        g_state = &state;
        g_log.clear();
        state.act = 128;
        // How far a sampled image's box is grown on each side: 10 to 20 becomes 8 to 22.
        state.acw2 = 2;
        state.alias_mode = 2;
        ASSERT_EQ(kit_install(&kit.chain, &kBelow, nullptr, nullptr), 0);
        ASSERT_EQ(platedv_install(&kit.chain), 0);
        // The filter is installed and the record filled in before the page starts, because the
        // page start sets up the reserved palette entries and the empty contone box. The log is
        // cleared afterwards, so tests see only their own calls.
        ASSERT_EQ(kit.PageStart(), 0);
        g_log.clear();
    }
    // The filter leaves its last path and shape in the record, which is a plain struct that frees
    // nothing by itself. They are released here, while the kit still exists; either is null if
    // none was kept.
    void TearDown() override {
        if (state.last_path != nullptr) kit_destroy(&state.last_path->header);
        if (state.last_shape != nullptr) kit_destroy(&state.last_shape->header);
    }
    void Colour(double c, double m, double y, double k) {
        // Setting the colour only changes the graphics state. It is the colour call after it that
        // passes through the filter and may add a palette entry.
        kit.SetCMYK(c, m, y, k);
        ASSERT_EQ(kit.Colour(), 0);
    }
    int Comment(const char* text) {
        // The length leaves out the terminating zero, so the filter is given the comment as
        // counted bytes.
        return kit.Message(KIT_MSG_COMMENT, const_cast<char*>(text), int(std::strlen(text)));
    }
    int Image(int kind, int components, kit_box box) {
        kit_image image{};
        image.kind = kind;
        image.width = image.height = 2;
        image.bits = kind == KIT_IMAGE_STENCIL ? 1 : 8;
        image.ncomponents = components;
        image.device_box = box;
        // Sent without rows: the tests look only at the marks and the contone box, which depend on
        // the image's kind and its device box.
        return kit.Image(image, {});
    }
};

using Log = std::vector<std::string>;

TEST_F(PlatedvTest, APageStartsWithTheReservedEntriesAndAnEmptyContoneBox) {
    EXPECT_EQ(state.palette_count, 5);
    // The key holds one byte per ink in the order C, M, Y, K, with 255 for no ink: three times ff
    // and then 00 is full black.
    EXPECT_EQ(state.lw_palette[4].key, 0xffffff00u);
    EXPECT_LT(state.ct_box.x1, state.ct_box.x0);
    EXPECT_EQ(state.object_contone, 0);
}

TEST_F(PlatedvTest, LineworkColoursAreCollectedOnceWhiteAndBlackKeepTheirReservedIndices) {
    Colour(0, 0, 0, 0);  // white as an ordinary colour
    // Ordinary white takes an entry of its own, index 5, after the reserved 0 to 4.
    // DUALRES_KEY_WHITE is a separate key and still finds index 1.
    EXPECT_EQ(state.palette_count, 6);
    EXPECT_EQ(dualres_lw_index(&state, DUALRES_KEY_WHITE), 1);
    Colour(0, 0, 0, 1);  // black: found at 4
    EXPECT_EQ(state.palette_count, 6);
    EXPECT_EQ(dualres_lw_index(&state, 0xffffff00u), 4);
    Colour(1, 0, 0, 0);
    Colour(1, 0, 0, 0);
    // The second cyan finds the first one's entry, so two calls add one entry, at index 6.
    EXPECT_EQ(state.palette_count, 7);
    EXPECT_EQ(state.lw_palette[6].key, 0x00ffffffu);
    EXPECT_EQ(state.lw_palette[6].type, 0u);
    kit.SetSeparation("Warm Red", 1);
    ASSERT_EQ(kit.Colour(), 0);
    EXPECT_EQ(state.palette_count, 7) << "separation colours are not collected";
    EXPECT_EQ(g_log, (Log{"colour", "colour", "colour", "colour", "colour"})) << "every colour passes on";
}

TEST_F(PlatedvTest, TheFirstColourAfterTheEraseIsNotCollected) {
    kit_current_gstate()->colour = kit_colour{};
    // Marks the colour as the page erase's. Neither it nor the colour that follows is collected,
    // so the cyan leaves the count at 5 and the magenta after it makes 6.
    kit_current_gstate()->colour.erase = 1;
    ASSERT_EQ(kit.Colour(), 0);
    Colour(1, 0, 0, 0);
    EXPECT_EQ(state.palette_count, 5);
    Colour(0, 1, 0, 0);
    EXPECT_EQ(state.palette_count, 6);
}

TEST_F(PlatedvTest, APaletteBeyond256EntriesSetsTheOverflowFlag) {
    // With the 5 reserved entries, 251 different cyan values fill the table exactly: 5 + 251 =
    // 256. The flag must stay clear at that point.
    for (int i = 0; i < 251; ++i) Colour(i / 255.0, 0, 0.5, 0);
    EXPECT_EQ(state.palette_count, 256);
    EXPECT_EQ(state.palette_overflow, 0);
    // Not in the table yet, so it would be entry 257. It is dropped and the flag raised; the count
    // does not move past 256.
    Colour(0, 1, 0, 0);
    EXPECT_EQ(state.palette_count, 256);
    EXPECT_EQ(state.palette_overflow, 1);
}

TEST_F(PlatedvTest, MasksAreLineworkSampledImagesContoneWithTheirBoxGrown) {
    ASSERT_EQ(Image(KIT_IMAGE_STENCIL, 0, {10, 10, 20, 20}), 0);
    // One mark goes ahead of the object and one after it, which puts the run back to linework. For
    // a mask both are the same.
    EXPECT_EQ(g_log, (Log{"LW", "LW"}));
    EXPECT_LT(state.ct_box.x1, state.ct_box.x0) << "a mask does not grow the contone box";
    g_log.clear();
    ASSERT_EQ(Image(KIT_IMAGE_SAMPLED, 1, {10, 10, 20, 20}), 0);
    EXPECT_EQ(g_log, (Log{"CT", "LW"}));
    EXPECT_EQ(state.page_contone, 1);
    // Grown by the second anti-alias width.
    EXPECT_EQ(state.ct_box.x0, 8);
    EXPECT_EQ(state.ct_box.x1, 22);
    EXPECT_EQ(state.ct_box.y0, 8);
    EXPECT_EQ(state.ct_box.y1, 22);
    ASSERT_EQ(Image(KIT_IMAGE_SAMPLED, 4, {995, 100, 1200, 120}), 0);
    // The box is joined with the previous image's. Its right edge would be 1200 + 2 = 1202 but
    // stops at the clip's 1000, while y0 stays at 8 because the new image starts lower in the
    // range, at 100.
    EXPECT_EQ(state.ct_box.x1, 1000) << "cut to the clip";
    EXPECT_EQ(state.ct_box.y0, 8);
}

TEST_F(PlatedvTest, FillsAreMarkedLineworkAndSendTheirColourAgainAfterAShading) {
    Colour(1, 0, 0, 0);
    ASSERT_EQ(kit.Rect(0, 0, 10, 10), 0);
    ASSERT_EQ(kit.Fill(), 0);
    EXPECT_EQ(g_log, (Log{"colour", "LW", "fill"}));
    g_log.clear();
    kit_shading shading{};
    shading.type = KIT_SHADING_AXIAL;
    shading.ncomponents = 1;
    shading.bits = 8;
    shading.nsamples = 2;
    const uint8_t samples[2] = {0, 255};
    shading.samples = samples;
    shading.coords[2] = 100;
    shading.bbox = {0, 0, 100, 50};
    ASSERT_EQ(kit.Shading(shading, false), 0);
    EXPECT_EQ(g_log, (Log{"CT", "LW"}));
    EXPECT_EQ(state.ct_box.x0, 0);
    // The shading's own edge, 100 and not 102: unlike a sampled image's box, this one is not grown
    // by acw2.
    EXPECT_EQ(state.ct_box.x1, 100);
    g_log.clear();
    ASSERT_EQ(kit.Fill(), 0);
    EXPECT_EQ(g_log, (Log{"LW", "colour", "fill"})) << "the colour goes again before the next fill";
    g_log.clear();
    // The colour is sent again only once after a shading; a further fill goes without it.
    ASSERT_EQ(kit.Fill(), 0);
    EXPECT_EQ(g_log, (Log{"LW", "fill"}));
}

TEST_F(PlatedvTest, FillsOfARunAnnouncedContoneStayContoneAndGrowTheBox) {
    // The announcement comes from above the filter and is passed on, which gives the single "CT"
    // in the log. The fill inside the run adds no mark of its own.
    ASSERT_EQ(kit.Message(KIT_MSG_SPLIT_CT), 0);
    Colour(0.5, 0, 0, 0);
    EXPECT_EQ(state.palette_count, 5) << "a contone colour is not collected";
    ASSERT_EQ(kit.Rect(10.5, 20, 30, 40.5), 0);
    ASSERT_EQ(kit.Fill(), 0);
    EXPECT_EQ(g_log, (Log{"CT", "colour", "fill"}));
    // Fractions are rounded outwards so that the box covers every pixel touched: 10.5 goes down to
    // 10 and 40.5 up to 41.
    EXPECT_EQ(state.ct_box.x0, 10);
    EXPECT_EQ(state.ct_box.y1, 41);
    ASSERT_EQ(kit.Message(KIT_MSG_SPLIT_LW), 0);
    ASSERT_EQ(kit.Fill(), 0);
    EXPECT_EQ(g_log.back(), "fill");
    // Only the last two lines are compared: once the run is back to linework, the mark must be the
    // line directly before the fill.
    EXPECT_EQ(g_log[g_log.size() - 2], "LW");
}

TEST_F(PlatedvTest, PlateColourCommentsByTheKeyOrALeadingPartOfIt) {
    const struct {
        const char* comment;
        const char* plate;
    } cases[] = {
        {"PlateColor: Warm Red", "Warm Red"},
        {"Plate: Cyan", "Cyan"},
        {"PlateColor:", ""},  // ends at its colon: an empty value
        {"PlateColor: A very long plate colour name of many words", "A very long plate colour name o"},
        {": Magenta", "keep"},  // no key
        {"PlateColour: Magenta", "keep"},
        {"%%PlateColor: Magenta", "keep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.comment);
        // Put back before each case, so a comment that is not recognised shows as "keep" and one
        // with an empty value as "".
        std::strcpy(state.plate_color, "keep");
        ASSERT_EQ(Comment(c.comment), 0);
        EXPECT_STREQ(state.plate_color, c.plate);
    }
}

TEST_F(PlatedvTest, APatternUnderAutolwWritesTheRestInHc) {
    kit_pattern pattern{1, 1};
    ASSERT_EQ(kit_call(&device_procs::setpattern, &kit.chain, &pattern), 0);
    EXPECT_EQ(state.fmtoptions & 0x80u, 0u);
    // The same call is made twice with only autolw changed, so the bit in fmtoptions can only come
    // from that setting.
    state.autolw = 1;
    ASSERT_EQ(kit_call(&device_procs::setpattern, &kit.chain, &pattern), 0);
    EXPECT_EQ(state.fmtoptions & 0x80u, 0x80u);
}

}  // namespace
