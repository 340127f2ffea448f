// The preflight filter: synthetic calls on the scripted kit and the status codes
// they report to the host.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "riplib/filters/preflightdv.h"
#include "riplib/kit/fake/FakeKit.h"
#include "tests/riplib/api/KelvTestHost.h"

using fake_kit::FakeKit;
using fake_kit::Recorder;

namespace {

// Calls enter at the preflight device and go on to the recorder below it. A test can look at both
// ends: `lib.host.statuses` holds the codes reported to the host, `log` and `output` what reached
// the next device.
class PreflightdvTest : public ::testing::Test {
  protected:
    kelv_test::Library lib;
    std::vector<std::string> log;
    // The recorder keeps the address of `log`, so `log` is declared before it and outlives it.
    Recorder output{"out", &log, false};

    void SetUp() override {
        ASSERT_EQ(lib.host.Register(), 0);
        Reinstall();
    }
    // A fresh chain of the output recorder and one preflight device above it.
    void Reinstall() {
        // The old chain goes first: a second call within a test would otherwise leave two
        // preflight devices on it, and one colour could report twice. The recorder then goes in
        // before the preflight device, which has to sit above it to see the calls first.
        kit_remove_all(&lib.kit.chain);
        ASSERT_EQ(output.Install(&lib.kit.chain), 0);
        ASSERT_EQ(preflightdv_install(&lib.kit.chain), 0);
    }
};

// The length leaves out the closing zero, so "PREFLIGHT:" is sent as 10 characters. The cases that
// end at the colon or the blank depend on this.
int Comment(FakeKit& kit, const char* text) {
    return kit.Message(KIT_MSG_COMMENT, const_cast<char*>(text), int(std::strlen(text)));
}

// The message carries the address of the parameter, which is valid only during the call, and its
// size in bytes.
int Threshold(FakeKit& kit, float value) { return kit.Message(KIT_MSG_LOWRES_THRESHOLD, &value, sizeof value); }

// SetGray runs first and the space is written over its result, so the device finds `space` in the
// graphics state when the colour call comes. A `reason` of 1 stands for the restore that only
// rendering needs.
int Colour(FakeKit& kit, uint32_t space, int reason = 0) {
    kit.SetGray(0.5);
    kit_current_gstate()->colour.space = space;
    return kit.Colour(reason);
}

// A sampled image (kind 1) whose samples span `scale` device pixels along both axes.
int Image(FakeKit& kit, uint32_t space, double scale, int kind = 1, int height = 10) {
    kit_image image{};
    image.kind = kind;
    image.width = 10;
    image.height = height;
    image.bits = 8;
    // A stencil mask (kind 0) has no colour components; other kinds get one, whatever the space
    // says, because no samples are sent with the header.
    image.ncomponents = kind == 0 ? 0 : 1;
    image.space = space;
    image.matrix = {scale, 0, 0, scale, 0, 0};
    return kit.Image(image, {});
}

int Font(FakeKit& kit, int type, const char* name, const char* subst) {
    // Static, so that the pointer given to SetFont still points at a font after this function
    // returns. Each call writes over the same font.
    static kit_font font;
    font = kit_font{type, kit_name(name), subst != nullptr ? kit_name(subst) : nullptr};
    return kit.SetFont(&font);
}

// `codes` is the whole list expected, in the order of reporting; an empty list means that the
// calls must stay silent.
struct PreflightCase {
    const char* what;
    std::function<void(FakeKit&)> calls;
    std::vector<int> codes;
};

TEST_F(PreflightdvTest, SyntheticCallsGiveTheirStatusCodes) {
    const PreflightCase cases[] = {
        // Colours: only the exact kinds 3 and 8 of the low byte count.
        {"RGB colour", [](FakeKit& k) { Colour(k, KIT_CS_RGB); }, {203}},
        {"each colour setting reports again",
         [](FakeKit& k) {
             // Nothing is remembered between settings: the same colour set twice gives two codes,
             // not one.
             Colour(k, KIT_CS_RGB);
             Colour(k, KIT_CS_RGB);
         },
         {203, 203}},
        {"Lab colour", [](FakeKit& k) { Colour(k, KIT_CS_CIE); }, {210}},
        {"separation over RGB", [](FakeKit& k) { Colour(k, KIT_CS_SEPARATION | KIT_CS_RGB); }, {203}},
        {"CIEBasedABC is not kind 8", [](FakeKit& k) { Colour(k, KIT_CS_CIEBasedABC); }, {}},
        {"CMYK colour", [](FakeKit& k) { Colour(k, KIT_CS_CMYK); }, {}},
        {"rendering-only restore", [](FakeKit& k) { Colour(k, KIT_CS_RGB, 1); }, {}},
        {"UseCIEColor",
         [](FakeKit& k) {
             // The flag is read from the graphics state, so it must be set before the colour call.
             // The loop below clears it again before the next case.
             kit_current_gstate()->use_cie_colour = 1;
             Colour(k, KIT_CS_RGB);
         },
         {}},
        // Images: colour space, then resolution.
        {"RGB image", [](FakeKit& k) { Image(k, KIT_CS_RGB, 1.0); }, {202}},
        {"Lab image", [](FakeKit& k) { Image(k, KIT_CS_CIE, 1.0); }, {209}},
        {"3.0 pixels per sample", [](FakeKit& k) { Image(k, KIT_CS_GRAY, 3.0); }, {204}},
        {"RGB and low resolution", [](FakeKit& k) { Image(k, KIT_CS_RGB, 4.0); }, {202, 204}},
        {"2.99 pixels per sample", [](FakeKit& k) { Image(k, KIT_CS_GRAY, 2.99); }, {}},
        {"one row high", [](FakeKit& k) { Image(k, KIT_CS_RGB, 5.0, 1, 1); }, {202}},
        {"stencil mask", [](FakeKit& k) { Image(k, KIT_CS_GRAY, 5.0, 0); }, {}},
        {"threshold 2 halves the limit",
         [](FakeKit& k) {
             // The limit of 3 pixels per sample is divided by the threshold: 3 / 2 = 1.5. An image
             // at exactly 1.5 reports, as one at 3.0 does with the threshold left alone.
             Threshold(k, 2.0f);
             Image(k, KIT_CS_GRAY, 1.5);
         },
         {204}},
        {"threshold 0: no limit",
         [](FakeKit& k) {
             // Zero switches the check off instead of making every image too coarse: even a
             // million pixels per sample reports nothing.
             Threshold(k, 0.0f);
             Image(k, KIT_CS_GRAY, 1e6);
         },
         {}},
        // Fonts.
        {"substituted missing font", [](FakeKit& k) { Font(k, 1, "Frutiger", "OstrelMissingFont"); }, {200}},
        {"the substitute itself", [](FakeKit& k) { Font(k, 2, "OstrelMissingFont", nullptr); }, {200}},
        {"SubstFontName wins over the name", [](FakeKit& k) { Font(k, 1, "OstrelMissingFont", "Times-Roman"); }, {}},
        {"present Type 1 font", [](FakeKit& k) { Font(k, 1, "Times-Roman", nullptr); }, {}},
        {"TrueType", [](FakeKit& k) { Font(k, 42, "Arial", nullptr); }, {201}},
        {"Type 3", [](FakeKit& k) { Font(k, 3, "OstrelMissingFont", nullptr); }, {}},
        {"no current font", [](FakeKit& k) { k.SetFont(nullptr); }, {}},
        // Comments: the key matches a keyword over the key's length.
        {"PREFLIGHT: JPEG", [](FakeKit& k) { Comment(k, "PREFLIGHT: JPEG"); }, {208}},
        {"no blank: value read one on", [](FakeKit& k) { Comment(k, "PREFLIGHT:JPEG"); }, {}},
        {"nothing after the colon", [](FakeKit& k) { Comment(k, "PREFLIGHT:"); }, {}},
        {"only the blank", [](FakeKit& k) { Comment(k, "PREFLIGHT: "); }, {}},
        {"key cut to PRE", [](FakeKit& k) { Comment(k, "PRE: JPEG"); }, {208}},
        {"empty key", [](FakeKit& k) { Comment(k, ": JPEG"); }, {208}},
        {"JPEG with more letters", [](FakeKit& k) { Comment(k, "PREFLIGHT: JPEGDCT"); }, {208}},
        {"CIEIMAGE", [](FakeKit& k) { Comment(k, "PREFLIGHT: CIEIMAGE"); }, {209}},
        {"CIEVECTOR", [](FakeKit& k) { Comment(k, "PREFLIGHT: CIEVECTOR"); }, {210}},
        {"MISSINGFONT", [](FakeKit& k) { Comment(k, "PREFLIGHT: MISSINGFONT Frutiger"); }, {200}},
        {"unknown PREFLIGHT value", [](FakeKit& k) { Comment(k, "PREFLIGHT: GIF"); }, {}},
        {"PlateColor", [](FakeKit& k) { Comment(k, "PlateColor: Cyan"); }, {206}},
        {"PlateColor with %%", [](FakeKit& k) { Comment(k, "%%PlateColor: Cyan"); }, {}},
        {"OPI file name", [](FakeKit& k) { Comment(k, "ALDImageFileName: (photo.tif)"); }, {207}},
        {"no colon", [](FakeKit& k) { Comment(k, "PREFLIGHT JPEG"); }, {}},
        // PDF transparency.
        {"transparency", [](FakeKit& k) { k.Message(KIT_MSG_TRANSPARENCY); }, {211}},
    };
    for (const PreflightCase& c : cases) {
        // Names the case in a failure's message, as all cases share the one comparison below.
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh device: init resets the threshold.
        *kit_current_gstate() = kit_gstate{};
        Reinstall();
        // Cleared after the new installation and right before the calls, so that the list holds
        // only what this case reports.
        lib.host.statuses.clear();
        c.calls(lib.kit);
        EXPECT_EQ(lib.host.statuses, c.codes);
    }
}

// With the threshold still at 0 the last image would be silent. Its 204 at 3.0 pixels per sample
// shows that the new device is back at the limit it starts with.
TEST_F(PreflightdvTest, ThresholdIsResetByEachInstall) {
    Threshold(lib.kit, 0.0f);
    Reinstall();
    lib.host.statuses.clear();
    Image(lib.kit, KIT_CS_GRAY, 3.0);
    EXPECT_EQ(lib.host.statuses, (std::vector<int>{204}));
}

// The limit is switched off first, then two bad messages follow: one of 2 bytes, one with a null
// pointer. Had the 100 been taken, the limit would be 3 / 100 = 0.03 and the image would report
// 204; silence means that the 0 still holds.
TEST_F(PreflightdvTest, ShortThresholdMessageIsNotRead) {
    Threshold(lib.kit, 0.0f);
    float big = 100.0f;
    lib.kit.Message(KIT_MSG_LOWRES_THRESHOLD, &big, 2);
    lib.kit.Message(KIT_MSG_LOWRES_THRESHOLD, nullptr, 4);
    lib.host.statuses.clear();
    Image(lib.kit, KIT_CS_GRAY, 1e6);
    EXPECT_TRUE(lib.host.statuses.empty());
}

// The recorder answers 42, a value that stands out from the usual 0. Getting it back from each
// call shows that the device returns the result from below, even for the RGB colour it reports on.
TEST_F(PreflightdvTest, EveryCallGoesOnUnchangedWithTheNextDevicesResult) {
    output.result = 42;
    kit_font font{1, kit_name("Times-Roman"), nullptr};
    kit_image image{};
    image.kind = 1;
    image.height = 2;
    image.matrix = {1, 0, 0, 1, 0, 0};
    log.clear();
    EXPECT_EQ(Colour(lib.kit, KIT_CS_RGB), 42);
    EXPECT_EQ(lib.kit.SetFont(&font), 42);
    // Calls the slot itself, so that only the image header goes down the chain.
    EXPECT_EQ(kit_call(&device_procs::preimage, &lib.kit.chain, &image), 42);
    const char text[] = "no colon here";
    EXPECT_EQ(lib.kit.Message(KIT_MSG_COMMENT, const_cast<char*>(text), 13), 42);
    float threshold = 0.5f;
    EXPECT_EQ(Threshold(lib.kit, threshold), 42);
    // The two user entries are the comment and the threshold, in the order sent: the device acts
    // on messages but does not keep them to itself.
    EXPECT_EQ(log, (std::vector<std::string>{"out:color", "out:setfont", "out:preimage", "out:user:0x20006",
                                             "out:user:0x20007"}));
    // Asserted, not expected, because the next lines index the list. In each message, element 1 is
    // the length and element 2 the text.
    ASSERT_EQ(output.messages.size(), 2u);
    EXPECT_EQ(std::get<2>(output.messages[0]), "no colon here");
    EXPECT_EQ(std::get<1>(output.messages[1]), int(sizeof threshold));
    // Slots the device leaves empty reach the next device directly.
    log.clear();
    lib.kit.Fill();
    EXPECT_EQ(log, (std::vector<std::string>{"out:fill"}));
}

}  // namespace
