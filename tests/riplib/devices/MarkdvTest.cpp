// The linework-and-contone filter on the scripted kit: what reaches the kit of
// linework and contone objects in each pass.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "riplib/devices/dualres.h"
#include "riplib/devices/dualres_colour.h"
#include "riplib/devices/markdv.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/fake/FakeKit.h"

namespace {

using fake_kit::FakeKit;

// Points at the running fixture's record. SetUp sets it before the page starts, because the lower
// device hands it out when asked for the page device.
dualres_state* g_state = nullptr;
std::vector<std::string> g_log;
// A plain copy made during preimage. Read only its numbers afterwards: Image() destroys the
// outline it built before a test looks here.
kit_image g_image;
kit_image_row g_row;

// The colour in force as the bytes the kit would paint, C M Y K.
std::string bytes() {
    // Reads the graphics state at the moment of the call, so a logged fill shows the colour really
    // in force then. 255 is no ink: a cyan of 0.5 with nothing else gives " 127 255 255 255".
    const kit_colour& c = kit_current_gstate()->colour;
    std::string text;
    for (uint16_t v : c.cmyk) text += " " + std::to_string(dualres_colour_byte(v));
    return text;
}

device_procs BelowProcs() {
    device_procs p{};
    p.color = [](kit_device*, int) {
        g_log.push_back("colour" + bytes());
        return 0;
    };
    p.path = [](kit_device*, kit_path* path, int) {
        // The right edge alone tells the scale: a 400 wide path shows 400 unscaled and 100 at the
        // contone scale of 0.25.
        g_log.push_back("path " + std::to_string(int(path->bbox.x1)));
        return 0;
    };
    p.fill = [](kit_device*, int) {
        g_log.push_back("fill" + bytes());
        return 0;
    };
    p.text = [](kit_device*, kit_text*, int) {
        g_log.push_back("text");
        return 0;
    };
    p.preimage = [](kit_device*, kit_image* image) {
        g_image = *image;
        g_log.push_back("preimage");
        return 0;
    };
    p.image = [](kit_device*, kit_image*, kit_image_row* row) {
        g_row = *row;
        g_log.push_back("image");
        return 0;
    };
    p.postimage = [](kit_device*, kit_image*) {
        g_log.push_back("postimage");
        return 0;
    };
    p.user = [](kit_device*, uint32_t number, void* data, int) {
        // Copies the pointer itself, not the record, so the filter works on the test's own state
        // and its changes to page_contone and ct_box can be checked.
        if (number == KIT_MSG_PAGE_DEVICE) std::memcpy(data, &g_state, sizeof g_state);
        return 0;
    };
    return p;
}
const device_procs kBelow = BelowProcs();

class MarkdvTest : public ::testing::Test {
  protected:
    FakeKit kit;
    dualres_state state{};
    void SetUp() override {
        g_state = &state;
        state.pass = DUALRES_PASS_LW;
        state.ct_scale = 0.25f;
        // An empty box, its left edge past its right one. The first contone object must replace
        // it: merging with it would leave x0 at 1 and not 39.
        state.ct_box = {1, 0, 0, 0};
        ASSERT_EQ(kit_install(&kit.chain, &kBelow, nullptr, nullptr), 0);
        // Installed second, so the filter sits above the logging device and what it forwards ends
        // up in g_log.
        ASSERT_EQ(kit_install(&kit.chain, &markdv_procs, nullptr, nullptr), 0);
        ASSERT_EQ(kit.PageStart(), 0);
        g_log.clear();
    }
    void Split(uint32_t message) { ASSERT_EQ(kit.Message(message), 0); }
    void FillRect() {
        ASSERT_EQ(kit.Rect(0, 0, 400, 400), 0);
        ASSERT_EQ(kit.Fill(), 0);
    }
    // Returns the reply instead of asserting success, since the filter answers KIT_REPLY_HANDLED
    // in the linework pass and 0 in the contone pass.
    int Image() {
        kit_image image{};
        image.kind = KIT_IMAGE_SAMPLED;
        image.width = image.height = 2;
        image.bits = 8;
        image.ncomponents = 1;
        image.space = KIT_CS_GRAY;
        // Two pixels of 100 units each way from (40, 80) end at (240, 280), the device box below.
        // Keep the matrix, the box and the outline's corners in step.
        image.matrix = {100, 0, 0, 100, 40, 80};
        image.device_box = {40, 80, 240, 280};
        kit_path* outline = kit_path_new(5);
        const kit_point corners[4] = {{40, 80}, {240, 80}, {240, 280}, {40, 280}};
        for (int i = 0; i < 4; ++i) outline->segments[i] = {i == 0 ? KIT_SEG_MOVE : KIT_SEG_LINE, {corners[i]}};
        outline->segments[4] = {KIT_SEG_CLOSE, {}};
        outline->bbox = image.device_box;
        image.outline = outline;
        const int rc = kit.Image(image, {{0, 255}, {255, 0}});
        kit_destroy(&outline->header);
        return rc;
    }
};

using Log = std::vector<std::string>;

// 254 in all four inks is the marker for contone areas. A cyan of 1/255 would give 255 - 1 = 254,
// so the filter moves that byte one step, to 253.
TEST_F(MarkdvTest, LineworkNeverPaintsTheMarkerByte) {
    kit.SetCMYK(1.0 / 255, 0, 0, 1);  // cyan's byte would be 254
    ASSERT_EQ(kit.Colour(), 0);
    FillRect();
    EXPECT_EQ(g_log, (Log{"colour 253 255 255 0", "path 400", "fill 253 255 255 0"}));
}

TEST_F(MarkdvTest, ContoneObjectsArePaintedInTheMarkerColourInTheLineworkPass) {
    // Set without sending it down, so the colour lines in the log come from the filter alone: the
    // marker before the fill, the object's own colour after it.
    kit.SetCMYK(0.5, 0, 0, 0);
    // Set so that the last check can tell whether the filter restores the flags after painting the
    // marker.
    kit_current_gstate()->paint.flags = KIT_PAINT_OVERPRINT_FILL;
    Split(KIT_MSG_SPLIT_CT);
    FillRect();
    EXPECT_EQ(g_log, (Log{"path 400", "colour 254 254 254 254", "fill 254 254 254 254", "colour 127 255 255 255"}));
    EXPECT_EQ(kit_current_gstate()->paint.flags, uint32_t(KIT_PAINT_OVERPRINT_FILL)) << "put back after the call";
}

TEST_F(MarkdvTest, AnImageLeavesItsOutlineInLineworkAndIsDrawnScaledInContone) {
    // Announced or not, a sampled image is contone.
    EXPECT_EQ(Image(), KIT_REPLY_HANDLED);
    EXPECT_EQ(g_log, (Log{"colour 254 254 254 254", "path 240", "fill 254 254 254 254", "colour 255 255 255 255"}))
        << "only the outline, in the marker colour";
    EXPECT_EQ(state.page_contone, 1);
    // One pixel is added around the image's box: 40 - 1 = 39 on the left and 280 + 1 = 281 at the
    // far end of y.
    EXPECT_EQ(state.ct_box.x0, 39);
    EXPECT_EQ(state.ct_box.y1, 281);
    g_log.clear();
    state.pass = DUALRES_PASS_CT;
    Split(KIT_MSG_SPLIT_CT);
    ASSERT_EQ(Image(), 0);
    EXPECT_EQ(g_log, (Log{"preimage", "image", "image", "postimage"}));
    // Scaled by 0.25: the pixel size goes from 100 to 25, the origin from (40, 80) to (10, 20) and
    // the right edge from 240 to 60. Each row carries a matrix of its own, which must be scaled as
    // well.
    EXPECT_DOUBLE_EQ(g_image.matrix.a, 25);
    EXPECT_DOUBLE_EQ(g_image.matrix.tx, 10);
    EXPECT_DOUBLE_EQ(g_image.device_box.x1, 60);
    EXPECT_DOUBLE_EQ(g_row.matrix.d, 25);
    EXPECT_DOUBLE_EQ(g_row.matrix.ty, 20);
}

TEST_F(MarkdvTest, TheContonePassDrawsOnlyContoneObjectsScaledAndNeverText) {
    state.pass = DUALRES_PASS_CT;
    Split(KIT_MSG_SPLIT_LW);
    FillRect();
    ASSERT_EQ(kit.Text("A", 0, 0), 0);
    // The path still goes down, scaled from 400 to 100; what is held back is the fill and the
    // text.
    EXPECT_EQ(g_log, (Log{"path 100"})) << "linework is dropped";
    g_log.clear();
    Split(KIT_MSG_SPLIT_CT);
    FillRect();
    ASSERT_EQ(kit.Text("A", 0, 0), 0);
    EXPECT_EQ(g_log, (Log{"path 100", "fill 255 255 255 255"}));
    g_log.clear();
    // The band clip comes in the pass's own pixels and goes down unscaled.
    ASSERT_EQ(kit.Rect(0, 0, 300, 50), 0);
    ASSERT_EQ(kit.Clip(4), 0);
    // The path went down scaled when it was built, 300 * 0.25 = 75, and goes down again at 300 for
    // the clip. The lower device has no clip entry, so the clip itself leaves no line.
    EXPECT_EQ(g_log, (Log{"path 75", "path 300"}));
}

}  // namespace
