// The colour-management filter on the scripted kit, with the colour engine on
// profiles made by Little CMS in the test.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <string>
#include <vector>

#include "riplib/filters/cms_engine.h"
#include "riplib/filters/colordv.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_paint.h"
#include "tests/riplib/filters/ColordvFixture.h"

namespace {

// The device below the filter: the colour each call sees, and the groups.
struct Below {
    // Copies of the graphics state's colour, taken while a paint call is running. Reading the
    // state after the call would not do, because by then the filter has put the job's own colour
    // back.
    std::vector<kit_colour> painted;
    std::vector<kit_group> groups;
    device_procs procs{};
    Below() {
        // Colour calls are accepted but leave no entry, so the size of painted counts paints
        // alone.
        procs.color = [](kit_device*, int) { return 0; };
        // The length is checked before the cast, so a shorter message is never read as a group.
        // The answer is 0 for whatever arrives, so a test that sees another reply knows it was
        // made above this device.
        procs.user = [](kit_device* d, uint32_t number, void* data, int length) {
            if (number == KIT_MSG_GROUP && length >= int(sizeof(kit_group)))
                static_cast<Below*>(d->priv)->groups.push_back(*static_cast<const kit_group*>(data));
            return 0;
        };
        procs.fill = [](kit_device* d, int) {
            static_cast<Below*>(d->priv)->painted.push_back(kit_current_gstate()->colour);
            return 0;
        };
        // A stencil mask takes its colour from the graphics state just as a fill does, so it is
        // recorded in the same list.
        procs.preimage = [](kit_device* d, kit_image*) {
            static_cast<Below*>(d->priv)->painted.push_back(kit_current_gstate()->colour);
            return 0;
        };
    }
};

class ColordvTest : public tess_test::ColordvFixture<Below> {
  protected:
    // The position in the array tells the engine what a profile is for: the files stand at 1, 2
    // and 5, and the other places are empty strings or null. Tests that expect conversion call
    // this first.
    void OpenEngine() {
        const char* names[9] = {"", rgb.c_str(), cmyk.c_str(), "", "", cmyk2.c_str(), nullptr, nullptr, nullptr};
        ASSERT_EQ(cms_library_engine()->cms_open(cms_library_engine(), names), 0);
    }
    void Install() { ASSERT_EQ(kit_install(&kit.chain, &colordv_procs, nullptr, nullptr), 0); }
    // The engine's CMYK for an RGB colour of the kit.
    std::vector<uint16_t> EngineCmyk(const kit_colour& c) {
        // The result is in the form a kit colour holds, complemented, so 0xFFFF means no ink. It
        // can therefore be compared directly with the cmyk of a painted colour, but must be
        // subtracted from 0xFFFF to compare with ink amounts.
        uint16_t out[4] = {};
        cms_engine* e = cms_library_engine();
        EXPECT_EQ(e->cms_rgb_to_cmyk(e, c.rgb, out, 0, 1), 0);
        return {out, out + 4};
    }
};

// The filter is installed but no profiles are opened, so the colour has to arrive below in the
// space and with the values it was set in.
TEST_F(ColordvTest, WithoutAnOpenEngineEverythingPasses) {
    Install();
    kit.SetRGB(1, 0, 0);
    const kit_colour before = kit_current_gstate()->colour;
    ASSERT_EQ(kit.Colour(), 0);
    ASSERT_EQ(kit.Fill(), 0);
    ASSERT_EQ(below.painted.size(), 1u);
    // The whole space word is compared here, not just its kind, so a change to the other bits
    // would fail too.
    EXPECT_EQ(below.painted[0].space, before.space);
    EXPECT_EQ(std::vector<uint16_t>(below.painted[0].rgb, below.painted[0].rgb + 3),
              std::vector<uint16_t>(before.rgb, before.rgb + 3));
}

TEST_F(ColordvTest, AnRgbFillOnACmykPagePaintsTheEngineResult) {
    OpenEngine();
    Install();
    kit.SetRGB(0.2, 0.6, 0.9);
    // Taken before the paint, as both the input for the expected engine result and the state that
    // must be back afterwards.
    const kit_colour before = kit_current_gstate()->colour;
    ASSERT_EQ(kit.Colour(), 0);
    ASSERT_EQ(kit.Fill(), 0);
    ASSERT_EQ(below.painted.size(), 1u);
    // The space word holds more than the kind of space, so the mask is needed before comparing.
    EXPECT_EQ(below.painted[0].space & KIT_CS_KIND_MASK, uint32_t(KIT_CS_CMYK));
    EXPECT_EQ(std::vector<uint16_t>(below.painted[0].cmyk, below.painted[0].cmyk + 4), EngineCmyk(before));
    // The graphics state keeps its own colour.
    const kit_colour& after = kit_current_gstate()->colour;
    EXPECT_EQ(after.space, before.space);
    EXPECT_EQ(std::vector<uint16_t>(after.rgb, after.rgb + 3), std::vector<uint16_t>(before.rgb, before.rgb + 3));

    // A colour for rendering only is not converted.
    ASSERT_EQ(kit.Colour(1), 0);
    // This is the second paint recorded, hence index 1 below. It must still have the RGB space,
    // although the same colour was painted in CMYK a moment ago.
    ASSERT_EQ(kit.Fill(), 0);
    EXPECT_EQ(below.painted[1].space, before.space);
}

// Inside an isolated RGB group on CMYK output the colours convert into RGB
// (an RGB colour stays as it is, the one in force too) and the group carries
// how its result converts, as the page's RGB colours do; a Gray group and one
// that is not isolated blend in the output's space.
TEST_F(ColordvTest, InsideAnIsolatedRgbGroupColoursPaintInRgb) {
    OpenEngine();
    Install();
    // The colour is set and sent before the group begins, so the first fill inside the group tests
    // a colour that was already in force.
    kit.SetRGB(0.2, 0.6, 0.9);
    const kit_colour blue = kit_current_gstate()->colour;
    ASSERT_EQ(kit.Colour(), 0);
    // The group starts zeroed, so a convert function seen by the device below can only have been
    // put there by the filter.
    const auto group = [&](int op, int space, int isolated) {
        kit_group g{};
        g.op = op;
        g.space = space;
        g.isolated = isolated;
        return kit.Message(KIT_MSG_GROUP, &g, int(sizeof g));
    };
    const auto rgb_of = [](const kit_colour& c) { return std::vector<uint16_t>(c.rgb, c.rgb + 3); };
    ASSERT_EQ(group(KIT_GROUP_BEGIN, KIT_CS_RGB, 1), 0);
    ASSERT_EQ(kit.Fill(), 0);
    kit.SetCMYK(0, 0, 0, 1);
    ASSERT_EQ(kit.Colour(), 0);
    ASSERT_EQ(kit.Fill(), 0);
    // The end message names no space. No colour call follows it either, so the next fill shows
    // that leaving the group is enough to bring the output's space back.
    ASSERT_EQ(group(KIT_GROUP_END, 0, 0), 0);
    ASSERT_EQ(kit.Fill(), 0);
    ASSERT_EQ(below.painted.size(), 3u);
    EXPECT_EQ(below.painted[0].space & KIT_CS_KIND_MASK, uint32_t(KIT_CS_RGB));
    EXPECT_EQ(rgb_of(below.painted[0]), rgb_of(blue)) << "the group's own colours as they are";
    EXPECT_EQ(below.painted[1].space & KIT_CS_KIND_MASK, uint32_t(KIT_CS_RGB)) << "CMYK into the group's RGB";
    EXPECT_EQ(below.painted[2].space & KIT_CS_KIND_MASK, uint32_t(KIT_CS_CMYK)) << "after the group, the output's";

    ASSERT_EQ(below.groups.size(), 2u);
    // Index 0 is the begin message and index 1 the end, both as they were after passing through
    // the filter.
    const kit_group& begun = below.groups[0];
    EXPECT_EQ(begun.space, int(KIT_CS_RGB));
    ASSERT_NE(begun.convert, nullptr);
    uint16_t ink[4] = {};
    // Feeding the group's converter the same blue that the page converts shows that an RGB group's
    // result and a plain RGB fill end in the same ink.
    ASSERT_EQ(begun.convert(begun.convert_data, blue.rgb, ink, 1), 0);
    const std::vector<uint16_t> page = EngineCmyk(blue);  // held complemented
    // The converter gives ink amounts while the page colour is complemented: a page value of
    // 0xC000 must match an ink of 0x3FFF. One step of rounding is allowed.
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(ink[c], 0xFFFF - page[size_t(c)], 1) << "as the page's RGB: " << c;

    // Both cases miss one of the two conditions for an RGB group: the first is isolated but Gray,
    // the second is RGB but not isolated. The list of paints keeps growing across the rounds, so
    // the latest is read with back(), while the groups are cleared each time.
    for (const auto& [space, isolated] : {std::pair{int(KIT_CS_GRAY), 1}, std::pair{int(KIT_CS_RGB), 0}}) {
        below.groups.clear();
        ASSERT_EQ(group(KIT_GROUP_BEGIN, space, isolated), 0);
        ASSERT_EQ(kit.Fill(), 0);
        ASSERT_EQ(group(KIT_GROUP_END, 0, 0), 0);
        EXPECT_EQ(below.painted.back().space & KIT_CS_KIND_MASK, uint32_t(KIT_CS_CMYK)) << space << isolated;
        ASSERT_EQ(below.groups.size(), 2u);
        EXPECT_EQ(below.groups[0].convert, nullptr) << space << isolated;
        // The requested space does not reach the device below: RGB was asked for in the second
        // round, yet 0 arrives.
        EXPECT_EQ(below.groups[0].space, 0) << space << isolated;
    }
}

TEST_F(ColordvTest, AStencilMaskPaintsTheConvertedColour) {
    OpenEngine();
    Install();
    kit.SetRGB(1, 0, 0);
    const kit_colour before = kit_current_gstate()->colour;
    ASSERT_EQ(kit.Colour(), 0);
    // Eight pixels of one bit make a single row of one byte, so 0xFF is the complete image data.
    kit_image mask{};
    mask.kind = KIT_IMAGE_STENCIL;
    mask.width = 8;
    mask.height = 1;
    mask.bits = 1;
    mask.matrix = {1, 0, 0, 1, 0, 0};
    ASSERT_EQ(kit.Image(mask, {{0xFF}}), 0);
    ASSERT_EQ(below.painted.size(), 1u);
    EXPECT_EQ(std::vector<uint16_t>(below.painted[0].cmyk, below.painted[0].cmyk + 4), EngineCmyk(before));
    EXPECT_EQ(kit_current_gstate()->colour.space, before.space);
}

TEST_F(ColordvTest, MessagesReachTheEngine) {
    OpenEngine();
    Install();
    // The raster format picks the output model: 24 bits RGB, 32 CMYK, 12 refused.
    struct Case {
        uint32_t bits;
        int result;
    };
    for (const Case& c : {Case{24, 0}, Case{32, 0}, Case{12, KIT_E_configurationerror}}) {
        // The depth sits from bit 23 upward: 24 becomes 0x0C000000 and 32 becomes 0x10000000. RGB
        // is tried before CMYK, so the last format accepted is the CMYK one that the questions
        // further down rely on.
        uint32_t word = c.bits << 23;
        EXPECT_EQ(kit.Message(KIT_MSG_RASTER_FORMAT, &word, sizeof word), c.result) << c.bits;
    }
    const kit_nameobj* saturation = kit_name("Saturation");
    ASSERT_EQ(kit.Message(KIT_MSG_ICC_INTENT, &saturation, sizeof saturation), 0);
    // Intent 2 is saturation in the ICC numbering that Little CMS uses.
    EXPECT_EQ(cms_intent(cms_library_engine()), 2);
    // A CMYK process name is handled whatever the output; others pass on.
    const void* words[4] = {nullptr, nullptr, nullptr, kit_name("Black")};
    EXPECT_EQ(kit.Message(0x10605, words, sizeof words), KIT_REPLY_HANDLED);
    // The 0 expected next is the answer of the device below, which shows that the message was
    // passed on and not handled.
    words[3] = kit_name("Red");
    EXPECT_EQ(kit.Message(0x10605, words, sizeof words), 0);
    // The output set's CMYK index.
    int32_t answer[4] = {-9, -9, -9, -9};
    ASSERT_EQ(kit.Message(0x10A08, answer, sizeof answer), 0);
    int g = 0, r = 0, k = 0;
    // The expected index is asked of the engine itself, so the test does not depend on how it
    // numbers its profiles.
    cms_library_engine()->cms_get_profiles(cms_library_engine(), &g, &r, &k, 1);
    EXPECT_EQ(answer[2], 4);
    EXPECT_EQ(answer[3], k);
}

// Two commas make three pieces, and the one between them is kept as an empty string, so later
// names do not move up a position. An empty or null list is an error, not a list of none.
TEST(ColordvSplitList, PiecesIncludingEmptyOnes) {
    int count = 0;
    char** names = nullptr;
    EXPECT_EQ(colordv_split_list("", &count, &names), KIT_E_syntaxerror);
    EXPECT_EQ(colordv_split_list(nullptr, &count, &names), KIT_E_syntaxerror);
    ASSERT_EQ(colordv_split_list("a,,b", &count, &names), 0);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(names[0], "a");
    EXPECT_STREQ(names[1], "");
    EXPECT_STREQ(names[2], "b");
    // Each name is its own allocation, as is the array, and the caller frees them all through the
    // kit's allocator, names first.
    for (int i = 0; i < count; ++i) kit_free(names[i]);
    kit_free(names);
}

}  // namespace
