#include <gtest/gtest.h>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_page.h"
#include "riplib/kit/page/kit_raster_format.h"

namespace {

// The words the band and page devices send, and what each lays out.
TEST(KitRasterFormat, TheDevicesWordsDecode) {
    struct Case {
        uint32_t word;
        kit_raster_layout layout;
    };
    const Case cases[] = {
        {1u * (1u << 23) + 0x78142F, {1, 1, 1, 0}},           // 1-bit plates
        {8u * (1u << 23) + 0x78102F + 0x8000, {1, 8, 1, 0}},  // 8-bit planes, qvras
        {8u * (1u << 25) + 0x1484, {0, 8, 4, KIT_MODEL_CMYK}},
        {8u * 0x1800000 + 0x1041, {0, 8, 3, KIT_MODEL_RGB}},
        {8u * 0x2000000 + 0x1041, {0, 8, 4, KIT_MODEL_RGB}},  // RGB with a fourth sample
        {8u * (1u << 23) + 0x1422, {0, 8, 1, KIT_MODEL_GRAY}},
        {1u * (1u << 23) + 0x1422, {0, 1, 1, KIT_MODEL_GRAY}},
        // The page device's 1-bit chunky pixels.
        {1u * (1u << 25) + 0x1484, {0, 1, 4, KIT_MODEL_CMYK}},
        {1u * 0x1800000 + 0x1041, {0, 1, 3, KIT_MODEL_RGB}},
        {1u * 0x2000000 + 0x1041, {0, 1, 4, KIT_MODEL_RGB}},
    };
    for (const Case& c : cases) {
        kit_raster_layout l{};
        ASSERT_EQ(kit_decode_raster_format(c.word, &l), 0) << std::hex << c.word;
        EXPECT_EQ(l.separated, c.layout.separated) << std::hex << c.word;
        EXPECT_EQ(l.bits, c.layout.bits) << std::hex << c.word;
        EXPECT_EQ(l.samples, c.layout.samples) << std::hex << c.word;
        EXPECT_EQ(l.colour_model, c.layout.colour_model) << std::hex << c.word;
    }
}

TEST(KitRasterFormat, LayoutsTheKitCannotRenderAreRefused) {
    kit_raster_layout l{};
    EXPECT_EQ(kit_decode_raster_format(16u * (1u << 23) + 0x78142F, &l), KIT_E_rangecheck);  // 16-bit planes
    EXPECT_EQ(kit_decode_raster_format(8u * (1u << 23) + 0x1484, &l), KIT_E_rangecheck);     // 2-bit CMYK chunky
    EXPECT_EQ(kit_decode_raster_format(0, &l), KIT_E_rangecheck);
}

}  // namespace
