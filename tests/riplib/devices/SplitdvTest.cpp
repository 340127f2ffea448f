// The vignette-detection filter on the scripted kit: which fills it holds back,
// the mode it announces for them and the order in which they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "riplib/devices/splitdv.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/fake/FakeKit.h"

namespace {

using fake_kit::FakeKit;

// What reaches the device below: "CT", "LW", "colour C" and "fill C" with C the
// 8-bit cyan ink of the colour in force, "text".
std::vector<std::string> g_log;

// The stored component runs opposite to ink: a high byte of 255 reads as ink 0, and 155 reads as
// 100.
std::string cyan() { return std::to_string(255 - (kit_current_gstate()->colour.cmyk[0] >> 8)); }

// Lambdas without captures convert to plain function pointers, which is why they write to a global
// log. Procedures not set here stay null, so images and shadings leave no entry of their own.
device_procs BelowProcs() {
    device_procs p{};
    p.color = [](kit_device*, int) {
        g_log.push_back("colour " + cyan());
        return 0;
    };
    p.fill = [](kit_device*, int) {
        g_log.push_back("fill " + cyan());
        return 0;
    };
    p.text = [](kit_device*, kit_text*, int) {
        g_log.push_back("text");
        return 0;
    };
    // Other message numbers are accepted without a log entry.
    p.user = [](kit_device*, uint32_t number, void*, int) {
        if (number == KIT_MSG_SPLIT_CT) g_log.push_back("CT");
        if (number == KIT_MSG_SPLIT_LW) g_log.push_back("LW");
        if (number == KIT_MSG_GROUP) g_log.push_back("group");
        return 0;
    };
    return p;
}
const device_procs kBelow = BelowProcs();

class SplitdvTest : public ::testing::Test {
  protected:
    FakeKit kit;
    void SetUp() override {
        g_log.clear();
        // The logging device goes in before the filter, so that the log shows what the filter lets
        // through. The tests below rely on the 3 as the ring size and the 80 as the colour
        // tolerance.
        ASSERT_EQ(kit_install(&kit.chain, &kBelow, nullptr, nullptr), 0);
        ASSERT_EQ(splitdv_install(&kit.chain, 3, 80), 0);
        ASSERT_EQ(kit.PageStart(), 0);
    }
    // A fill of one rectangle in a cyan of `ink` (8-bit) with magenta following it.
    void Fill(int ink) {
        kit.SetCMYK(ink / 255.0, ink / 255.0, 0, 0);
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(kit.Colour(), 0);
        ASSERT_EQ(kit.Rect(10, 10, 20, 20), 0);
        ASSERT_EQ(kit.Fill(), 0);
    }
    void Release() { ASSERT_EQ(kit.Message(KIT_MSG_RELEASE), 0); }
};

using Log = std::vector<std::string>;

// The third fill completes the ring: CT is announced, 100 and 110 leave, and 120 stays held. The
// step from 120 to 220 exceeds the tolerance of 80, so 120 still leaves as contone, LW follows,
// and 220 waits as the possible start of a new run.
TEST_F(SplitdvTest, AFullRingOfSmallStepsIsAnnouncedContoneUntilAJumpEndsIt) {
    Fill(100);
    Fill(110);
    EXPECT_TRUE(g_log.empty()) << "held back while the ring fills";
    Fill(120);
    EXPECT_EQ(g_log, (Log{"CT", "colour 100", "fill 100", "colour 110", "fill 110"}));
    g_log.clear();
    Fill(220);  // a jump of 100
    EXPECT_EQ(g_log, (Log{"colour 120", "fill 120", "LW"}));
    g_log.clear();
    Release();
    EXPECT_EQ(g_log, (Log{"colour 220", "fill 220"})) << "the last fill leaves with the kit's release, as linework";
}

// The tolerance is inclusive: 0, 80, 160 is a contone run, and 0, 81, 162 is not. The Release at
// the end of each pass empties the ring, and the log is cleared before the next.
TEST_F(SplitdvTest, TheColourDifferenceCountsIn8BitStepsUpToTheTolerance) {
    for (const int step : {80, 81}) {
        SCOPED_TRACE(step);
        g_log.clear();
        ASSERT_EQ(kit.PageStart(), 0);
        Fill(0);
        Fill(step);
        Fill(2 * step);
        // The empty check comes first because front() on an empty vector is undefined.
        const bool contone = !g_log.empty() && g_log.front() == "CT";
        EXPECT_EQ(contone, step == 80);
        Release();
    }
}

// Three equal fills complete the ring without a CT; two leave as linework and the third stays
// until the Release.
TEST_F(SplitdvTest, EqualColoursAndColoursDifferingOnlyInTheirLastComponentsNeverMatch) {
    for (int i = 0; i < 3; ++i) Fill(100);
    EXPECT_EQ(g_log, (Log{"colour 100", "fill 100", "colour 100", "fill 100"}));
    g_log.clear();
    Release();
    for (int i = 0; i < 3; ++i) {
        // Yellow and black move by about 5 of 255 per fill, far inside the tolerance, so the
        // missing CT cannot be put down to too large a step.
        kit.SetCMYK(0.5, 0.5, i * 0.02, i * 0.02);
        ASSERT_EQ(kit.Colour(), 0);
        ASSERT_EQ(kit.Rect(10, 10, 20, 20), 0);
        ASSERT_EQ(kit.Fill(), 0);
    }
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "CT"), 0);
}

// Were 100 still counted after the text, 110 and 120 would complete a ring of three and bring a
// CT; the empty log shows that they are held as the first two of a new run.
TEST_F(SplitdvTest, TextBetweenFillsReleasesTheFirstAsLineworkBeforeItself) {
    Fill(100);
    ASSERT_EQ(kit.Text("A", 0, 0), 0);
    EXPECT_EQ(g_log, (Log{"colour 100", "fill 100", "text"}));
    g_log.clear();
    Fill(110);
    Fill(120);
    EXPECT_TRUE(g_log.empty()) << "the text began a new run";
}

// Two fills do not complete the ring, so they leave without a CT even though their step is small.
// The CT and LW after them enclose the image, which the device below does not log, and the shading
// gets the same pair.
TEST_F(SplitdvTest, ImagesAndShadingsAnnounceTheirModeAfterReleasingTheRing) {
    Fill(100);
    Fill(110);
    kit_image image{};
    image.kind = KIT_IMAGE_SAMPLED;
    image.width = image.height = 2;
    image.bits = 8;
    image.ncomponents = 1;
    ASSERT_EQ(kit.Image(image, {}), 0);
    EXPECT_EQ(g_log, (Log{"colour 100", "fill 100", "colour 110", "fill 110", "CT", "LW"}));
    g_log.clear();
    image.kind = KIT_IMAGE_STENCIL;
    image.ncomponents = 0;
    ASSERT_EQ(kit.Image(image, {}), 0);
    EXPECT_TRUE(g_log.empty()) << "a stencil mask stays linework";
    kit_shading shading{};
    shading.type = KIT_SHADING_AXIAL;
    ASSERT_EQ(kit.Shading(shading, false), 0);
    EXPECT_EQ(g_log, (Log{"CT", "LW"}));
}

// The held fill must leave before the group message, or it would end up inside a group that began
// after it.
TEST_F(SplitdvTest, AGroupsBoundsKeepTheirPlaceAmongTheHeldObjects) {
    Fill(100);
    kit_group group{};
    group.op = KIT_GROUP_BEGIN;
    ASSERT_EQ(kit.Message(KIT_MSG_GROUP, &group, int(sizeof group)), 0);
    EXPECT_EQ(g_log, (Log{"colour 100", "fill 100", "group"}));
}

// Steps of 10 would bring a CT if the filter were still on, as in the first test. LW does not come
// with the switch-off itself but ahead of the next fill, and from then on fills pass without being
// held.
TEST_F(SplitdvTest, SwitchedOffItReleasesWhatItHoldsAndPassesEverythingOn) {
    Fill(100);
    ASSERT_EQ(kit.Message(KIT_MSG_SPLIT_OFF), 0);
    EXPECT_EQ(g_log, (Log{"colour 100", "fill 100"}));
    g_log.clear();
    Fill(110);
    Fill(120);
    Fill(130);
    EXPECT_EQ(g_log, (Log{"LW", "colour 110", "fill 110", "colour 120", "fill 120", "colour 130", "fill 130"}));
}

}  // namespace
