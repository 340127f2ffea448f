// The pre-scaling filter on the scripted kit: which images it reduces, to what
// size, and the rows that reach the kit.
#include <gtest/gtest.h>

#include <vector>

#include "riplib/devices/prescaledv.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/fake/FakeKit.h"

namespace {

using fake_kit::FakeKit;

// What the kit below gets of an image.
struct Seen {
    kit_image image{};
    std::vector<kit_image_row> rows;
    // The stored rows hold only data pointers, so the bytes are copied here during the call;
    // data[i] belongs to rows[i].
    std::vector<std::vector<uint8_t>> data;
} g_seen;

device_procs BelowProcs() {
    device_procs p{};
    p.preimage = [](kit_device*, kit_image* image) {
        // Each new image clears the record, so g_seen describes only the last one drawn and a test
        // that draws twice reads the second.
        g_seen = {};
        g_seen.image = *image;
        return 0;
    };
    p.image = [](kit_device*, kit_image*, kit_image_row* row) {
        g_seen.rows.push_back(*row);
        g_seen.data.emplace_back(row->data, row->data + row->length);
        return 0;
    };
    return p;
}
const device_procs kBelow = BelowProcs();

class PrescaledvTest : public ::testing::Test {
  protected:
    FakeKit kit;
    void SetUp() override {
        // Order matters: the recorder goes in first and the filter on top of it, so g_seen holds
        // what the filter passes down, not what Draw sent.
        ASSERT_EQ(kit_install(&kit.chain, &kBelow, nullptr, nullptr), 0);
        ASSERT_EQ(kit_install(&kit.chain, &prescaledv_procs, nullptr, nullptr), 0);
    }
    // A gray image of width x height samples, each `scale` device pixels a side;
    // sample values run along the row.
    void Draw(int width, int height, double scale, int interpolate = 0) {
        kit_image image{};
        image.kind = KIT_IMAGE_SAMPLED;
        image.width = width;
        image.height = height;
        image.bits = 8;
        image.ncomponents = 1;
        image.space = KIT_CS_GRAY;
        image.interpolate = image.interpolate_kit = interpolate;
        image.matrix = {scale, 0, 0, scale, 10, 20};
        std::vector<std::vector<uint8_t>> rows(size_t(height), std::vector<uint8_t>(size_t(width), 0));
        // The ramp runs from 0 to 255 and divides by width - 1, so width must be at least 2. All
        // rows are equal, so averaging down the columns changes nothing.
        for (auto& row : rows)
            for (int x = 0; x < width; ++x) row[size_t(x)] = uint8_t(x * 255 / (width - 1));
        ASSERT_EQ(kit.Image(image, rows), 0);
    }
};

// At scale 0.25 this image would shrink to a single row, yet it arrives at 100 x 4. Draw sets both
// interpolation flags, and both must arrive cleared.
TEST_F(PrescaledvTest, ImagesOfFourRowsOrFewerAreNeverResampled) {
    Draw(100, 4, 0.25, 1);
    EXPECT_EQ(g_seen.image.width, 100);
    EXPECT_EQ(g_seen.image.height, 4);
    EXPECT_EQ(g_seen.image.interpolate, 0);
    EXPECT_EQ(g_seen.image.interpolate_kit, 0);
    EXPECT_EQ(g_seen.rows.size(), 4u);
}

// Draw leaves interpolation off here, so the 1 that arrives was set by the filter.
TEST_F(PrescaledvTest, AnEnlargedImageIsInterpolatedAtItsOwnSize) {
    Draw(10, 10, 2.0);
    EXPECT_EQ(g_seen.image.interpolate, 1);
    EXPECT_EQ(g_seen.image.width, 10);
    EXPECT_DOUBLE_EQ(g_seen.image.matrix.a, 2.0);
    EXPECT_EQ(g_seen.rows.size(), 10u);
}

// 1000 x 800 samples at 0.25 pixels each cover 250 x 200 pixels. The matrix scale rises to 1 to
// make up for the fewer samples, and the origin stays at 10.
TEST_F(PrescaledvTest, AShrunkImageBecomesOneSampleADevicePixelThroughTheRescaler) {
    Draw(1000, 800, 0.25);
    EXPECT_EQ(g_seen.image.width, 250);
    EXPECT_EQ(g_seen.image.height, 200);
    EXPECT_EQ(g_seen.image.interpolate, 0);
    EXPECT_DOUBLE_EQ(g_seen.image.matrix.a, 1.0);
    EXPECT_DOUBLE_EQ(g_seen.image.matrix.d, 1.0);
    EXPECT_DOUBLE_EQ(g_seen.image.matrix.tx, 10.0);
    ASSERT_EQ(g_seen.rows.size(), 200u);
    for (size_t y = 0; y < g_seen.rows.size(); ++y) {
        ASSERT_EQ(g_seen.rows[y].y, int(y));
        ASSERT_EQ(g_seen.rows[y].width, 250);
        ASSERT_EQ(g_seen.rows[y].length, 250);
        ASSERT_DOUBLE_EQ(g_seen.rows[y].matrix.a, 1.0);
    }
    // Each output sample is the mean of four input samples: the ramp keeps its shape.
    EXPECT_LE(g_seen.data[100][0], 2);
    // Output 125 covers inputs 500 to 503, whose values are 127, 127, 128 and 128.
    EXPECT_NEAR(g_seen.data[100][125], 128, 2);
    EXPECT_GE(g_seen.data[100][249], 253);
}

TEST_F(PrescaledvTest, SwitchedOffItLeavesImagesAlone) {
    ASSERT_EQ(kit.Message(KIT_MSG_PRESCALE_OFF), 0);
    Draw(1000, 8, 0.25, 1);
    EXPECT_EQ(g_seen.image.width, 1000);
    EXPECT_EQ(g_seen.image.interpolate, 1);
    ASSERT_EQ(kit.Message(KIT_MSG_PRESCALE_ON), 0);
    // Eight rows, because four or fewer would pass unreduced even when switched on; 8 * 0.25
    // leaves the 2 rows expected below.
    Draw(1000, 8, 0.25);
    EXPECT_EQ(g_seen.image.width, 250);
    EXPECT_EQ(g_seen.rows.size(), 2u);
}

}  // namespace
