// The RGB/CMYK conversion filter: its formulas, and what it passes down the
// chain for colours, image rows and shadings on the scripted kit.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "riplib/filters/cmykdv.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/fake/FakeKit.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The device below the converter: what reaches it.
struct Below {
    kit_colour colour{};
    kit_image image{};
    // The copied row records keep only a pointer to their data; the bytes are held in row_samples
    // so that tests can read them after the call.
    std::vector<kit_image_row> rows;
    std::vector<Bytes> row_samples;
    kit_shading shading{};
    Bytes shading_samples;
    int calls = 0;
    device_procs procs{};

    // The kit wants plain function pointers, so the lambdas capture nothing and find this object
    // through the device's priv, which SetUp fills with its address. A copy or move of Below after
    // installation would leave priv pointing at the old object.
    Below() {
        procs.color = [](kit_device* d, int) {
            auto* b = static_cast<Below*>(d->priv);
            // Copied at the time of the call, because the graphics state goes on changing with the
            // next colour a test sets.
            b->colour = kit_current_gstate()->colour;
            ++b->calls;
            return 0;
        };
        procs.preimage = [](kit_device* d, kit_image* image) {
            static_cast<Below*>(d->priv)->image = *image;
            return 0;
        };
        procs.image = [](kit_device* d, kit_image*, kit_image_row* row) {
            auto* b = static_cast<Below*>(d->priv);
            b->rows.push_back(*row);
            b->row_samples.emplace_back(row->data, row->data + row->length);
            return 0;
        };
        procs.linear = [](kit_device* d, kit_shading* s) {
            auto* b = static_cast<Below*>(d->priv);
            b->shading = *s;
            // The size in bytes holds for whole-byte depths only: 2 samples of 4 components at 8
            // bits make 8 bytes.
            const size_t n = size_t(s->nsamples) * size_t(s->ncomponents) * size_t(s->bits / 8);
            const auto* bytes = static_cast<const uint8_t*>(s->samples);
            // Must copy inside the call, since the filter's converted samples need not outlive it.
            b->shading_samples.assign(bytes, bytes + n);
            return 0;
        };
    }
};

// Puts the recording device on the scripted kit with the converter above it. Colours, images and
// shadings enter at the top of the chain, pass the converter and end in Below, where the tests
// look at them. Which directions are converted is set by a message through Flags; until one is
// sent nothing is converted.
class CmykdvTest : public ::testing::Test {
  protected:
    fake_kit::FakeKit kit;
    Below below;

    void SetUp() override {
        // Below goes in first, so that the converter lands on top of it and sees each call
        // earlier.
        ASSERT_EQ(kit_install(&kit.chain, &below.procs, &below, nullptr), 0);
        ASSERT_EQ(cmykdv_install(&kit.chain), 0);
    }
    void Flags(uint32_t flags) { ASSERT_EQ(kit.Message(KIT_MSG_COLOUR_FIRST, &flags, sizeof flags), 0); }

    // One row of an 8-bit image of `width` pixels in `space` through the chain.
    void Image(uint32_t space, int ncomponents, const Bytes& row, kit_image* record_out = nullptr) {
        kit_image image{};
        image.kind = KIT_IMAGE_SAMPLED;
        // The width follows from the row: 9 bytes of 3 components make 3 pixels. The decode pairs
        // stay all zero, which the tests rely on to mean the natural range.
        image.width = int(row.size()) / ncomponents;
        image.height = 1;
        image.bits = 8;
        image.ncomponents = ncomponents;
        image.space = space;
        image.matrix = {1, 0, 0, 1, 0, 0};
        ASSERT_EQ(kit.Image(image, {row}), 0);
        // Taken after the call, so that a test can see whether the record still has its own space
        // and component count.
        if (record_out != nullptr) *record_out = image;
    }
};

std::array<int, 4> Ink(uint8_t r, uint8_t g, uint8_t b) {
    uint8_t out[4];
    // The function gives complemented values, 255 for no ink, and the caller turns them round: raw
    // 255, 0, 0, 255 for red reads as ink 0, 255, 255, 0.
    cmykdv_rgb_to_cmyk(r, g, b, out);
    return {255 - out[0], 255 - out[1], 255 - out[2], 255 - out[3]};
}

std::array<int, 3> Light(uint8_t c, uint8_t m, uint8_t y, uint8_t k) {
    uint8_t out[3];
    cmykdv_cmyk_to_rgb(c, m, y, k, out);
    return {out[0], out[1], out[2]};
}

TEST(CmykdvFormulas, RgbToCmykInkAmounts) {
    struct Case {
        uint8_t r, g, b;
        std::array<int, 4> ink;
    };
    // Black ink is 255 minus the brightest channel. In the coloured rows that channel's own ink is
    // 0 and the others are 255 minus their light, so 128, 64, 0 gives 0, 191, 255 and black 127.
    // Equal channels give black alone down to 46; from 45 downwards the other three inks join in,
    // reaching 255 at 0.
    const Case cases[] = {
        {255, 255, 255, {0, 0, 0, 0}},       // white
        {0, 0, 0, {255, 255, 255, 255}},     // black
        {255, 0, 0, {0, 255, 255, 0}},       // red
        {128, 128, 128, {0, 0, 0, 127}},     // grey: black only
        {20, 20, 20, {205, 205, 205, 235}},  // dark grey: black enriched
        {128, 64, 0, {0, 191, 255, 127}},    // three different channels
        {0, 255, 0, {255, 0, 255, 0}},       // green
        {46, 46, 46, {0, 0, 0, 209}},        // just below the enrichment
        {45, 45, 45, {2, 2, 2, 210}},        // the first enriched grey
    };
    for (const Case& c : cases) {
        // The casts are needed because a uint8_t would be streamed as a character.
        SCOPED_TRACE(::testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
        EXPECT_EQ(Ink(c.r, c.g, c.b), c.ink);
    }
}

TEST(CmykdvFormulas, CmykToRgbByMultiplication) {
    struct Case {
        uint8_t c, m, y, k;
        std::array<int, 3> rgb;
    };
    // The rows fit (255 - ink) * (255 - black) / 256, rounded down: 64 of cyan gives 191 * 255 /
    // 256 = 190. By that product blank paper would be 254, so the first row pins it as a case of
    // its own at 255.
    const Case cases[] = {
        {0, 0, 0, 0, {255, 255, 255}},   {0, 0, 0, 255, {0, 0, 0}},         {255, 0, 0, 0, {0, 254, 254}},
        {0, 0, 0, 128, {126, 126, 126}}, {64, 128, 192, 0, {190, 126, 62}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.c) << "," << int(c.m) << "," << int(c.y) << "," << int(c.k));
        EXPECT_EQ(Light(c.c, c.m, c.y, c.k), c.rgb);
    }
}

TEST_F(CmykdvTest, FlagsZeroPassEverythingUnchanged) {
    kit.SetRGB(1, 0, 0);
    // A copy, since the converter changes the current colour in place when it does convert.
    const kit_colour before = kit_current_gstate()->colour;
    ASSERT_EQ(kit.Colour(), 0);
    EXPECT_EQ(below.colour.space, uint32_t(KIT_CS_RGB));
    EXPECT_EQ(0, std::memcmp(below.colour.cmyk, before.cmyk, sizeof before.cmyk));

    Image(KIT_CS_RGB, 3, {255, 0, 0});
    EXPECT_EQ(below.image.space, uint32_t(KIT_CS_RGB));
    ASSERT_EQ(below.rows.size(), 1u);
    EXPECT_EQ(below.row_samples[0], (Bytes{255, 0, 0}));

    const uint8_t samples[] = {255, 0, 0, 0, 0, 255};
    kit_shading s{KIT_SHADING_AXIAL, KIT_CS_RGB, nullptr, 3, 8, 2, samples, {0, 0, 10, 0}, {0, 0}, {0, 0, 10, 10}};
    ASSERT_EQ(kit.Shading(s, false), 0);
    EXPECT_EQ(below.shading.space, uint32_t(KIT_CS_RGB));
    // Comparing addresses shows that the caller's own samples went down, not an equal copy.
    EXPECT_EQ(below.shading.samples, static_cast<const void*>(samples));
}

TEST_F(CmykdvTest, ColoursConvertEachInItsOwnDirection) {
    Flags(CMYKDV_RGB_TO_CMYK | CMYKDV_CMYK_TO_RGB);
    // Red: no cyan ink (its red was 0xFFFF), full magenta and yellow, no black.
    kit.SetRGB(1, 0, 0);
    ASSERT_EQ(kit.Colour(), 0);
    // Only the kind is compared, as the space word can carry other bits beside it.
    EXPECT_EQ(below.colour.space & KIT_CS_KIND_MASK, uint32_t(KIT_CS_CMYK));
    // Colour values are complemented, 0xFFFF for no ink and 0 for full ink, the reverse of the
    // image and shading samples.
    EXPECT_EQ(below.colour.cmyk[0], 0xFFFF);
    EXPECT_EQ(below.colour.cmyk[1], 0);
    EXPECT_EQ(below.colour.cmyk[2], 0);
    EXPECT_EQ(below.colour.cmyk[3], 0xFFFF);
    // Changed in place: the kit's current colour is the converted one.
    EXPECT_EQ(kit_current_gstate()->colour.space & KIT_CS_KIND_MASK, uint32_t(KIT_CS_CMYK));

    // Black ink only: black light, not the full light of its empty C, M and Y.
    kit.SetCMYK(0, 0, 0, 1);
    ASSERT_EQ(kit.Colour(), 0);
    EXPECT_EQ(below.colour.space & KIT_CS_KIND_MASK, uint32_t(KIT_CS_RGB));
    EXPECT_EQ(below.colour.rgb[0], 0);
    EXPECT_EQ(below.colour.rgb[1], 0);
    EXPECT_EQ(below.colour.rgb[2], 0);
    // No ink at all is full light.
    kit.SetCMYK(0, 0, 0, 0);
    ASSERT_EQ(kit.Colour(), 0);
    EXPECT_EQ(below.colour.rgb[0], 0xFFFF);
    EXPECT_EQ(below.colour.rgb[2], 0xFFFF);

    // A gray colour, a rendering-only restore and UseCIEColor convert nothing.
    kit.SetGray(0.5);
    ASSERT_EQ(kit.Colour(), 0);
    EXPECT_EQ(below.colour.space, uint32_t(KIT_CS_GRAY));
    kit.SetRGB(0, 0, 1);
    ASSERT_EQ(kit.Colour(1), 0);
    EXPECT_EQ(below.colour.space, uint32_t(KIT_CS_RGB));
    // The blue set above is still RGB because the restore did not convert it, so this call would
    // turn it into CMYK if the flag were ignored.
    kit_current_gstate()->use_cie_colour = 1;
    ASSERT_EQ(kit.Colour(), 0);
    EXPECT_EQ(below.colour.space, uint32_t(KIT_CS_RGB));
}

// These words carry a process kind beside the Separation or DeviceN bit. A filter that looked at
// the kind alone would take tints for RGB or CMYK values, so the test sends each word as a colour,
// an image and a shading with both directions switched on.
TEST_F(CmykdvTest, SeparationAndDeviceNPassUnconverted) {
    Flags(CMYKDV_RGB_TO_CMYK | CMYKDV_CMYK_TO_RGB);
    for (const uint32_t space : {uint32_t(KIT_CS_SEPARATION | KIT_CS_RGB), uint32_t(KIT_CS_DEVICEN | KIT_CS_RGB),
                                 uint32_t(KIT_CS_SEPARATION | KIT_CS_CMYK)}) {
        SCOPED_TRACE(space);
        kit.SetRGB(1, 0, 0);
        // Only the word changes; the other fields keep what SetRGB stored, and the comparison
        // below covers the whole record.
        kit_current_gstate()->colour.space = space;
        const kit_colour before = kit_current_gstate()->colour;
        ASSERT_EQ(kit.Colour(), 0);
        EXPECT_EQ(below.colour.space, space);
        EXPECT_EQ(0, std::memcmp(&below.colour, &before, sizeof before));

        // Below lives through all three spaces, so its rows must be emptied for the count of one
        // to hold.
        below.rows.clear();
        below.row_samples.clear();
        Image(space, 1, {200, 100});
        EXPECT_EQ(below.image.space, space);
        ASSERT_EQ(below.rows.size(), 1u);
        EXPECT_EQ(below.row_samples[0], (Bytes{200, 100}));

        // Two samples of one component, 2 bytes in all, where two RGB samples would take 6.
        const uint8_t tints[] = {0, 255};
        kit_shading s{KIT_SHADING_AXIAL, space, nullptr, 1, 8, 2, tints, {0, 0, 10, 0}, {0, 0}, {0, 0, 10, 10}};
        ASSERT_EQ(kit.Shading(s, false), 0);
        EXPECT_EQ(below.shading.space, space);
        EXPECT_EQ(below.shading.samples, static_cast<const void*>(tints));
    }
}

TEST_F(CmykdvTest, RgbImageRowsArriveAsCmykInk) {
    Flags(CMYKDV_RGB_TO_CMYK);
    kit_image record{};
    Image(KIT_CS_RGB, 3, {255, 0, 0, 128, 128, 128, 255, 255, 255}, &record);
    EXPECT_EQ(below.image.space, uint32_t(KIT_CS_CMYK));
    EXPECT_EQ(below.image.ncomponents, 4);
    EXPECT_EQ(below.image.bits, 8);
    ASSERT_EQ(below.rows.size(), 1u);
    EXPECT_EQ(below.rows[0].ncomponents, 4);
    EXPECT_EQ(below.rows[0].space, uint32_t(KIT_CS_CMYK));
    // Rows carry ink amounts, 0 for none: red is full magenta and yellow, grey 128 is 127 of
    // black, white is all zero.
    EXPECT_EQ(below.row_samples[0], (Bytes{0, 255, 255, 0, 0, 0, 0, 127, 0, 0, 0, 0}));
    // The caller's record is as it was.
    EXPECT_EQ(record.space, uint32_t(KIT_CS_RGB));
    EXPECT_EQ(record.ncomponents, 3);
}

TEST_F(CmykdvTest, CmykImageRowsArriveAsRgbAndDecodeIsApplied) {
    Flags(CMYKDV_CMYK_TO_RGB);
    // Three pixels: blank, full cyan and full black. Cyan leaves 254 in green and blue by the
    // rounding of the formula, while blank paper stays at 255.
    Image(KIT_CS_CMYK, 4, {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255});
    EXPECT_EQ(below.image.space, uint32_t(KIT_CS_RGB));
    EXPECT_EQ(below.image.ncomponents, 3);
    ASSERT_EQ(below.rows.size(), 1u);
    EXPECT_EQ(below.row_samples[0], (Bytes{255, 255, 255, 0, 254, 254, 0, 0, 0}));

    // An inverted Decode reads 255 as no ink; 4-bit samples scale to 8 bits.
    Flags(CMYKDV_RGB_TO_CMYK);
    below.rows.clear();
    below.row_samples.clear();
    kit_image image{};
    image.kind = KIT_IMAGE_SAMPLED;
    image.width = 2;
    image.height = 1;
    image.bits = 4;
    image.ncomponents = 3;
    image.space = KIT_CS_RGB;
    image.matrix = {1, 0, 0, 1, 0, 0};
    // Each component has a pair of limits; 1 then 0 turns sample F into no light and sample 0 into
    // full light.
    for (int c = 0; c < 3; ++c) image.decode[2 * c] = 1, image.decode[2 * c + 1] = 0;
    // Pixel 1: samples F,F,F (black after the inverted decode); pixel 2: 0,0,0 (white).
    ASSERT_EQ(kit.Image(image, {Bytes{0xFF, 0xF0, 0x00}}), 0);
    ASSERT_EQ(below.rows.size(), 1u);
    EXPECT_EQ(below.row_samples[0], (Bytes{255, 255, 255, 255, 0, 0, 0, 0}));
    // The rows were decoded before conversion, so the record passed down must have the natural
    // range again; with the inverted one the device below would turn the samples a second time.
    EXPECT_EQ(below.image.decode[1], 1.0f);
    EXPECT_EQ(below.image.decode[0], 0.0f);
}

TEST_F(CmykdvTest, IndexedAndColourKeyedImagesPass) {
    Flags(CMYKDV_RGB_TO_CMYK);
    // The samples 3 and 7 are palette positions, not colours, and converting them would pick other
    // entries.
    Image(KIT_CS_INDEXED | KIT_CS_RGB, 1, {3, 7});
    EXPECT_EQ(below.image.space, uint32_t(KIT_CS_INDEXED | KIT_CS_RGB));
    EXPECT_EQ(below.row_samples.back(), (Bytes{3, 7}));

    kit_image image{};
    image.kind = KIT_IMAGE_SAMPLED;
    image.width = 1;
    image.height = 1;
    image.bits = 8;
    image.ncomponents = 3;
    image.space = KIT_CS_RGB;
    // A colour key is compared with the samples as they were given, so an image that has one must
    // keep them.
    image.mask_kind = KIT_IMAGE_COLOUR_KEY;
    ASSERT_EQ(kit.Image(image, {Bytes{255, 0, 0}}), 0);
    EXPECT_EQ(below.image.space, uint32_t(KIT_CS_RGB));
    EXPECT_EQ(below.row_samples.back(), (Bytes{255, 0, 0}));
}

TEST_F(CmykdvTest, ShadingSamplesConvertAsInk) {
    Flags(CMYKDV_RGB_TO_CMYK | CMYKDV_CMYK_TO_RGB);
    // 16-bit samples come out as 8-bit ink: 0x8080 counts as 128 and gives 127 of black, as in the
    // formula test.
    const uint16_t samples[] = {0xFFFF, 0, 0, 0x8080, 0x8080, 0x8080};
    kit_shading s{KIT_SHADING_AXIAL, KIT_CS_RGB, nullptr, 3, 16, 2, samples, {0, 0, 10, 0}, {0, 0}, {0, 0, 10, 10}};
    ASSERT_EQ(kit.Shading(s, false), 0);
    EXPECT_EQ(below.shading.space, uint32_t(KIT_CS_CMYK));
    EXPECT_EQ(below.shading.ncomponents, 4);
    EXPECT_EQ(below.shading.bits, 8);
    EXPECT_EQ(below.shading_samples, (Bytes{0, 255, 255, 0, 0, 0, 0, 127}));
    // The caller's record is as it was, and nothing of the conversion is left held.
    EXPECT_EQ(s.space, uint32_t(KIT_CS_RGB));

    const uint8_t ink[] = {255, 0, 0, 0, 0, 0, 0, 255};
    kit_shading k{KIT_SHADING_AXIAL, KIT_CS_CMYK, nullptr, 4, 8, 2, ink, {0, 0, 10, 0}, {0, 0}, {0, 0, 10, 10}};
    ASSERT_EQ(kit.Shading(k, false), 0);
    EXPECT_EQ(below.shading.space, uint32_t(KIT_CS_RGB));
    EXPECT_EQ(below.shading_samples, (Bytes{0, 254, 254, 0, 0, 0}));
}

TEST_F(CmykdvTest, OutOfMemoryInImageSetUpIsVMerror) {
    Flags(CMYKDV_RGB_TO_CMYK);
    kit_image image{};
    image.kind = KIT_IMAGE_SAMPLED;
    image.width = 4;
    image.height = 1;
    image.bits = 8;
    image.ncomponents = 3;
    image.space = KIT_CS_RGB;
    kit_alloc_fail_at(1);
    // Calls the set-up step directly, without rows, so the failed allocation can only come from
    // there. It is an EXPECT so that the reset after it runs even when the code differs; otherwise
    // later allocations might still be made to fail.
    EXPECT_EQ(kit_call(&device_procs::preimage, &kit.chain, &image), KIT_E_VMerror);
    kit_alloc_fail_at(0);
}

}  // namespace
