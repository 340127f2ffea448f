// Shading records: the outline the kit computes, samples brought to 8 bits, and a
// filter that converts a shading and draws it from a continuation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "riplib/kit/fake/FakeKit.h"

using fake_kit::FakeKit;

namespace {

// Builds axial and radial shading records by hand and checks the outline and the 8-bit samples the
// kit derives from them. The last test then sends a record down a chain of two devices: the
// converter on top copies it, converts its samples and schedules a continuation, which forwards
// the copy to the sink below. The sink keeps the bytes it was given in a static list, which has to
// be cleared before use. Both builders set the same 100 by 50 box, and tests that need another one
// replace it.
kit_shading axial(double x0, double y0, double x1, double y1, bool extend) {
    kit_shading s{};
    s.type = KIT_SHADING_AXIAL;
    s.coords[0] = x0, s.coords[1] = y0, s.coords[2] = x1, s.coords[3] = y1;
    s.extend[0] = s.extend[1] = extend;
    s.bbox = {0, 0, 100, 50};
    return s;
}

// Radial coordinates are laid out as centre and radius for each circle, six numbers where an axial
// record has four, so the type must match the layout.
kit_shading radial(double x0, double y0, double r0, double x1, double y1, double r1, bool extend) {
    kit_shading s{};
    s.type = KIT_SHADING_RADIAL;
    const double c[6] = {x0, y0, r0, x1, y1, r1};
    std::memcpy(s.coords, c, sizeof c);
    s.extend[0] = s.extend[1] = extend;
    s.bbox = {0, 0, 100, 50};
    return s;
}

TEST(KitShadingTest, OutlineHoldsWhatTheShadingPaintsInsideItsBox) {
    struct Case {
        const char* what;
        kit_shading shading;
        kit_box expected;  // the outline's corners span this box
    } cases[] = {
        {"axial across part of the box", axial(20, 10, 60, 10, false), {20, 0, 60, 50}},
        {"axial extended fills the box", axial(20, 10, 60, 10, true), {0, 0, 100, 50}},
        {"vertical axis", axial(10, 40, 10, 20, false), {0, 20, 100, 40}},
        {"axial beyond the box", axial(150, 10, 200, 10, false), {150, 0, 150, 50}},
        {"radial circles cut to the box", radial(80, 25, 0, 80, 25, 40, false), {40, 0, 100, 50}},
        {"radial extended fills the box", radial(50, 25, 5, 50, 25, 10, true), {0, 0, 100, 50}},
    };
    // In the radial case cut to the box, the circle of radius 40 round (80, 25) spans x 40 to 120
    // and y -15 to 65, which leaves 40 to 100 and 0 to 50. The axis starting at x = 150 lies
    // outside the box, and its outline shrinks to zero width there.
    for (const Case& c : cases) {
        kit_point corners[4];
        ASSERT_EQ(kit_shading_outline(&c.shading, corners), 0) << c.what;
        // Taking the smallest and largest coordinates makes this check independent of the order of
        // the corners.
        kit_box spanned = {corners[0].x, corners[0].y, corners[0].x, corners[0].y};
        for (const kit_point& p : corners) {
            spanned = {std::min(spanned.x0, p.x), std::min(spanned.y0, p.y), std::max(spanned.x1, p.x),
                       std::max(spanned.y1, p.y)};
        }
        EXPECT_NEAR(spanned.x0, c.expected.x0, 1e-9) << c.what;
        EXPECT_NEAR(spanned.y0, c.expected.y0, 1e-9) << c.what;
        EXPECT_NEAR(spanned.x1, c.expected.x1, 1e-9) << c.what;
        EXPECT_NEAR(spanned.y1, c.expected.y1, 1e-9) << c.what;
    }
}

TEST(KitShadingTest, OutlineOfADiagonalAxisIsARectangleAlongIt) {
    kit_shading s = axial(0, 0, 10, 10, false);
    s.bbox = {-100, -100, 100, 100};
    kit_point c[4];
    ASSERT_EQ(kit_shading_outline(&s, c), 0);
    // Its ends lie across the axis at the start and the end point.
    const auto along = [](const kit_point& p) { return (p.x + p.y) / std::sqrt(2.0); };
    // The projection onto the axis is 0 at its start and 20 / sqrt(2) = sqrt(200) at (10, 10).
    // This also fixes the corner order: 0 and 3 at the start, 1 and 2 at the end.
    EXPECT_NEAR(along(c[0]), 0, 1e-9);
    EXPECT_NEAR(along(c[3]), 0, 1e-9);
    EXPECT_NEAR(along(c[1]), std::sqrt(200.0), 1e-9);
    EXPECT_NEAR(along(c[2]), std::sqrt(200.0), 1e-9);
}

TEST(KitShadingTest, UnreadableRecordsAreRefused) {
    kit_point corners[4];
    kit_shading bad_type = axial(0, 0, 1, 1, false);
    bad_type.type = 4;
    kit_shading no_box = axial(0, 0, 1, 1, false);
    // The corners are swapped, so the box is empty.
    no_box.bbox = {1, 1, 0, 0};
    kit_shading infinite = radial(0, 0, INFINITY, 1, 1, 1, false);
    for (const kit_shading* s : {&bad_type, &no_box, &infinite})
        EXPECT_EQ(kit_shading_outline(s, corners), KIT_E_rangecheck);
    EXPECT_EQ(kit_shading_outline(nullptr, corners), KIT_E_rangecheck);
}

TEST(KitShadingTest, SamplesAreBroughtToEightBits) {
    // Each expected byte is the sample divided by 257 and rounded, as in 0x8000 / 257 = 127.5,
    // giving 128; for these values it is the high byte as well.
    const uint16_t wide[] = {0, 0x8000, 0xFFFF, 0x0101, 0x7F7F, 0xFEFF};
    kit_shading s{};
    s.ncomponents = 3;
    s.nsamples = 2;
    s.bits = 16;
    s.samples = wide;
    uint8_t out[6];
    ASSERT_EQ(kit_shading_samples8(&s, out, sizeof out), 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{0, 128, 255, 1, 127, 254}));

    const uint8_t narrow[] = {1, 2, 3, 4, 5, 6};
    s.bits = 8;
    s.samples = narrow;
    ASSERT_EQ(kit_shading_samples8(&s, out, sizeof out), 0);
    EXPECT_EQ(std::memcmp(out, narrow, 6), 0);

    // Two samples of three components need six bytes, so five are refused.
    EXPECT_EQ(kit_shading_samples8(&s, out, 5), KIT_E_rangecheck);  // too small a buffer
    s.bits = 4;
    EXPECT_EQ(kit_shading_samples8(&s, out, sizeof out), KIT_E_rangecheck);
}

// A filter like colour management: it converts the samples in one call and
// draws the shading from a continuation, replying that the call continues.
struct Converter {
    device_procs procs{};
    // Holds what the continuation needs after linear has returned, with its own copy of the record
    // and of the samples, so nothing depends on the caller's buffers.
    struct Pending {
        kit_device* self;
        kit_shading shading;
        std::vector<uint8_t> samples;
    };
    static int linear(kit_device* self, kit_shading* shading) {
        auto* pending =
            new Pending{self, *shading, std::vector<uint8_t>(size_t(shading->nsamples * shading->ncomponents))};
        if (const int rc = kit_shading_samples8(shading, pending->samples.data(), pending->samples.size()); rc != 0) {
            // Nothing has been scheduled yet, so this is the only place that can free the block on
            // failure.
            delete pending;
            return rc;
        }
        pending->shading.bits = 8;
        // The copied record still points at the caller's samples; depth and pointer have to change
        // together to describe the converted bytes.
        pending->shading.samples = pending->samples.data();
        kit_schedule_continuation(
            [](void* data) {
                auto* p = static_cast<Pending*>(data);
                const int rc = kit_forward(&device_procs::linear, p->self, &p->shading);
                // Freed only after the forward has returned, since the devices below read the
                // samples out of this block.
                delete p;
                return rc;
            },
            pending);
        return KIT_REPLY_AGAIN;
    }
    Converter() { procs.linear = linear; }
};

struct Sink {
    device_procs procs{};
    // Static because the sink is installed with a null data pointer and its callback has no other
    // way to reach a list.
    static inline std::vector<std::vector<uint8_t>> seen;
    static int linear(kit_device*, kit_shading* s) {
        // Samples that arrive unconverted turn into an error instead of being read with the wrong
        // width.
        if (s->bits != 8) return KIT_E_typecheck;
        const auto* bytes = static_cast<const uint8_t*>(s->samples);
        seen.emplace_back(bytes, bytes + s->nsamples * s->ncomponents);
        return 0;
    }
    Sink() { procs.linear = linear; }
};

TEST(KitShadingTest, AContinuedShadingReachesTheDevicesBelowOnceConverted) {
    FakeKit kit;
    Sink sink;
    Converter converter;
    Sink::seen.clear();
    ASSERT_EQ(kit_install(&kit.chain, &sink.procs, nullptr, nullptr), 0);
    ASSERT_EQ(kit_install(&kit.chain, &converter.procs, nullptr, nullptr), 0);
    const uint16_t wide[] = {0, 0xFFFF};
    kit_shading s = axial(0, 0, 10, 0, false);
    s.ncomponents = 1;
    s.nsamples = 2;
    s.bits = 16;
    s.samples = wide;
    // The result is the continuation's 0 and not the converter's KIT_REPLY_AGAIN, so the sink has
    // already been called when this returns.
    EXPECT_EQ(kit.Shading(s, false), 0);
    ASSERT_EQ(Sink::seen.size(), 1u);
    EXPECT_EQ(Sink::seen[0], (std::vector<uint8_t>{0, 255}));
}

}  // namespace
