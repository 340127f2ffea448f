// The dual-resolution device: its options, its state after the open, the
// linework palette and the HC conversion.
#include <cmath>

#include "riplib/devices/dualres_options.h"
#include "tests/riplib/devices/DualresFixture.h"

namespace {

using dualres_test::DualresFixture;

// Each test opens the device with an option string through the fixture's Open and reads the
// returned state. The fixture has one chain for all opens of a test, so a test that opens again
// first empties it with kit_remove_all; TearDown does so for the last one.
class DualresOpen : public DualresFixture {};

// A whole ratio above 1 becomes the linework granularity and wins over lwgran; otherwise lwgran
// holds, or 16 without it.
TEST_F(DualresOpen, GranularityFollowsAWholeRatioOfTheResolutions) {
    struct Case {
        const char* options;
        int lw_granularity;
    };
    // 1200/300 gives 4, also against lwgran=8. 300/300 is whole but only 1, so 16 stays. 600/304.8
    // is about 1.97, so lwgran=8 counts.
    const Case cases[] = {
        {"dualres;lwdpi=1200;ctdpi=300", 4},           {"dualres;lwdpi=1200", 16},  // 304.8 by default: no whole ratio
        {"dualres;lwdpi=300;ctdpi=300", 16},           {"dualres;lwdpi=1200;ctdpi=300;lwgran=8", 4},
        {"dualres;lwdpi=600;ctdpi=304.8;lwgran=8", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        dualres_state* s = Open(c.options);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->lw_granularity, c.lw_granularity);
        EXPECT_EQ(s->ct_granularity, 2);
        kit_remove_all(&chain);
    }
}

TEST_F(DualresOpen, PageSizeInLineworkPixelsByUnit) {
    struct Case {
        const char* options;
        float width, height;
    };
    // The suffix picks the unit: p is pixels, i inches, m millimetres, u points. At 1200 dpi, 210m
    // is 9921.26 pixels, rounded to 9921, and 72u is one inch, 1200 pixels; 3i at 600 dpi is 1800.
    const Case cases[] = {
        {"dualres", 8.5f * 1200, 11 * 1200},
        {"dualres;lwdpi=600;width=2000p;height=3i", 2000, 1800},
        {"dualres;lwdpi=1200;width=210m;height=72u", float(std::lround(1200 * 210 / 25.4)), 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        dualres_state* s = Open(c.options);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->page_width, c.width);
        EXPECT_EQ(s->page_height, c.height);
        EXPECT_FLOAT_EQ(s->ct_scale, s->ctdpi / s->lwdpi);
        EXPECT_EQ(s->pass, DUALRES_PASS_LW);
        EXPECT_EQ(s->page_rect->bbox.x1, c.width);
        kit_remove_all(&chain);
    }
}

TEST_F(DualresOpen, OptionsAndTheirDefaults) {
    dualres_state* s = Open("dualres");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->format, 3);
    EXPECT_EQ(s->transparent_index, 2);
    EXPECT_STREQ(s->name_template, "output");
    EXPECT_STREQ(s->temp_name, "%temp%jaws");
    EXPECT_EQ(s->vp, 3);
    EXPECT_EQ(s->vcd[3], 80);
    EXPECT_EQ(s->act, 128);
    EXPECT_EQ(s->astop, 1);
    EXPECT_EQ(s->compression, 300);
    kit_remove_all(&chain);

    // Apart from the empty filename and the unknown word, the values differ from the defaults
    // checked above, so a key that was not read would show. A switch can come without "=", as
    // astop0 and verbose do.
    s = Open(
        "dualres;format=tif;fmtoptions=alpha,page,minct,autolw,bogus;mct=1.9;vd=1;vp=5;vcd=40;act=0;acw=4;acw2=6;"
        "astop0;compression=jpeg:60;filename=;temp=/var/tmp/x;verbose;seps;imagelimit=3");
    ASSERT_NE(s, nullptr);
    // The format also settles the transparent index: tif moves it to 0, while the default format 3
    // has it at 2.
    EXPECT_EQ(s->format, 7);
    EXPECT_EQ(s->transparent_index, 0);
    // A word the device does not know is passed over.
    EXPECT_EQ(s->fmtoptions, 0x40u | 0x200u | 0x100u);
    EXPECT_EQ(s->minct, 1);
    EXPECT_EQ(s->autolw, 1);
    EXPECT_EQ(s->mct, 1);  // truncated
    EXPECT_EQ(s->vd, 1);
    EXPECT_EQ(s->vp, 5);
    EXPECT_EQ(s->vcd[0], 40);
    EXPECT_EQ(s->act, 0);
    EXPECT_EQ(s->acw, 4);
    EXPECT_EQ(s->acw2, 6);
    EXPECT_EQ(s->astop, 0);
    // The quality goes to a field of its own, jpeg_quality, and the compression code is 306
    // whatever follows the colon here.
    EXPECT_EQ(s->compression, 306);
    EXPECT_EQ(s->jpeg_quality, 60);
    EXPECT_STREQ(s->name_template, "output");  // an empty value keeps the default
    EXPECT_STREQ(s->temp_name, "/var/tmp/x");
    EXPECT_EQ(s->verbose, 1);
    kit_remove_all(&chain);

    // "nopage" takes "page" back; rmx leaves index 2.
    s = Open("dualres;format=rmx;fmtoptions=page,nopage,hc");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->format, 4);
    EXPECT_EQ(s->transparent_index, 2);
    // Words act from left to right, so only the bit of "hc" is left.
    EXPECT_EQ(s->fmtoptions, 0x80u);
}

TEST_F(DualresOpen, ThePageRecordAndResolutionRequests) {
    // The plain run has to come first: nothing in the loop takes the qvras callbacks back once
    // they are set.
    for (bool qv : {false, true}) {
        SCOPED_TRACE(qv);
        if (qv) UseQvras();
        dualres_state* s = Open("dualres;lwdpi=600;ctdpi=150;width=2i;height=1200p");
        ASSERT_NE(s, nullptr);
        // Open returns only the state, so the device itself is found by walking to the last one in
        // the chain; the check of page->priv below confirms that it is the right one.
        kit_device* device = chain.top;
        while (device->next != nullptr) device = device->next;
        kit_page_device* page = dualres_pageparams(device);
        ASSERT_NE(page, nullptr);
        // Both sides come to two inches, 144 points: 2i directly, 1200p as 1200 pixels at 600 dpi.
        EXPECT_DOUBLE_EQ(page->media.width_pt, 144);
        EXPECT_DOUBLE_EQ(page->media.height_pt, 144);
        EXPECT_EQ(page->xres, 600);
        // The linework granularity, 600/150.
        EXPECT_EQ(page->granularity, 4);
        EXPECT_EQ(page->colour_model[0], KIT_MODEL_CMYK);
        EXPECT_EQ(page->flags & KIT_PD_ROLL, uint32_t(KIT_PD_ROLL));
        // Under qvras a band brings all its planes.
        EXPECT_EQ((page->flags & KIT_PD_ALL_SEPARATIONS) != 0, qv);
        EXPECT_EQ(page->priv, s);
        // The caller owns the record that dualres_pageparams returns and frees it.
        kit_free(page);

        // The device keeps its resolution; a request without a usable one stays as it is.
        kit_pagedevice_request request{1, {300, 300}};
        // Clearing has_hwresolution drops the request for 300 dpi. The return value is 0 whether
        // the request is dropped or left, so only the flag tells the two apart.
        EXPECT_EQ(dualres_hwresolution(device, &request), 0);
        EXPECT_EQ(request.has_hwresolution, 0);
        request = {1, {0, 300}};
        EXPECT_EQ(dualres_hwresolution(device, &request), 0);
        EXPECT_EQ(request.has_hwresolution, 1);
        kit_remove_all(&chain);
    }
}

// Parsing stops at the first unknown key. The problem text starts at the semicolon before that key
// and runs to the end, so the valid mct=1 behind it is reported too.
TEST(DualresOptions, AnUnknownKeyFailsWithTheRestOfTheString) {
    dualres_options o;
    std::string problem;
    EXPECT_FALSE(dualres_parse_options("dualres;lwdpi=600;bogus=1;mct=1", &o, &problem));
    EXPECT_EQ(problem, ";bogus=1;mct=1");
    // A long name is cut.
    EXPECT_TRUE(dualres_parse_options(("dualres;filename=" + std::string(600, 'a')).c_str(), &o, &problem));
    EXPECT_EQ(o.filename.size(), size_t(DUALRES_TEXT_MAX));
}

// The same failure seen from the open: the message goes to standard output, so the capture must
// start before Open, and no device is left in the chain.
TEST_F(DualresOpen, AnUnknownKeyRefusesTheOpen) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(Open("dualres;lwdpi=600;nonsense"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "unknown option: ;nonsense\n");
    EXPECT_EQ(chain.top, nullptr);
}

// ---- The palette -----------------------------------------------------------------------
uint32_t Key(int i) { return 0x10203000u + uint32_t(i); }

TEST(DualresPalette, ReservedEntriesAndIndices) {
    dualres_state s{};
    s.transparent_index = 2;
    dualres_palette_reset(&s);
    EXPECT_EQ(s.palette_count, 5);
    // A key packs the C, M, Y and K bytes with C highest, and 255 means no ink. Entries 0 and 2
    // share the marker key 0xfefefefe, so the key alone cannot tell which index to use;
    // transparent_index decides.
    const uint32_t keys[5] = {0xfefefefe, 0xffffffff, 0xfefefefe, 0xfefefe00, 0xffffff00};
    const uint32_t types[5] = {240, 0, 240, 224, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s.lw_palette[i].key, keys[i]) << i;
        EXPECT_EQ(s.lw_palette[i].type, types[i]) << i;
        EXPECT_EQ(s.lw_palette[i].colour[3], i >= 3 ? 0 : 255) << i;
    }
    EXPECT_EQ(dualres_lw_index(&s, 0xffffffff), 1);
    EXPECT_EQ(dualres_lw_index(&s, 0xfefefefe), 2);
    EXPECT_EQ(dualres_lw_index(&s, 0xfefefe00), 3);
    EXPECT_EQ(dualres_lw_index(&s, 0xffffff00), 4);  // black is found, not added
    EXPECT_EQ(s.palette_count, 5);
    // The index is read at each lookup, so the change takes effect without another reset.
    s.transparent_index = 0;  // "tif": the marker is index 0
    EXPECT_EQ(dualres_lw_index(&s, 0xfefefefe), 0);

    // No cyan byte of 255 means full cyan. The first colour beyond the reserved five is appended
    // at index 5.
    const uint32_t cyan = 0x00ffffff;
    EXPECT_EQ(dualres_lw_index(&s, cyan), 5);
    EXPECT_EQ(s.palette_changed, 1);
    const lw_palette_entry& e = s.lw_palette[5];
    EXPECT_EQ(e.colour[0], 0);
    EXPECT_EQ(e.colour[1], 255);
    EXPECT_EQ(e.key, cyan);
    EXPECT_EQ(e.type, 0u);
}

// 249 colours fill the palette to 254; one more reaches 255, which the
// switch to HC counts as an overflow; past that nothing is added.
TEST(DualresPalette, CountAndOverflow) {
    dualres_state s{};
    dualres_palette_reset(&s);
    for (int i = 0; i < 249; ++i) ASSERT_EQ(dualres_lw_index(&s, Key(i)), 5 + i);
    EXPECT_EQ(s.palette_count, 254);
    EXPECT_EQ(dualres_lw_index(&s, Key(249)), 254);
    EXPECT_EQ(s.palette_count, 255);
    // The highest index given out is 254; a new colour after that gets -1 and leaves the count
    // alone.
    EXPECT_EQ(dualres_lw_index(&s, Key(250)), -1);
    EXPECT_EQ(s.palette_count, 255);
    // Every collected colour is still found.
    EXPECT_EQ(dualres_lw_index(&s, Key(100)), 105);
}

TEST(DualresPalette, ALineMapsRunsAndReportsAColourWithoutRoom) {
    dualres_state s{};
    s.transparent_index = 2;
    dualres_palette_reset(&s);
    // Six pixels of four bytes: white, cyan twice, the marker, the marker with black, and black.
    // Only cyan is new; it takes index 5, and its repeat gets the same index.
    const uint8_t line[] = {255, 255, 255, 255, 0,   255, 255, 255, 0,   255, 255, 255,
                            254, 254, 254, 254, 254, 254, 254, 0,   255, 255, 255, 0};
    uint8_t indices[6] = {};
    EXPECT_TRUE(dualres_lw_map_line(&s, line, 6, indices));
    EXPECT_EQ(std::vector<uint8_t>(indices, indices + 6), (std::vector<uint8_t>{1, 5, 5, 2, 3, 4}));
    // Each key is new, so each call adds one entry until the count has passed the limit.
    for (int i = 0; s.palette_count <= DUALRES_PALETTE_LIMIT; ++i) dualres_lw_index(&s, Key(i));
    const uint8_t full[] = {1, 2, 3, 4, 255, 255, 255, 255};
    EXPECT_FALSE(dualres_lw_map_line(&s, full, 2, indices));
    // The line is mapped to its end in spite of the failure: indices[1] held 5 from the first call
    // and now holds 1, the white of the second pixel.
    EXPECT_EQ(indices[0], 1);
    EXPECT_EQ(indices[1], 1);
}

TEST(DualresPalette, HcConversion) {
    struct Case {
        uint8_t in[4], out[4];
    };
    // A byte v becomes 255 - v, except that 254 gives 0 and 255 gives 1. Plain inversion would
    // give them 1 and 0; exchanged, all zeros stands for transparent and white stays distinct from
    // it. 253 becomes 2, clear of both.
    const Case cases[] = {
        {{254, 254, 254, 254}, {0, 0, 0, 0}},    // transparent
        {{254, 254, 254, 0}, {0, 0, 0, 255}},    // transparent with black
        {{255, 255, 255, 255}, {1, 1, 1, 1}},    // white
        {{0, 253, 128, 254}, {255, 2, 127, 0}},  // byte by byte
    };
    for (const Case& c : cases) {
        // The conversion works in place, so it gets a copy of the constant case.
        uint8_t pixel[4];
        std::memcpy(pixel, c.in, 4);
        dualres_lw_palette_bytes(pixel, 1);
        EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), std::vector<uint8_t>(c.out, c.out + 4))
            << int(c.in[0]) << " " << int(c.in[1]) << " " << int(c.in[2]) << " " << int(c.in[3]);
    }
}

}  // namespace
