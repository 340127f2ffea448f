// Shadings and patterns from the page front end: axial and radial shadings go
// down as sampled records, the other kinds as fills; patterns are announced by
// setpattern and their tiles painted as content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/dlist/kit_dlist.h"
#include "tests/riplib/kit/pdffront/OnePagePdf.h"
#include "tests/support/TempDir.h"

namespace {

struct Shading {
    kit_shading record;
    std::vector<uint16_t> samples;
    std::string colorant;  // of a Separation space
    bool to_process;       // the space record converts its colours (it lives only as long as the page)
};
struct Pattern {
    kit_pattern record;
    kit_colour colour;  // the graphics state's during setpattern
};
struct Seen {
    std::vector<std::string> calls;
    std::vector<Shading> shadings;
    std::vector<Pattern> patterns;
    std::vector<kit_colour> fills;
    std::vector<kit_box> clips;
};
Seen g_seen;
kit_path* g_path = nullptr;

int on_shading(kit_device*, kit_shading* s) {
    g_seen.calls.push_back(s->type == KIT_SHADING_AXIAL ? "linear" : "radial");
    Shading copy{*s, {}, {}, s->cs != nullptr && s->cs->to_process != nullptr};
    const auto* samples = static_cast<const uint16_t*>(s->samples);
    if (s->bits == 16) copy.samples.assign(samples, samples + s->nsamples * s->ncomponents);
    if (s->cs != nullptr && s->cs->ncolorants > 0) copy.colorant = s->cs->colorants[0]->text;
    g_seen.shadings.push_back(copy);
    return 0;
}
int on_setpattern(kit_device*, kit_pattern* pattern) {
    g_seen.calls.push_back("setpattern");
    g_seen.patterns.push_back({*pattern, kit_current_gstate()->colour});
    EXPECT_EQ(kit_current_gstate()->colour.pattern, pattern);
    return 0;
}
int on_fill(kit_device*, int) {
    g_seen.calls.push_back("fill");
    g_seen.fills.push_back(kit_current_gstate()->colour);
    return 0;
}
int on_path(kit_device*, kit_path* path, int) {
    g_path = path;
    return 0;
}
int on_clip(kit_device*, int kind) {
    if (kind == KIT_CLIP_POP) return 0;
    g_seen.calls.push_back("clip");
    g_seen.clips.push_back(kit_path_box(g_path));
    return 0;
}
device_procs make_procs() {
    device_procs p{};
    p.linear = on_shading;
    p.radial = on_shading;
    p.setpattern = on_setpattern;
    p.fill = on_fill;
    p.path = on_path;
    p.clip = on_clip;
    return p;
}
const device_procs kProcs = make_procs();

class KitOutputDevShadingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(kit_install(&chain, &kProcs, nullptr, nullptr), 0);
        kit_set_current_chain(&chain);
        g_seen = {};
    }
    void TearDown() override {
        kit_set_current_chain(nullptr);
        kit_remove_all(&chain);
    }
    void Paint(const std::string& content, const std::string& resources, const std::vector<std::string>& objects = {}) {
        EXPECT_EQ(pdffront_test::PaintPdf(dir.file("page.pdf"), content, resources, nullptr, objects), 0);
    }
    tess_test::TempDir dir;
    kit_chain chain{};
};

const char* const kGoldAxial =
    "<< /Shading << /Sh0 << /ShadingType 2 /ColorSpace [/Separation /Gold /DeviceCMYK "
    "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.4 1 0] /N 1 >>] /Coords [20 0 120 0] "
    "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> /Extend [true false] >> >> >>";

TEST_F(KitOutputDevShadingTest, AnAxialShadingGoesDownSampledInItsOwnSpace) {
    Paint("/Sh0 sh", kGoldAxial);
    ASSERT_EQ(g_seen.calls, (std::vector<std::string>{"linear"}));
    const Shading& s = g_seen.shadings[0];
    EXPECT_EQ(s.record.space, uint32_t(KIT_CS_SEPARATION | KIT_CS_CMYK));
    EXPECT_EQ(s.colorant, "Gold");
    EXPECT_TRUE(s.to_process);  // for a page without Gold
    EXPECT_EQ(s.record.ncomponents, 1);
    // About one sample per device pixel of the 200-pixel axis, tints rising from 0 to 1.
    EXPECT_GE(s.record.nsamples, 200);
    ASSERT_EQ(s.samples.size(), size_t(s.record.nsamples));
    EXPECT_EQ(s.samples.front(), 0);
    EXPECT_EQ(s.samples.back(), 0xFFFF);
    EXPECT_NEAR(s.samples[s.samples.size() / 2], 0x8000, 0x200);
    // Device space: 2 pixels per point, y down from the top of the 100 pt page.
    EXPECT_DOUBLE_EQ(s.record.coords[0], 40);
    EXPECT_DOUBLE_EQ(s.record.coords[1], 200);
    EXPECT_DOUBLE_EQ(s.record.coords[2], 240);
    EXPECT_DOUBLE_EQ(s.record.coords[3], 200);
    EXPECT_EQ(s.record.extend[0], 1);
    EXPECT_EQ(s.record.extend[1], 0);
    // Bounded by the clip: the page.
    EXPECT_NEAR(s.record.bbox.x0, 0, 1e-9);
    EXPECT_NEAR(s.record.bbox.x1, 400, 1e-9);
    EXPECT_NEAR(s.record.bbox.y0, 0, 1e-9);
    EXPECT_NEAR(s.record.bbox.y1, 200, 1e-9);
}

TEST_F(KitOutputDevShadingTest, ASkewedAxialShadingKeepsItsLinesOfEqualColour) {
    // Under a shear the axis (20,0)-(120,0) keeps its parameter on vertical lines
    // of the page only if the device axis follows the parameter's gradient.
    Paint("1 0 1 1 0 0 cm /Sh0 sh", kGoldAxial);
    ASSERT_EQ(g_seen.shadings.size(), 1u);
    const kit_shading& s = g_seen.shadings[0].record;
    // User point (x, y) lands at device (2 (x + y), 200 - 2 y): the parameter,
    // (x - 20) / 100, is that of the device point's own projection.
    auto parameter = [&](double dx, double dy) {
        const double ax = s.coords[2] - s.coords[0], ay = s.coords[3] - s.coords[1];
        return ((dx - s.coords[0]) * ax + (dy - s.coords[1]) * ay) / (ax * ax + ay * ay);
    };
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{20, 0}, {70, 30}, {120, 50}, {45, 10}}) {
        EXPECT_NEAR(parameter(2 * (x + y), 200 - 2 * y), (x - 20) / 100, 1e-9) << x << ", " << y;
    }
}

TEST_F(KitOutputDevShadingTest, RadialShadingsKeepTheirCirclesOrAreBrokenIntoFills) {
    const std::string radial =
        "<< /Shading << /Sh0 << /ShadingType 3 /ColorSpace /DeviceCMYK /Coords [100 50 0 100 50 40] "
        "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0 0] /C1 [0 0 1 0] /N 1 >> >> >> >>";
    Paint("/Sh0 sh", radial);
    ASSERT_EQ(g_seen.calls, (std::vector<std::string>{"radial"}));
    const Shading& s = g_seen.shadings[0];
    EXPECT_EQ(s.record.space, uint32_t(KIT_CS_CMYK));
    EXPECT_FALSE(s.to_process);
    EXPECT_EQ(s.record.ncomponents, 4);
    const double expected[6] = {200, 100, 0, 200, 100, 80};
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(s.record.coords[i], expected[i]) << i;
    EXPECT_EQ(s.samples[0], 0xFFFF);                     // cyan ink at the centre
    EXPECT_EQ(s.samples[s.samples.size() - 2], 0xFFFF);  // yellow at the rim
    // Stretched one way only, circles become ellipses the record cannot hold.
    g_seen = {};
    Paint("1 0 0 0.5 0 0 cm /Sh0 sh", radial);
    EXPECT_TRUE(g_seen.shadings.empty());
    EXPECT_GT(g_seen.fills.size(), 4u);
}

TEST_F(KitOutputDevShadingTest, AShadingBeyondTheRangeOfNumbersPaintsNothing) {
    // A coordinate of 400 digits reads as infinite.
    const std::string huge(400, '9');
    const std::string function = "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>";
    for (const std::string& shading :
         {"/ShadingType 2 /Coords [0 0 " + huge + " 0]", "/ShadingType 3 /Coords [0 0 0 " + huge + " 0 40]"}) {
        g_seen = {};
        Paint("/Sh0 sh", "<< /Shading << /Sh0 << " + shading + " /ColorSpace /DeviceGray " + function + " >> >> >>");
        EXPECT_TRUE(g_seen.calls.empty()) << shading;
    }
}

TEST_F(KitOutputDevShadingTest, OtherShadingKindsArriveAsFills) {
    // A free-form triangle from red through green to blue.
    const std::string mesh = "0000 00FF0000 00C800 0000FF00 000064 00FF00 00 00 00FF>";
    Paint("/Sh0 sh", "<< /Shading << /Sh0 5 0 R >> >>",
          {"<< /ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
           "/Decode [0 255 0 255 0 1 0 1 0 1] /Filter /ASCIIHexDecode /Length " +
           std::to_string(mesh.size()) + " >>\nstream\n" + mesh + "\nendstream"});
    EXPECT_TRUE(g_seen.shadings.empty());
    EXPECT_GT(g_seen.fills.size(), 4u);
}

TEST_F(KitOutputDevShadingTest, AShadingPatternIsAnnouncedThenClippedToThePathAndShaded) {
    Paint("/Pattern cs /P0 scn 10 10 50 50 re f",
          "<< /Pattern << /P0 << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceGray "
          "/Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >> >> >>");
    ASSERT_EQ(g_seen.calls, (std::vector<std::string>{"setpattern", "clip", "linear"}));
    EXPECT_EQ(g_seen.patterns[0].record.pattern_type, 2);
    EXPECT_NE(g_seen.patterns[0].colour.space & KIT_CS_PATTERN, 0u);
}

// A 20 x 20 pt tile with a 10 x 10 square at its corner; `square` paints it.
std::string Tile(int paint_type, const std::string& square) {
    const std::string content = square + " 0 0 10 10 re f";
    return "<< /PatternType 1 /PaintType " + std::to_string(paint_type) +
           " /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 /Resources << >> /Length " +
           std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

TEST_F(KitOutputDevShadingTest, TilingPatternsAreAnnouncedAndTheirTilesPainted) {
    struct Case {
        const char* what;
        const char* content;
        int paint_type;
        const char* square;        // the tile's own colour
        uint32_t announced_space;  // of the colour at setpattern
    } cases[] = {
        {"coloured", "/Pattern cs /P0 scn 0 0 40 40 re f", 1, "0 0 1 0 k", KIT_CS_PATTERN},
        {"uncoloured, in the colour given with it", "/CS0 cs 1 0 0 0 /P0 scn 0 0 40 40 re f", 2, "",
         KIT_CS_PATTERN | KIT_CS_CMYK},
    };
    for (const Case& c : cases) {
        g_seen = {};
        Paint(c.content, "<< /ColorSpace << /CS0 [/Pattern /DeviceCMYK] >> /Pattern << /P0 5 0 R >> >>",
              {Tile(c.paint_type, c.square)});
        ASSERT_EQ(g_seen.patterns.size(), 1u) << c.what;
        EXPECT_EQ(g_seen.patterns[0].record.pattern_type, 1) << c.what;
        EXPECT_EQ(g_seen.patterns[0].record.paint_type, c.paint_type) << c.what;
        EXPECT_EQ(g_seen.patterns[0].colour.space, c.announced_space) << c.what;
        if (c.paint_type == 2) {
            EXPECT_EQ(g_seen.patterns[0].colour.cmyk[0], 0) << c.what << ": full cyan, complemented";
        }
        // 2 x 2 tiles (or a few more that the clip cuts) of one fill each, after the announcement.
        EXPECT_EQ(g_seen.calls[0], "setpattern") << c.what;
        ASSERT_GE(g_seen.fills.size(), 4u) << c.what;
        for (const kit_colour& fill : g_seen.fills) {
            EXPECT_EQ(fill.space, uint32_t(KIT_CS_CMYK)) << c.what;
            EXPECT_EQ(fill.pattern, nullptr) << c.what;
            EXPECT_EQ(c.paint_type == 1 ? fill.cmyk[2] : fill.cmyk[0], 0) << c.what << ": full ink";
        }
    }
}

TEST_F(KitOutputDevShadingTest, APatternStrokePaintsInsideTheStrokesOutline) {
    Paint("/Pattern CS /P0 SCN 5 w 10 50 m 90 50 l S", "<< /Pattern << /P0 5 0 R >> >>", {Tile(1, "0 0 1 0 k")});
    ASSERT_GE(g_seen.calls.size(), 3u);
    EXPECT_EQ(g_seen.calls[0], "setpattern");
    EXPECT_EQ(g_seen.calls[1], "clip");
    // The outline of the 5 pt wide line from (10, 50) to (90, 50), in device space.
    const kit_box& outline = g_seen.clips[0];
    EXPECT_NEAR(outline.x0, 20, 0.5);
    EXPECT_NEAR(outline.x1, 180, 0.5);
    EXPECT_NEAR(outline.y0, 100 - 5, 0.5);
    EXPECT_NEAR(outline.y1, 100 + 5, 0.5);
    EXPECT_FALSE(g_seen.fills.empty());
}

}  // namespace
