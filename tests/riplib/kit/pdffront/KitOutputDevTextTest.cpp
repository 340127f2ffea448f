// Text from the page front end: render modes, text clips, the glyph cache,
// Type 3 glyphs and substituted fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>

#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/dlist/kit_dlist.h"
#include "riplib/kit/pdffront/KitOutputDev.h"
#include "tests/riplib/kit/pdffront/OnePagePdf.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

std::string StreamObject(const std::string& content) {
    return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// The calls that reached the chain, in order, with what each painted.
struct Call {
    std::string what;  // "glyphs", "text", "fill", "stroke", "clip 0", "clip 2", "font"
    kit_box box{};     // of the outline, path or clip path
    kit_colour colour{};
    float width = 0;  // of a stroke
    int charpath = 0;
    kit_font font{};                    // at a setfont; the record lives only as long as its page
    std::vector<kit_segment> segments;  // of the outline, path or clip path
};
std::vector<Call> g_calls;
kit_path* g_path = nullptr;

void add(const std::string& what, const kit_path* path) {
    Call c;
    c.what = what;
    if (path != nullptr) {
        c.box = kit_path_box(path);
        c.charpath = path->charpath;
        c.segments.assign(path->segments, path->segments + path->nsegments);
    }
    c.colour = kit_current_gstate()->colour;
    g_calls.push_back(c);
}

device_procs make_procs() {
    device_procs p{};
    p.path = [](kit_device*, kit_path* path, int) {
        g_path = path;
        return 0;
    };
    p.fill = [](kit_device*, int) {
        add("fill", g_path);
        return 0;
    };
    p.stroke = [](kit_device*, kit_stroke_params* stroke) {
        add("stroke", g_path);
        g_calls.back().width = stroke->width;
        return 0;
    };
    p.clip = [](kit_device*, int kind) {
        add("clip " + std::to_string(kind), kind == KIT_CLIP_POP ? nullptr : g_path);
        return 0;
    };
    p.glyphs = [](kit_device*, kit_glyphs*) {
        add("glyphs", nullptr);
        return 0;
    };
    p.text = [](kit_device*, kit_text* text, int) {
        add("text", reinterpret_cast<kit_text_paint*>(text)->outline);
        return 0;
    };
    p.preimage = [](kit_device*, kit_image* image) {
        add("image", nullptr);
        g_calls.back().box = image->device_box;
        return 0;
    };
    p.setfont = [](kit_device*, int) {
        add("font", nullptr);
        if (const kit_font* font = kit_current_gstate()->font) g_calls.back().font = *font;
        return 0;
    };
    return p;
}
const device_procs kProcs = make_procs();

std::vector<std::string> Names(const std::vector<Call>& calls, bool with_fonts = false) {
    std::vector<std::string> names;
    for (const Call& c : calls) {
        if (with_fonts || c.what != "font") names.push_back(c.what);
    }
    return names;
}

const char kHelvetica[] = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

// A Type 3 font of three glyphs on a 1000-unit grid: "a" (d0) paints a red
// square and a stroked line of its own; "b" (d1) fills a square in the colour its
// procedure sets, which an uncoloured glyph must ignore; "c" (d1) paints a
// stencil mask under a clip of its own.
const char kType3Resources[] =
    "<< /Font << /T3 << /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] "
    "/FontMatrix [0.001 0 0 0.001 0 0] /Resources << >> /FirstChar 97 /LastChar 99 /Widths [1000 1000 1000] "
    "/Encoding << /Type /Encoding /Differences [97 /a /b /c] >> /CharProcs << /a 5 0 R /b 6 0 R /c 7 0 R >> >> >> >>";
const std::vector<std::string> kType3Procs = {
    StreamObject("1000 0 d0 1 0 0 rg 0 0 1000 1000 re f 50 w 0 0 m 1000 0 l S"),
    StreamObject("1000 0 0 0 1000 1000 d1 0 1 0 rg 0 0 500 500 re f"),
    StreamObject("1000 0 0 0 1000 1000 d1 0 0 500 500 re W n 1 0 0 rg 1000 0 0 1000 0 0 cm "
                 "BI /IM true /W 1 /H 1 /F /AHx ID 00> EI"),
};

class KitOutputDevTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!globalParams) globalParams = std::make_unique<GlobalParams>();
        ASSERT_EQ(kit_install(&chain, &kProcs, nullptr, nullptr), 0);
        kit_set_current_chain(&chain);
        g_calls.clear();
    }
    void TearDown() override {
        kit_set_current_chain(nullptr);
        kit_remove_all(&chain);
    }
    // Paints the page at 2 pixels per point, y down from the top of the 100 pt
    // page; the glyph cache's hits and misses are kept.
    void Paint(const std::string& content, const std::string& resources, const std::vector<std::string>& extra = {},
               const std::map<std::string, std::string>* substituted = nullptr, KitSharedGlyphs* shared = nullptr) {
        const std::string path = dir.file("page.pdf");
        tess_test::WriteFileBytes(path, pdffront_test::Pdf(content, resources, extra));
        PDFDoc doc(std::make_unique<GooString>(path.c_str()));
        ASSERT_TRUE(doc.isOk());
        KitOutputDev out({2, 0, 0, -2, 0, 200}, shared);
        out.startDoc(&doc);
        out.SetSubstitutedFonts(substituted);
        doc.displayPage(&out, 1, 72, 72, 0, true, false, true);
        EXPECT_EQ(out.error(), 0);
        hits = out.glyph_cache().hits();
        misses = out.glyph_cache().misses();
    }
    tess_test::TempDir dir;
    kit_chain chain{};
    size_t hits = 0, misses = 0;
};

TEST_F(KitOutputDevTextTest, RenderModesFillStrokeAndClipTheGlyphOutline) {
    using V = std::vector<std::string>;
    const struct {
        int mode;
        V calls;
    } kModes[] = {
        // The text operator's glyph run follows its glyphs.
        {0, {"text", "glyphs"}},
        {1, {"stroke", "glyphs"}},
        {2, {"text", "stroke", "glyphs"}},
        {3, {"glyphs"}},  // invisible: only the glyph run
        // The clip modes clip at the end of the text object, until the page's restore.
        {4, {"text", "glyphs", "clip 0", "clip 2"}},
        {5, {"stroke", "glyphs", "clip 0", "clip 2"}},
        {6, {"text", "stroke", "glyphs", "clip 0", "clip 2"}},
        {7, {"glyphs", "clip 0", "clip 2"}},
    };
    for (const auto& m : kModes) {
        g_calls.clear();
        Paint("3 w 1 0 0 RG 0 0 1 rg BT /F1 50 Tf " + std::to_string(m.mode) + " Tr 10 20 Td (H) Tj ET", kHelvetica);
        EXPECT_EQ(Names(g_calls), m.calls) << "mode " << m.mode;
        kit_box outline{};
        for (const Call& c : g_calls) {
            // Devices that read the glyph runs find the text's fill colour.
            if (c.what == "glyphs") {
                EXPECT_EQ(c.colour.rgb[2], 0xFFFF) << "mode " << m.mode;
            }
            if (c.what == "glyphs" || c.what == "font" || c.what == "clip 2") continue;
            if (outline.x1 == 0) outline = c.box;
            // Fill, stroke and clip all take the one outline of the glyph.
            EXPECT_DOUBLE_EQ(c.box.x0, outline.x0) << "mode " << m.mode << " " << c.what;
            EXPECT_DOUBLE_EQ(c.box.y0, outline.y0) << "mode " << m.mode << " " << c.what;
            EXPECT_EQ(c.charpath, 1) << "mode " << m.mode << " " << c.what;
            if (c.what == "stroke") {
                EXPECT_FLOAT_EQ(c.width, 3);
                EXPECT_EQ(c.colour.rgb[0], 0xFFFF);  // the stroke colour
            }
            if (c.what == "text") {
                EXPECT_EQ(c.colour.rgb[2], 0xFFFF);  // the fill colour
            }
        }
    }
}

TEST_F(KitOutputDevTextTest, ClippingTextClipsLaterPaintingUntilTheRestore) {
    Paint("q BT /F1 50 Tf 7 Tr 10 20 Td (HI) Tj ET 0 0 200 100 re f Q 0 0 200 100 re f", kHelvetica);
    using V = std::vector<std::string>;
    EXPECT_EQ(Names(g_calls), (V{"glyphs", "clip 0", "fill", "clip 2", "fill"}));
    // One clip of both glyphs: from the H's left stem to the I's right edge.
    const kit_box& clip = g_calls[2].box;  // after the font
    EXPECT_GT(clip.x0, 2 * 10);
    EXPECT_NEAR(clip.x1, 2 * (10 + 36 + 14), 10);
    EXPECT_NEAR(clip.y0, 200 - 2 * (20 + 36), 4);
    EXPECT_NEAR(clip.y1, 200 - 2 * 20, 1.5);
    // A text object without clipping glyphs leaves the clip alone.
    g_calls.clear();
    Paint("BT /F1 50 Tf 7 Tr ET BT 0 Tr /F1 50 Tf (H) Tj ET", kHelvetica);
    EXPECT_EQ(Names(g_calls), (V{"text", "glyphs"}));
}

// Glyphs without an outline (spaces) shown in a clip mode clip to what they
// cover: nothing. Text filled with a pattern is shown so too, and its pattern
// is then painted inside the text clip only.
TEST_F(KitOutputDevTextTest, ClippingSpacesClipEverythingAway) {
    const std::string tile = "0 0 1 0 k 0 0 10 10 re f";
    const std::string resources =
        "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> /Pattern << /P0 5 0 R >> >>";
    const std::vector<std::string> pattern = {
        "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 /Resources << >> "
        "/Length " +
        std::to_string(tile.size()) + " >>\nstream\n" + tile + "\nendstream"};
    for (const char* content : {"q BT /F1 50 Tf 7 Tr 10 20 Td (  ) Tj ET 0 0 200 100 re f Q",
                                "/Pattern cs /P0 scn BT /F1 50 Tf 10 20 Td (  ) Tj ET"}) {
        g_calls.clear();
        Paint(content, resources, pattern);
        const auto clip =
            std::find_if(g_calls.begin(), g_calls.end(), [](const Call& c) { return c.what == "clip 0"; });
        ASSERT_NE(clip, g_calls.end()) << content;
        EXPECT_FALSE(clip->box.x0 < clip->box.x1) << content << ": the first clip is the text's, and empty";
        const auto fill = std::find_if(g_calls.begin(), g_calls.end(), [](const Call& c) { return c.what == "fill"; });
        EXPECT_TRUE(fill == g_calls.end() || fill > clip) << content;
    }
}

TEST_F(KitOutputDevTextTest, GlyphOutlinesAreTakenOncePerFontSizeAndGlyph) {
    Paint("BT /F1 50 Tf (HHIH) Tj /F1 20 Tf (H) Tj ET", kHelvetica);
    EXPECT_EQ(misses, 3u);  // H and I at 50, H at 20
    EXPECT_EQ(hits, 2u);
    // A glyph run per text operator.
    ASSERT_EQ(Names(g_calls), (std::vector<std::string>{"text", "text", "text", "text", "glyphs", "text", "glyphs"}));
    // The cached outline is placed at each glyph's own origin.
    const kit_box& first = g_calls[1].box;
    const kit_box& second = g_calls[2].box;
    EXPECT_NEAR(second.x1 - second.x0, first.x1 - first.x0, 1e-9);
    EXPECT_GT(second.x0, first.x1);
}

// A cache that drops every outline but the last gives the outlines it took
// again from the font engine bit for bit as they were the first time.
TEST_F(KitOutputDevTextTest, AGlyphCacheThatEvictsGivesTheSameOutlines) {
    const std::string resources =
        "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
        "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> >> >>";
    const std::string content =
        "BT /F1 50 Tf 10 20 Td (HIHO) Tj /F2 30 Tf (OHIO) Tj /F1 20 Tf (IHH) Tj "
        "/F2 30 Tf 0.3 0 Td (HOH) Tj ET";
    Paint(content, resources);
    const std::vector<Call> kept = g_calls;
    const size_t kept_misses = misses;
    g_calls.clear();
    KitSharedGlyphs tiny;
    tiny.outlines = KitGlyphCache(1);
    Paint(content, resources, {}, nullptr, &tiny);
    EXPECT_GT(misses, kept_misses);
    ASSERT_EQ(g_calls.size(), kept.size());
    int outlines = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        const Call &a = kept[i], &b = g_calls[i];
        EXPECT_EQ(a.what, b.what) << i;
        ASSERT_EQ(a.segments.size(), b.segments.size()) << i;
        for (size_t k = 0; k < a.segments.size(); ++k) {
            EXPECT_EQ(a.segments[k].kind, b.segments[k].kind) << i << " " << k;
            EXPECT_EQ(std::memcmp(a.segments[k].p, b.segments[k].p, sizeof a.segments[k].p), 0) << i << " " << k;
        }
        if (a.what == "text") ++outlines;
    }
    EXPECT_EQ(outlines, 14);
}

TEST_F(KitOutputDevTextTest, TextUnderAScaledCtmIsPlacedByIt) {
    Paint("BT /F1 50 Tf 10 20 Td (H) Tj ET", kHelvetica);
    const kit_box plain = g_calls.back().box;
    g_calls.clear();
    Paint("2 0 0 2 0 0 cm BT /F1 25 Tf 5 10 Td (H) Tj ET", kHelvetica);
    const kit_box scaled = g_calls.back().box;
    EXPECT_NEAR(scaled.x0, plain.x0, 0.5);
    EXPECT_NEAR(scaled.x1, plain.x1, 0.5);
    EXPECT_NEAR(scaled.y0, plain.y0, 0.5);
    EXPECT_NEAR(scaled.y1, plain.y1, 0.5);
}

TEST_F(KitOutputDevTextTest, Type3GlyphsRunTheirProceduresUnderTheGlyphMatrix) {
    // 20 pt glyphs at (10, 20), shown twice: each showing paints again.
    Paint("0 0 1 rg BT /T3 20 Tf 10 20 Td (aab) Tj ET", kType3Resources, kType3Procs);
    using V = std::vector<std::string>;
    EXPECT_EQ(Names(g_calls), (V{"fill", "stroke", "fill", "stroke", "fill", "glyphs"}));
    // The d0 glyph's square: 20 pt at the origin, in its own red.
    const Call& square = g_calls[1];
    EXPECT_DOUBLE_EQ(square.box.x0, 2 * 10);
    EXPECT_DOUBLE_EQ(square.box.x1, 2 * 30);
    EXPECT_DOUBLE_EQ(square.box.y0, 200 - 2 * 40);
    EXPECT_DOUBLE_EQ(square.box.y1, 200 - 2 * 20);
    EXPECT_EQ(square.colour.rgb[0], 0xFFFF);
    EXPECT_EQ(square.colour.rgb[2], 0);
    // The second "a" one glyph width (20 pt) further on.
    EXPECT_DOUBLE_EQ(g_calls[3].box.x0, 2 * 30);
    // The d1 glyph paints in the text's blue, not the green its procedure sets.
    const Call& uncoloured = g_calls[g_calls.size() - 2];
    EXPECT_DOUBLE_EQ(uncoloured.box.x0, 2 * 50);
    EXPECT_DOUBLE_EQ(uncoloured.box.x1, 2 * 60);
    EXPECT_EQ(uncoloured.colour.rgb[1], 0);
    EXPECT_EQ(uncoloured.colour.rgb[2], 0xFFFF);
    // A stencil mask in an uncoloured glyph paints in the text colour too; the
    // glyph's own clip ends with the glyph.
    g_calls.clear();
    Paint("0 0 1 rg BT /T3 20 Tf 10 20 Td (c) Tj ET 0 0 5 5 re f", kType3Resources, kType3Procs);
    EXPECT_EQ(Names(g_calls), (V{"clip 0", "image", "clip 2", "glyphs", "fill"}));
    for (const Call& c : g_calls) {
        if (c.what != "image") continue;
        EXPECT_EQ(c.colour.rgb[0], 0);
        EXPECT_EQ(c.colour.rgb[2], 0xFFFF);
        EXPECT_DOUBLE_EQ(c.box.x0, 2 * 10);
        EXPECT_DOUBLE_EQ(c.box.x1, 2 * 30);
    }
    // Invisible Type 3 text runs no procedure; the glyph run still goes down.
    g_calls.clear();
    Paint("BT /T3 20 Tf 3 Tr (a) Tj ET", kType3Resources, kType3Procs);
    EXPECT_EQ(Names(g_calls), (V{"glyphs"}));
}

TEST_F(KitOutputDevTextTest, SubstitutedFontsCarryTheirSubstFontName) {
    const std::map<std::string, std::string> substituted = {{"Helvetica", "OstrelMissingFont"}};
    Paint("BT /F1 50 Tf (H) Tj ET", kHelvetica, {}, &substituted);
    ASSERT_FALSE(g_calls.empty());
    ASSERT_EQ(g_calls[0].what, "font");
    const kit_font& font = g_calls[0].font;
    ASSERT_NE(font.name, nullptr);
    EXPECT_STREQ(font.name->text, "Helvetica");
    ASSERT_NE(font.subst, nullptr);
    EXPECT_STREQ(font.subst->text, "OstrelMissingFont");
    // The record went with its page; the graphics state keeps none.
    EXPECT_EQ(kit_current_gstate()->font, nullptr);
    // Fonts the interpreter did not replace have none.
    g_calls.clear();
    Paint("BT /F1 50 Tf (H) Tj ET", kHelvetica);
    EXPECT_EQ(g_calls[0].font.subst, nullptr);
}

}  // namespace

namespace {

// What the text device reads of a font: the standard encoding's name, each code's
// glyph name under the encoding (Differences included) and the FontMatrix.
TEST_F(KitOutputDevTextTest, FontsCarryTheirEncodingGlyphNamesAndMatrix) {
    const char kWinAnsi[] =
        "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >>";
    Paint("BT /F1 50 Tf (H) Tj ET", kWinAnsi);
    ASSERT_FALSE(g_calls.empty());
    ASSERT_EQ(g_calls[0].what, "font");
    const kit_font& font = g_calls[0].font;
    ASSERT_NE(font.encoding, nullptr);
    EXPECT_STREQ(font.encoding->text, "WinAnsiEncoding");
    ASSERT_NE(font.glyph_names[int{'A'}], nullptr);
    EXPECT_STREQ(font.glyph_names[int{'A'}]->text, "A");
    ASSERT_NE(font.glyph_names[0x95], nullptr);
    EXPECT_STREQ(font.glyph_names[0x95]->text, "bullet");
    // 50-point text: the current font's matrix as PostScript gives it.
    EXPECT_DOUBLE_EQ(font.matrix[0], 0.05);
    EXPECT_DOUBLE_EQ(font.matrix[3], 0.05);
    // Text drawn through a text matrix of its own takes the font at that scale.
    g_calls.clear();
    Paint("BT /F1 1 Tf 12 0 0 12 10 10 Tm (H) Tj ET", kWinAnsi);
    ASSERT_FALSE(g_calls.empty());
    const Call& last = *std::find_if(g_calls.rbegin(), g_calls.rend(), [](const Call& c) { return c.what == "font"; });
    EXPECT_DOUBLE_EQ(last.font.matrix[0], 0.012);
    EXPECT_DOUBLE_EQ(last.font.matrix[4], 10);

    // A Type 3 font's own encoding has no name; its glyph names and matrix are the font's.
    g_calls.clear();
    Paint("BT /T3 20 Tf (a) Tj ET", kType3Resources, kType3Procs);
    ASSERT_FALSE(g_calls.empty());
    ASSERT_EQ(g_calls[0].what, "font");
    EXPECT_EQ(g_calls[0].font.encoding, nullptr);
    ASSERT_NE(g_calls[0].font.glyph_names[int{'b'}], nullptr);
    EXPECT_STREQ(g_calls[0].font.glyph_names[int{'b'}]->text, "b");
    EXPECT_EQ(g_calls[0].font.glyph_names[1], nullptr);
    EXPECT_DOUBLE_EQ(g_calls[0].font.matrix[0], 0.02);
}

}  // namespace
