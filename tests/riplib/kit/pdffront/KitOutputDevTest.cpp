#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <lcms2.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/dlist/kit_dlist.h"
#include "riplib/kit/gsbridge/GsHeldFile.h"
#include "riplib/kit/pdffront/KitOutputDev.h"
#include "tests/riplib/kit/pdffront/OnePagePdf.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

// What reached the chain.
struct Seen {
    std::vector<std::string> calls;
    std::vector<kit_colour> colours;  // at each fill or stroke
    std::vector<kit_box> boxes;
    std::vector<kit_box> clip_boxes;  // of each clip push
    std::vector<int> clip_segments;
    std::vector<kit_stroke_params> strokes;
    kit_gstate at_paint{};
    std::vector<int> space_colorants;  // of the colour's space record, -1 for none
    std::vector<std::string> fonts;    // type and name at each setfont
    std::vector<kit_box> outlines;     // of each text call
    std::vector<uint32_t> codes;       // of each glyph run
    std::vector<kit_image> images;     // at each image set-up
    std::vector<kit_image> masks;      // the mask record of each image that has one
    std::vector<std::vector<uint8_t>> mask_samples;
    std::vector<kit_image_row> rows;  // each row record, its samples in `samples`
    std::vector<std::vector<uint8_t>> samples;
    std::vector<kit_colour> image_colours;
    std::vector<kit_colour> component_one;  // the image space's conversion of components of 1
    std::vector<int> image_profiles;        // the profile index of each image's space record
    std::vector<kit_icc_profile> profiles;  // each profile offered, as answered
    std::vector<int> source_profiles;
    std::vector<std::string> intents;
    int preimage_reply = 0;
    int color_reply = 0;
};
Seen g_seen;
kit_path* g_path = nullptr;

int on_color(kit_device*, int) {
    g_seen.calls.push_back("color");
    return g_seen.color_reply;
}
int on_path(kit_device*, kit_path* path, int) {
    g_path = path;
    return 0;
}
int on_fill(kit_device*, int rule) {
    g_seen.calls.push_back("fill " + std::to_string(rule));
    g_seen.colours.push_back(kit_current_gstate()->colour);
    g_seen.boxes.push_back(kit_path_box(g_path));
    g_seen.at_paint = *kit_current_gstate();
    const kit_colour_space* cs = kit_current_gstate()->colour.cs;
    g_seen.space_colorants.push_back(cs != nullptr ? cs->ncolorants : -1);
    return 0;
}
int on_stroke(kit_device*, kit_stroke_params* stroke) {
    g_seen.calls.push_back("stroke");
    g_seen.colours.push_back(kit_current_gstate()->colour);
    g_seen.boxes.push_back(kit_path_box(g_path));
    g_seen.strokes.push_back(*stroke);
    return 0;
}
int on_clip(kit_device*, int kind) {
    g_seen.calls.push_back("clip " + std::to_string(kind));
    if (kind != KIT_CLIP_POP) {
        g_seen.clip_boxes.push_back(kit_path_box(g_path));
        g_seen.clip_segments.push_back(g_path->nsegments);
    }
    return 0;
}
int on_setfont(kit_device*, int) {
    const kit_font* font = kit_current_gstate()->font;
    g_seen.fonts.push_back(font != nullptr ? std::to_string(font->type) + " " + font->name->text : "none");
    return 0;
}
int on_glyphs(kit_device*, kit_glyphs* glyphs) {
    for (int i = 0; i < glyphs->count; ++i) g_seen.codes.push_back(glyphs->codes[i]);
    return 0;
}
int on_text(kit_device*, kit_text* text, int argument) {
    EXPECT_EQ(argument, KIT_TEXT_WITH_OUTLINE);
    const kit_path* outline = reinterpret_cast<kit_text_paint*>(text)->outline;
    EXPECT_EQ(outline->charpath, 1);
    g_seen.outlines.push_back(kit_path_box(outline));
    return 0;
}
int on_preimage(kit_device*, kit_image* image) {
    g_seen.calls.push_back("preimage");
    g_seen.images.push_back(*image);
    if (image->mask != nullptr) {
        g_seen.masks.push_back(*image->mask);
        const uint8_t* m = image->mask->mask_samples;
        g_seen.mask_samples.emplace_back(m, m + size_t(image->mask->width) * size_t(image->mask->height));
    }
    g_seen.image_colours.push_back(kit_current_gstate()->colour);
    kit_colour one{};
    const float ones[KIT_MAX_COLORANTS] = {1, 1, 1, 1};
    if (image->cs != nullptr && image->cs->to_process != nullptr) image->cs->to_process(image->cs, ones, &one);
    g_seen.component_one.push_back(one);
    g_seen.image_profiles.push_back(image->cs != nullptr ? image->cs->profile : -2);
    return g_seen.preimage_reply;
}
int on_image(kit_device*, kit_image*, kit_image_row* row) {
    g_seen.calls.push_back("row " + std::to_string(row->y));
    g_seen.rows.push_back(*row);
    g_seen.samples.emplace_back(row->data, row->data + row->length);
    return 0;
}
int on_postimage(kit_device*, kit_image*) {
    g_seen.calls.push_back("postimage");
    return 0;
}
// Stands in for a colour-management device: it numbers the profiles from 10.
int on_user(kit_device*, uint32_t number, void* data, int) {
    if (number == KIT_MSG_ICC_PROFILE) {
        auto* profile = static_cast<kit_icc_profile*>(data);
        profile->result = 10 + int(g_seen.profiles.size());
        g_seen.profiles.push_back(*profile);
    } else if (number == KIT_MSG_ICC_SOURCE_PROFILE) {
        g_seen.source_profiles.push_back(*static_cast<int32_t*>(data));
    } else if (number == KIT_MSG_ICC_INTENT) {
        g_seen.intents.push_back((*static_cast<const kit_nameobj**>(data))->text);
    }
    return 0;
}
device_procs make_procs() {
    device_procs p{};
    p.user = on_user;
    p.preimage = on_preimage;
    p.image = on_image;
    p.postimage = on_postimage;
    p.setfont = on_setfont;
    p.glyphs = on_glyphs;
    p.text = on_text;
    p.color = on_color;
    p.path = on_path;
    p.fill = on_fill;
    p.stroke = on_stroke;
    p.clip = on_clip;
    return p;
}
const device_procs kProcs = make_procs();

class KitOutputDevTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!globalParams) globalParams = std::make_unique<GlobalParams>();
        ASSERT_EQ(kit_install(&chain, &kProcs, nullptr, nullptr), 0);
        kit_set_current_chain(&chain);
        g_seen = {};
    }
    void TearDown() override {
        kit_set_current_chain(nullptr);
        kit_remove_all(&chain);
    }
    // Paints the page at 2 pixels per point, y down from the top of the 100 pt page.
    void Paint(const std::string& content, const std::string& resources = "<< >>",
               const std::vector<kitapi::PlacedPdfPage>* placed = nullptr, const std::vector<std::string>& objects = {},
               const std::string& catalog = "") {
        EXPECT_EQ(pdffront_test::PaintPdf(dir.file("page.pdf"), content, resources, placed, objects, catalog), 0);
    }
    tess_test::TempDir dir;
    kit_chain chain{};
};

TEST_F(KitOutputDevTest, PathsArriveInDeviceSpaceWithTheirFillRules) {
    Paint("0 0 1 0 k 10 10 50 20 re f 0 0 m 100 0 l 100 50 50 100 0 50 c h f*");
    using V = std::vector<std::string>;
    // One colour setting for both fills: the colour did not change.
    EXPECT_EQ(g_seen.calls, (V{"color", "fill 0", "fill 1"}));
    EXPECT_DOUBLE_EQ(g_seen.boxes[0].x0, 20);
    EXPECT_DOUBLE_EQ(g_seen.boxes[0].x1, 120);
    EXPECT_DOUBLE_EQ(g_seen.boxes[0].y0, 200 - 60);
    EXPECT_DOUBLE_EQ(g_seen.boxes[0].y1, 200 - 20);
    EXPECT_EQ(g_seen.colours[0].space, uint32_t(KIT_CS_CMYK));
    EXPECT_EQ(g_seen.colours[0].cmyk[0], 0xFFFF);
    EXPECT_EQ(g_seen.colours[0].cmyk[2], 0);  // full yellow, complemented
    // The CTM of the graphics state is the device's.
    EXPECT_DOUBLE_EQ(g_seen.at_paint.ctm.a, 2);
    EXPECT_DOUBLE_EQ(g_seen.at_paint.ctm.d, -2);
}

// Device colours whose components begin alike, in each space and back: each
// fill gets its own space and values.
TEST_F(KitOutputDevTest, DeviceColoursAreTheirSpaceAndComponents) {
    Paint(
        "0.5 g 0 0 5 5 re f 0.5 0 0 rg 0 0 5 5 re f 0.5 0 0 0 k 0 0 5 5 re f 0.5 g 0 0 5 5 re f "
        "0.5 0.5 0 rg 0 0 5 5 re f 0.5 0 0 0.25 k 0 0 5 5 re f");
    // The space, and its first and last components in the colour's slots (16-bit, CMYK complemented).
    struct Want {
        uint32_t space;
        int first, last;
    };
    const Want want[] = {{KIT_CS_GRAY, 32768, 32768}, {KIT_CS_RGB, 32768, 0}, {KIT_CS_CMYK, 32767, 65535},
                         {KIT_CS_GRAY, 32768, 32768}, {KIT_CS_RGB, 32768, 0}, {KIT_CS_CMYK, 32767, 49151}};
    ASSERT_EQ(g_seen.colours.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        const kit_colour& c = g_seen.colours[i];
        EXPECT_EQ(c.space, want[i].space) << i;
        const int first = c.space == KIT_CS_GRAY ? c.gray : c.space == KIT_CS_RGB ? c.rgb[0] : c.cmyk[0];
        const int last = c.space == KIT_CS_GRAY ? c.gray : c.space == KIT_CS_RGB ? c.rgb[2] : c.cmyk[3];
        EXPECT_NEAR(first, want[i].first, 1) << i;
        EXPECT_NEAR(last, want[i].last, 1) << i;
    }
    // The second green differs from the first one's.
    EXPECT_EQ(g_seen.colours[1].rgb[1], 0);
    EXPECT_NEAR(g_seen.colours[4].rgb[1], 32768, 1);
}

TEST_F(KitOutputDevTest, SeparationColoursKeepTheirNameTintAndProcessEquivalent) {
    Paint("/CS0 cs 0.5 scn 0 0 10 10 re f 1 0 0 rg 0 0 10 10 re f",
          "<< /ColorSpace << /CS0 [/Separation /Orange /DeviceCMYK "
          "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.5 1 0] /N 1 >>] >> >>");
    ASSERT_EQ(g_seen.colours.size(), 2u);
    const kit_colour& spot = g_seen.colours[0];
    EXPECT_EQ(spot.space, uint32_t(KIT_CS_SEPARATION | KIT_CS_CMYK));
    ASSERT_NE(spot.name, nullptr);
    EXPECT_STREQ(spot.name->text, "Orange");
    ASSERT_EQ(spot.ntints, 1);
    EXPECT_NEAR(spot.tints[0], 32768, 2);
    EXPECT_NEAR(0xFFFF - spot.cmyk[1], 0.25 * 65535, 2);  // the tint transform's magenta
    EXPECT_NEAR(0xFFFF - spot.cmyk[2], 0.5 * 65535, 2);
    // The space record lives with the output device; it was read while painting.
    EXPECT_EQ(g_seen.space_colorants, (std::vector<int>{1, -1}));
    const kit_colour& red = g_seen.colours[1];
    EXPECT_EQ(red.space, uint32_t(KIT_CS_RGB));
    EXPECT_EQ(red.rgb[0], 0xFFFF);
    EXPECT_EQ(red.name, nullptr);
    // A page that ends in a spot colour leaves no pointer to its space record behind.
    Paint("/CS0 cs 0.5 scn 0 0 10 10 re f",
          "<< /ColorSpace << /CS0 [/Separation /Orange /DeviceCMYK "
          "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.5 1 0] /N 1 >>] >> >>");
    EXPECT_EQ(kit_current_gstate()->colour.cs, nullptr);
}

TEST_F(KitOutputDevTest, StrokesCarryTheirParametersAndClipsArePoppedAtRestore) {
    Paint(
        "q 0 0 50 50 re W n 0 0 20 20 re W* n 3 w 1 J 2 j 7 M [4 2] 1 d 0 0 m 10 0 l S Q 0 0 5 5 re f "
        "1 0 0 1 0 0 cm /GS0 gs 0 0 5 5 re f",
        "<< /ExtGState << /GS0 << /OP true /op true /OPM 1 >> >> >>");
    using V = std::vector<std::string>;
    EXPECT_EQ(g_seen.calls, (V{"clip 0", "clip 1", "color", "stroke", "clip 2", "clip 2", "fill 0", "fill 0"}));
    ASSERT_EQ(g_seen.strokes.size(), 1u);
    const kit_stroke_params& s = g_seen.strokes[0];
    EXPECT_FLOAT_EQ(s.width, 3);
    EXPECT_EQ(s.cap, 1);
    EXPECT_EQ(s.join, 2);
    EXPECT_FLOAT_EQ(s.miter_limit, 7);
    ASSERT_EQ(s.ndash, 2);
    EXPECT_FLOAT_EQ(s.dash[0], 4);
    EXPECT_FLOAT_EQ(s.dash_offset, 1);
    EXPECT_EQ(g_seen.at_paint.paint.flags,
              uint32_t(KIT_PAINT_OVERPRINT_FILL | KIT_PAINT_OVERPRINT_STROKE | KIT_PAINT_OPM));
}

TEST_F(KitOutputDevTest, TextGoesDownAsFontGlyphRunsAndPlacedOutlines) {
    // A font the file does not embed comes through fontconfig; a subset tag is dropped.
    Paint("BT /F1 50 Tf 10 20 Td (HI) Tj ET",
          "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Helvetica >> >> >>");
    EXPECT_EQ(g_seen.fonts, (std::vector<std::string>{"1 Helvetica"}));
    EXPECT_EQ(g_seen.codes, (std::vector<uint32_t>{'H', 'I'}));
    ASSERT_EQ(g_seen.outlines.size(), 2u);
    // Cap height of about 36 pt above the baseline at y = 20 pt, at 2 pixels per point, y down.
    const kit_box& h = g_seen.outlines[0];
    EXPECT_NEAR(h.y1, 200 - 2 * 20, 1.5);
    EXPECT_NEAR(h.y0, 200 - 2 * (20 + 36), 4);
    EXPECT_GT(h.x0, 2 * 10);
    EXPECT_LT(h.x1, g_seen.outlines[1].x0);  // the second glyph stands after the first
}

TEST_F(KitOutputDevTest, ImagesComeAsTheirSetUpTheirRowsInOrderAndTheirEnd) {
    // Four RGB samples in two rows on 20 x 10 points at (5, 5), with a Decode that inverts red.
    Paint(
        "q 20 0 0 10 5 5 cm BI /W 2 /H 2 /CS /RGB /BPC 8 /D [1 0 0 1 0 1] /F /AHx ID "
        "ff00000000ff 102030405060> EI Q 0 g 0 0 1 1 re f");
    using V = std::vector<std::string>;
    EXPECT_EQ(V(g_seen.calls.begin(), g_seen.calls.begin() + 4), (V{"preimage", "row 0", "row 1", "postimage"}));
    ASSERT_EQ(g_seen.images.size(), 1u);
    const kit_image& image = g_seen.images[0];
    EXPECT_EQ(image.kind, KIT_IMAGE_SAMPLED);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.bits, 8);
    EXPECT_EQ(image.ncomponents, 3);
    EXPECT_EQ(image.space, uint32_t(KIT_CS_RGB));
    EXPECT_EQ(image.mask_kind, KIT_IMAGE_NO_MASK);
    EXPECT_FLOAT_EQ(image.decode[0], 1);
    EXPECT_FLOAT_EQ(image.decode[1], 0);
    EXPECT_FLOAT_EQ(image.decode[3], 1);
    EXPECT_DOUBLE_EQ(image.device_box.x0, 10);
    EXPECT_DOUBLE_EQ(image.device_box.x1, 50);
    EXPECT_DOUBLE_EQ(image.device_box.y0, 200 - 30);
    EXPECT_DOUBLE_EQ(image.device_box.y1, 200 - 10);
    // Sample (0, 0) lands at the top-left corner; a sample is 20 x 10 pixels.
    EXPECT_DOUBLE_EQ(image.matrix.tx, 10);
    EXPECT_DOUBLE_EQ(image.matrix.ty, 200 - 30);
    EXPECT_DOUBLE_EQ(image.matrix.a, 20);
    EXPECT_DOUBLE_EQ(image.matrix.d, 10);
    // The rows carry the samples as the file has them, with their format and geometry.
    ASSERT_EQ(g_seen.rows.size(), 2u);
    for (const kit_image_row& row : g_seen.rows) {
        EXPECT_EQ(row.kind, KIT_IMAGE_SAMPLED);
        EXPECT_EQ(row.space, uint32_t(KIT_CS_RGB));
        EXPECT_EQ(row.ncomponents, 3);
        EXPECT_EQ(row.width, 2);
        EXPECT_EQ(row.bits, 8);
        EXPECT_EQ(row.nrows, 1);
        EXPECT_EQ(row.delivery, 0);
        EXPECT_DOUBLE_EQ(row.matrix.tx, image.matrix.tx);
    }
    EXPECT_EQ(g_seen.samples[0], (std::vector<uint8_t>{0xff, 0, 0, 0, 0, 0xff}));
    EXPECT_EQ(g_seen.samples[1], (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x40, 0x50, 0x60}));
    // The image's colour is the image's alone: the next fill has its own.
    EXPECT_EQ(g_seen.colours.back().space, uint32_t(KIT_CS_GRAY));
}

// What a colour-management device hears: the output intent's profile as the
// default source profile, each embedded profile once a page with its kind (its
// index lands in the space's record), and the rendering intent the page sets.
TEST_F(KitOutputDevTest, ColourManagementHearsProfilesTheOutputIntentAndTheRenderingIntent) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    ASSERT_TRUE(cmsSaveProfileToMem(srgb, nullptr, &size));
    std::string bytes(size, '\0');
    ASSERT_TRUE(cmsSaveProfileToMem(srgb, bytes.data(), &size));
    cmsCloseProfile(srgb);
    const std::string stream = "<< /N 3 /Length " + std::to_string(size) + " >>\nstream\n" + bytes + "\nendstream";
    Paint(
        "/Perceptual ri q 10 0 0 10 0 0 cm BI /W 1 /H 1 /CS /CS0 /BPC 8 /F /AHx ID 102030> EI Q "
        "q 10 0 0 10 20 0 cm BI /W 1 /H 1 /CS /CS0 /BPC 8 /F /AHx ID 405060> EI Q 0 g 0 0 1 1 re f",
        "<< /ColorSpace << /CS0 [/ICCBased 5 0 R] >> >>", nullptr, {stream, stream},
        "/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFX /DestOutputProfile 6 0 R >>] ");
    ASSERT_EQ(g_seen.profiles.size(), 2u);
    for (const kit_icc_profile& p : g_seen.profiles) {
        EXPECT_EQ(p.kind, 3);
        EXPECT_EQ(p.length, int32_t(size));
    }
    EXPECT_EQ(g_seen.source_profiles, std::vector<int>{10});
    EXPECT_EQ(g_seen.image_profiles, (std::vector<int>{11, 11}));
    EXPECT_EQ(g_seen.intents, std::vector<std::string>{"Perceptual"});
}

TEST_F(KitOutputDevTest, ASetUpAnsweredHandledSkipsTheRows) {
    g_seen.preimage_reply = KIT_REPLY_HANDLED;
    Paint("q 20 0 0 10 5 5 cm BI /W 2 /H 2 /CS /G /BPC 8 /F /AHx ID 00102030> EI Q");
    EXPECT_EQ(g_seen.calls, (std::vector<std::string>{"preimage", "postimage"}));
}

// A colour the chain refuses ends the page with its error: nothing is painted
// in it, and the page does not report success.
TEST_F(KitOutputDevTest, AColourTheChainRefusesEndsThePage) {
    const struct {
        const char* what;
        const char* content;
    } kPaints[] = {
        {"fill", "0 0 1 rg 0 0 10 10 re f"},
        {"stroke", "0 0 1 RG 0 0 m 10 10 l S"},
        {"text", "0 0 1 rg BT /F1 20 Tf (H) Tj ET"},
        {"stencil mask", "0 0 1 rg q 20 0 0 10 5 5 cm BI /IM true /W 1 /H 1 /F /AHx ID 00> EI Q"},
    };
    for (const auto& paint : kPaints) {
        g_seen = {};
        g_seen.color_reply = KIT_E_VMerror;
        EXPECT_EQ(
            pdffront_test::PaintPdf(dir.file("page.pdf"), paint.content,
                                    "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"),
            KIT_E_VMerror)
            << paint.what;
        EXPECT_EQ(g_seen.calls, (std::vector<std::string>{"color"})) << paint.what;
        EXPECT_TRUE(g_seen.codes.empty()) << paint.what;
    }
}

TEST_F(KitOutputDevTest, SamplesKeepTheirDepthAndMasksTheirOwnForm) {
    // 16-bit gray stays 16-bit; a 1-bit Indexed image keeps its index Decode; a
    // stencil mask with Decode [1 0] paints its samples of 1 in the fill colour;
    // a colour-key range comes as given.
    Paint(
        "q 10 0 0 10 0 0 cm BI /W 2 /H 1 /CS /G /BPC 16 /F /AHx ID 0102fffe> EI Q "
        "q 10 0 0 10 0 0 cm BI /W 3 /H 1 /CS [/I /RGB 1 <ff0000 0000ff>] /BPC 1 /F /AHx ID a0> EI Q "
        "1 0 0 rg q 10 0 0 10 0 0 cm BI /W 8 /H 1 /IM true /D [1 0] /F /AHx ID 0f> EI Q "
        "q 10 0 0 10 0 0 cm /Im1 Do Q",
        "<< /XObject << /Im1 5 0 R >> >>", nullptr,
        {"<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
         "/Mask [16 32] /Length 2 >>\nstream\n\x10\x80\nendstream"});
    ASSERT_EQ(g_seen.images.size(), 4u);
    EXPECT_EQ(g_seen.images[0].bits, 16);
    EXPECT_EQ(g_seen.samples[0], (std::vector<uint8_t>{0x01, 0x02, 0xff, 0xfe}));
    EXPECT_EQ(g_seen.rows[0].bits, 16);

    const kit_image& indexed = g_seen.images[1];
    EXPECT_EQ(indexed.space, uint32_t(KIT_CS_INDEXED | KIT_CS_RGB));
    EXPECT_EQ(indexed.ncomponents, 1);
    EXPECT_EQ(indexed.bits, 1);
    ASSERT_NE(indexed.cs, nullptr);
    EXPECT_FLOAT_EQ(indexed.decode[0], 0);
    EXPECT_FLOAT_EQ(indexed.decode[1], 1);
    EXPECT_EQ(g_seen.samples[1], (std::vector<uint8_t>{0xa0}));
    // The Indexed record's own conversion gives the base colour of an index.
    const kit_colour& blue = g_seen.component_one[1];
    EXPECT_EQ(blue.rgb[2], 0xFFFF);
    EXPECT_EQ(blue.rgb[0], 0);

    const kit_image& stencil = g_seen.images[2];
    EXPECT_EQ(stencil.kind, KIT_IMAGE_STENCIL);
    EXPECT_EQ(stencil.ncomponents, 0);
    EXPECT_EQ(stencil.polarity, 1);
    EXPECT_EQ(g_seen.rows[2].bits, 1);
    EXPECT_EQ(g_seen.image_colours[2].rgb[0], 0xFFFF);

    const kit_image& keyed = g_seen.images[3];
    EXPECT_EQ(keyed.mask_kind, KIT_IMAGE_COLOUR_KEY);
    EXPECT_EQ(keyed.key[0], 16);
    EXPECT_EQ(keyed.key[1], 32);
}

TEST_F(KitOutputDevTest, ExplicitAndSoftMasksComeAsAlphaImagesOfTheirOwn) {
    // A 2 x 1 image with a 4 x 1 stencil /Mask (samples of 1 mask) and one with a soft mask.
    Paint("q 10 0 0 10 0 0 cm /Im1 Do /Im2 Do Q", "<< /XObject << /Im1 5 0 R /Im2 7 0 R >> >>", nullptr,
          {"<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
           "/Mask 6 0 R /Length 2 >>\nstream\n\x10\x80\nendstream",
           "<< /Type /XObject /Subtype /Image /Width 4 /Height 1 /ImageMask true /Length 1 >>\nstream\n"
           "\x50\nendstream",
           "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
           "/SMask 8 0 R /Length 2 >>\nstream\n\x10\x80\nendstream",
           "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
           "/Length 2 >>\nstream\n\x20\x80\nendstream"});
    ASSERT_EQ(g_seen.images.size(), 2u);
    ASSERT_EQ(g_seen.masks.size(), 2u);
    EXPECT_EQ(g_seen.images[0].mask_kind, KIT_IMAGE_EXPLICIT_MASK);
    EXPECT_EQ(g_seen.masks[0].kind, KIT_IMAGE_MASK);
    EXPECT_EQ(g_seen.masks[0].width, 4);
    // 0101: the samples of 0 paint.
    EXPECT_EQ(g_seen.mask_samples[0], (std::vector<uint8_t>{255, 0, 255, 0}));
    // The mask lies on the image: the same unit square, its own sample size.
    EXPECT_DOUBLE_EQ(g_seen.masks[0].matrix.a, 20.0 / 4);
    EXPECT_DOUBLE_EQ(g_seen.masks[0].matrix.tx, g_seen.images[0].matrix.tx);
    EXPECT_EQ(g_seen.images[1].mask_kind, KIT_IMAGE_SOFT_MASK);
    EXPECT_EQ(g_seen.mask_samples[1], (std::vector<uint8_t>{0x20, 0x80}));
}

TEST_F(KitOutputDevTest, OriginalPdfPagesAreDrawnWhereTheirMarkStands) {
    const std::string original = dir.file("original.pdf");
    tess_test::WriteFileBytes(original, pdffront_test::Pdf("0 0 1 0 k 0 0 10 10 re f", "<< >>"));
    const gsbridge::GsHeldFile file = gsbridge::GsHeldFile::OpenPlain(original);
    ASSERT_TRUE(file.ok());
    std::vector<kitapi::PlacedPdfPage> placed(1);
    placed[0].pdfFile = file.fd();
    placed[0].pageNumber = 1;
    placed[0].matrix = {1, 0, 0, 1, 100, 0};
    Paint("0 g 0 0 5 5 re f /QBXPDFPage.0 BMC EMC 0 g 0 0 5 5 re f", "<< >>", &placed);
    ASSERT_EQ(g_seen.boxes.size(), 3u);
    // The original's rectangle, moved 100 pt to the right, between this page's own fills.
    EXPECT_DOUBLE_EQ(g_seen.boxes[1].x0, 200);
    EXPECT_DOUBLE_EQ(g_seen.boxes[1].x1, 220);
    EXPECT_EQ(g_seen.colours[1].space, uint32_t(KIT_CS_CMYK));
    // A mark without a placed page draws nothing.
    g_seen = {};
    Paint("/QBXPDFPage.3 BMC EMC", "<< >>", &placed);
    EXPECT_TRUE(g_seen.boxes.empty());
}

}  // namespace

namespace {

// A stencil mask filled with a pattern paints the pattern through the mask: the
// runs of its painting samples clip the pattern's cells until the mask ends.
TEST_F(KitOutputDevTest, AStencilMaskFilledWithAPatternClipsThePattern) {
    Paint("/Pattern cs /P0 scn q 20 0 0 10 0 0 cm BI /W 4 /H 1 /IM true /F /AHx ID 50> EI Q",
          "<< /Pattern << /P0 5 0 R >> >>", nullptr,
          {"<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 5 5] /XStep 5 /YStep 5 /Resources << >> "
           "/Length 23 >>\nstream\n0 0 1 0 k 0 0 5 5 re f\nendstream"});
    const auto& calls = g_seen.calls;
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), "clip 0");
    EXPECT_EQ(calls.back(), "clip 2");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "fill 0"), calls.end());
    EXPECT_TRUE(g_seen.images.empty());
    // The samples of 0 (the first and third of 0101) paint: 10 pixels each, the
    // first at the left edge, the second ending at 30.
    ASSERT_FALSE(g_seen.clip_boxes.empty());
    EXPECT_DOUBLE_EQ(g_seen.clip_boxes.front().x0, 0);
    EXPECT_DOUBLE_EQ(g_seen.clip_boxes.front().x1, 30);
    EXPECT_EQ(g_seen.clip_segments.front(), 10);
}

}  // namespace
