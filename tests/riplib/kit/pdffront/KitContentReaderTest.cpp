// The fitted content reader against Poppler's interpreter: each page is
// painted down a recording chain by both, and what reached the chain (every
// call, its colour, its path point by point, its stroke parameters) is the
// same. Pages with what the reader does not take are read by Poppler whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>

#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/pdffront/KitContentReader.h"
#include "riplib/kit/pdffront/KitOutputDev.h"
#include "tests/riplib/kit/pdffront/OnePagePdf.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

// Text log of one page's painting, a line for each recorded call, so that two readings of a page
// compare as two strings. The recording lambdas below capture nothing and ignore their device
// argument, so they share this and g_path as globals; Paint resets both before it displays a page.
std::string g_log;
// The path last sent down the chain, borrowed and not copied: the calls that log it read its
// segments when they come, so it must still stand then. Null until a page sends its first path.
kit_path* g_path = nullptr;

// Reads the graphics state in force at the moment of the call, not an argument of it. All the
// colour fields are written whatever the space, so a stale value in a field the space does not use
// counts as a difference too. A null name shows as "-" and a null colour space as -1. %a writes a
// floating value exactly, 0.5 as 0x1p-1, so no rounding in the text can hide a difference.
void note_colour() {
    const kit_gstate& gs = *kit_current_gstate();
    const kit_colour& c = gs.colour;
    char text[160];
    std::snprintf(text, sizeof text, " colour %u %u %u,%u,%u %u,%u,%u,%u %d:%u %s %d paint %u %d %a", c.space, c.gray,
                  c.rgb[0], c.rgb[1], c.rgb[2], c.cmyk[0], c.cmyk[1], c.cmyk[2], c.cmyk[3], c.ntints, c.tints[0],
                  c.name != nullptr ? c.name->text : "-", c.cs != nullptr ? c.cs->ncolorants : -1, gs.paint.flags,
                  gs.paint.rule, double(gs.paint.flatness));
    g_log += text;
}
// Each segment gives its kind and then every point of its array, whatever the kind, so both
// readers must agree on all of them. No newline is written here: the path stays on the line of the
// call that used it.
void note_path() {
    if (g_path == nullptr) return;
    char text[64];
    for (int i = 0; i < g_path->nsegments; ++i) {
        const kit_segment& s = g_path->segments[i];
        std::snprintf(text, sizeof text, " %d", s.kind);
        g_log += text;
        for (const kit_point& p : s.p) {
            std::snprintf(text, sizeof text, " %a,%a", p.x, p.y);
            g_log += text;
        }
    }
}

// Entries not set here stay null, since the record starts value-initialised.
device_procs make_procs() {
    device_procs p{};
    p.color = [](kit_device*, int) {
        g_log += "\ncolor";
        note_colour();
        return 0;
    };
    // Logs nothing itself; the path shows up in the log with the fill, stroke, clip or shading
    // that uses it.
    p.path = [](kit_device*, kit_path* path, int) {
        g_path = path;
        return 0;
    };
    p.fill = [](kit_device*, int rule) {
        g_log += "\nfill " + std::to_string(rule);
        note_colour();
        note_path();
        return 0;
    };
    // Of the dash array only the count and the first entry are logged, beside the offset.
    p.stroke = [](kit_device*, kit_stroke_params* s) {
        char text[128];
        std::snprintf(text, sizeof text, "\nstroke %a %d %d %a %d %a %a", double(s->width), s->cap, s->join,
                      double(s->miter_limit), s->ndash, double(s->dash[0]), double(s->dash_offset));
        g_log += text;
        note_colour();
        note_path();
        return 0;
    };
    // A pop restores an earlier clip and has no path of its own; logging one would only repeat
    // what g_path was left at.
    p.clip = [](kit_device*, int kind) {
        g_log += "\nclip " + std::to_string(kind);
        if (kind != KIT_CLIP_POP) note_path();
        return 0;
    };
    p.setpattern = [](kit_device*, kit_pattern*) {
        g_log += "\nsetpattern";
        return 0;
    };
    // One line per glyph and none per call, so the log is the same however the glyphs are grouped
    // into calls.
    p.glyphs = [](kit_device*, kit_glyphs* g) {
        char text[64];
        for (int i = 0; i < g->count; ++i) {
            std::snprintf(text, sizeof text, "\nglyph %u at %a,%a", g->codes[i], g->positions[i].x, g->positions[i].y);
            g_log += text;
        }
        return 0;
    };
    p.linear = [](kit_device*, kit_shading*) {
        g_log += "\nlinear";
        note_path();
        return 0;
    };
    return p;
}
// Lives as long as the program, so the address given to kit_install outlasts each test's chain.
const device_procs kProcs = make_procs();

class KitContentReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Poppler's global settings must exist before a document is opened; they are made once and
        // kept for the tests that follow.
        if (!globalParams) globalParams = std::make_unique<GlobalParams>();
        ASSERT_EQ(kit_install(&chain, &kProcs, nullptr, nullptr), 0);
        kit_set_current_chain(&chain);
    }
    // The chain is a member of the fixture, so it stops being the current one before it is emptied
    // and destroyed.
    void TearDown() override {
        kit_set_current_chain(nullptr);
        kit_remove_all(&chain);
    }
    // What the page painted down the chain, read by the fitted reader (with
    // the route it took) or by Poppler.
    std::string Paint(const std::string& content, const std::string& resources, bool poppler,
                      kitpdf::ContentRoute* route = nullptr, size_t kept_bytes = kitpdf::kKeptOperatorBytes) {
        const std::string path = dir.file("page.pdf");
        tess_test::WriteFileBytes(path, pdffront_test::Pdf(content, resources));
        PDFDoc doc(std::make_unique<GooString>(path.c_str()));
        EXPECT_TRUE(doc.isOk());
        g_log.clear();
        g_path = nullptr;
        // Two pixels per point with y turned down: the point (10, 10) lands on (20, 180). Both
        // readers get the same matrix, so their coordinates compare directly.
        KitOutputDev out({2, 0, 0, -2, 0, 200});
        out.startDoc(&doc);
        if (poppler) {
            // Page 1 at 72 dpi and without rotation, so a unit of Poppler's own scale is one point
            // and the enlargement comes from the device's matrix alone.
            doc.displayPage(&out, 1, 72, 72, 0, true, false, true);
        } else {
            // Only this branch writes the route; on a Poppler reading the caller's value is left
            // as it was.
            const kitpdf::ContentRoute taken = kitpdf::display_page(doc, out, nullptr, kept_bytes);
            if (route != nullptr) *route = taken;
        }
        EXPECT_EQ(out.error(), 0);
        return g_log;
    }
    tess_test::TempDir dir;
    kit_chain chain{};
};

// The content becomes a std::string from a plain C string, so it ends at its first zero byte:
// binary data in it, such as that of an inline image, must hold none.
struct Case {
    const char* what;
    const char* content;
    const char* resources;
};

// With exponent 1 the tint function is linear: tint 0.5 gives CMYK 0 0.5 0.5 0.
const char* const kSpot =
    "<< /ExtGState << /G1 << /OP true /op true /OPM 1 >> >> /ColorSpace << /CS0 [/Separation /Spot /DeviceCMYK "
    "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 1 0] /N 1 >>] >> >>";
// An axial shading from black at x = 0 to white at x = 200, so x = 50 has gray 0.25.
const char* const kPattern =
    "<< /Pattern << /P0 << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 200 0] "
    "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >> >> >>";

// Pages of what the page writer writes, each operator the reader reads and
// some that it hands to Poppler's interpreter.
const Case kRead[] = {
    {"fills in gray, RGB and CMYK, curves of every form, both fill rules",
     "q 0.1 0 0 0.1 0 0 cm 0 g 100 100 500 200 re f 0.501961 g 1000 100 m 1900 100 l 1900 900 1500 950 1000 900 c h "
     "f 1 0 0.250984 rg 500 500 m 1500 500 1500 900 v 600 600 1000 1000 y f* 0 0 0 1 k 200 200 100 100 re F "
     "0 0 0 1 k 50 50 m 80 50 l h f -.5 g 10 10 m 20 20 l f Q",
     "<< >>"},
    {"strokes in gray, RGB and CMYK with their line parameters, one closed, dashed",
     "2 w 1 J 1 j 4 M 0 G 10 10 m 190 90 l S 1 0 0 RG 0 1 1 0 K 20 20 m 100 20 l 100 80 l s [3 1] 0 d "
     "0 0 1 RG 0.5 w 2 J 0 j 5 50 m 195 50 l S",
     "<< >>"},
    {"clips of both rules inside saved states",
     "q 20 20 100 50 re W n 0 0 1 0 k 0 0 200 100 re f Q q 10 10 m 190 10 l 100 90 l h 50 10 m 150 10 l 100 60 l h "
     "W* n 0 g 0 0 200 100 re f Q 0.2 g 5 5 20 20 re f",
     "<< >>"},
    {"a named graphics state and a spot colour handed on",
     "/G1 gs /CS0 cs 0.5 scn 10 10 80 80 re f 0 0 1 0 k 50 50 "
     "100 40 re f",
     kSpot},
    {"a pattern fill of a pending clip handed on", "/Pattern cs /P0 scn 10 10 180 80 re W f 0 g 0 0 20 20 re f",
     kPattern},
    {"device colours set again in the space in force, and after a pattern",
     "0 g 10 10 5 5 re f 0.5 g 20 20 5 5 re f /Pattern cs /P0 scn 30 30 20 20 re f 0.25 g 0 0 9 9 re f 1 0 0 rg "
     "0 1 0 rg 5 5 9 9 re f 0 0 0 1 k 0 0 1 0 k 6 6 9 9 re f 0 G 1 G 1 1 m 50 50 l S 1 0 0 RG 0 0 1 RG 2 2 m 60 50 l "
     "S 0 0 0 1 K 1 0 0 0 K 3 3 m 70 50 l S q /Pattern cs /P0 scn 0.5 g Q 40 40 20 20 re f",
     kPattern},
    {"numbers in every form, those the reader does not take handed on",
     "q 0.1 0 0 0.1 0 0 cm 0.00392151 g 123456789.987654321 -.5 5. .25 re f 0012.50 1234567890 3 4 re f -0 g "
     "-0.0 10 100.000001 200 re f 0.999999999999 1 +0.5 0.25 k 1 2 3 4 re f Q",
     "<< >>"},
    {"text handed on, its strings with escaped parentheses and backslashes, arrays and hex strings",
     "BT /F1 24 Tf 10 10 Td (a\\(b\\\\) Tj [(x) -250 (y\\051) <7a7a>] TJ ET 0 g 5 5 m 50 5 l S "
     "0.5 g 0 0 10 10 re f",
     "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"},
    {"rectangles filled at once, of no height or width, and followed by more path, a save, a stroke or a clip",
     "0 g 10 10 50 50 re f 20 20 5 0 re f 1 1 0 0 re f* 0.5 g 10 10 50 50 re 60 60 5 5 re f 5 5 10 10 re 30 30 l h f "
     "10 10 20 20 re S 30 30 5 5 re n 40 40 5 5 re q f Q 2 2 3 3 re W n 0 0 9 9 re f 7 7 2 2 re",
     "<< >>"},
    {"text shown where a rectangle filled at once left the current point",
     "BT /F1 24 Tf ET 0 g 10 12 50 50 re f (a) Tj q 30 32 5 5 re f Q (b) Tj 0 0 m 40 42 5 5 re f (c) Tj",
     "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"},
    {"paths and states left open, operators Poppler ignores",
     "q q 0.3 g 10 10 m 50 50 l 1 0 0 1 5 5 cm 90 10 l f "
     "10 10 l 0 g 12 zz 1 2 3 20 20 30 30 re f /x g 5 5 10 10 re f 0.5 1 J 10 10 m 50 50 l S q",
     "<< >>"},
};

// The operators as read through once, and read a second time where what was
// read did not stay (none of it, or past a few of them).
TEST_F(KitContentReaderTest, PagesOfThePageWritersOperatorsReachTheChainAsThroughPoppler) {
    for (const Case& c : kRead) {
        const std::string poppler = Paint(c.content, c.resources, true);
        // Without a painted mark in the reference, two empty logs would pass as equal.
        EXPECT_TRUE(poppler.find("\nfill") != std::string::npos || poppler.find("\nstroke") != std::string::npos)
            << c.what;
        for (const size_t kept : {kitpdf::kKeptOperatorBytes, size_t(0), size_t(64)}) {
            // Starts as the route that is not expected, so the check below holds only if the
            // reader reported its own.
            kitpdf::ContentRoute route = kitpdf::ContentRoute::Poppler;
            const std::string fitted = Paint(c.content, c.resources, false, &route, kept);
            EXPECT_EQ(route, kitpdf::ContentRoute::Fitted) << c.what << ", " << kept << " bytes kept";
            EXPECT_EQ(fitted, poppler) << c.what << ", " << kept << " bytes kept";
        }
    }
}

// A page too long to keep is read a second time in many pieces while it runs:
// every operator of it reaches the chain, in order, as through Poppler.
TEST_F(KitContentReaderTest, APageTooLongToKeepReachesTheChainAsThroughPoppler) {
    std::string content = "q 0.1 0 0 0.1 0 0 cm ";
    // Each pass sets a gray unlike the one before and fills one rectangle: pass 401 writes
    // "0.60000 g 1.25 1 4.31641 4.5 re f". At 34 characters or more a pass, the content exceeds a
    // million bytes against the 65536 allowed to be kept below. Every thousandth pass adds a named
    // graphics state, 30 in all, in among the plain operators.
    for (int i = 0; i < 30000; ++i) {
        char fill[96];
        std::snprintf(fill, sizeof fill, "%.5f g %d.25 %d 4.31641 4.5 re f %s", (i % 251) / 250.0, i % 400, i / 400,
                      i % 1000 == 999 ? "/GS0 gs " : "");
        content += fill;
    }
    content += "Q";
    const char* const resources = "<< /ExtGState << /GS0 << /LW 2 >> >> >>";
    const std::string poppler = Paint(content, resources, true);
    kitpdf::ContentRoute route = kitpdf::ContentRoute::Poppler;
    const std::string fitted = Paint(content, resources, false, &route, 1 << 16);
    EXPECT_EQ(route, kitpdf::ContentRoute::Fitted);
    // Each pass should log two lines, its colour and its fill. A lost, doubled or extra call
    // changes the count, even one that both readings had in common.
    EXPECT_EQ(std::count(fitted.begin(), fitted.end(), '\n'), 2 * 30000);
    // Compared as a bool because EXPECT_EQ would print both logs, of 60000 lines each, when they
    // differ.
    EXPECT_TRUE(fitted == poppler);
}

// What the reader does not take: the whole page goes to Poppler, and paints
// as it does there.
const Case kNotRead[] = {
    {"an inline image", "0 g 10 10 50 50 re f q 20 0 0 10 5 5 cm BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\xfe EI Q", "<< >>"},
    {"a restore below the page's level", "0 g Q 10 10 50 50 re f", "<< >>"},
    {"a save with an operand", "1 q 0 g 10 10 50 50 re f Q", "<< >>"},
    {"a clip whose path is not ended at once", "0 g 10 10 50 50 re W 0.5 g n 0 0 100 100 re f", "<< >>"},
    {"a clip of no path", "0 g 10 10 50 50 re f W f q 0 0 20 20 re n Q 0 0 100 100 re f", "<< >>"},
    {"a save while a clip is pending", "10 10 50 50 re W q n 0 0 100 100 re f Q", "<< >>"},
    {"optional content", "/OC /L1 BDC 0 g 10 10 50 50 re f EMC", "<< >>"},
    {"a default colour space", "0 g 10 10 50 50 re f", "<< /ColorSpace << /DefaultGray /DeviceGray >> >>"},
    {"a number run into an operator", "0 g 10 10 50 50re f", "<< >>"},
    {"an operator with too few operands, which ends the page there", "0 g 10 10 50 50 re f 5 5 re f 0 0 9 9 re f",
     "<< >>"},
    {"the same of an operator handed on", "0 g 10 10 50 50 re f /G1 gs 0 0 9 9 re f cs 0 0 5 5 re f", kSpot},
};

// Here the route starts as Fitted, again the one not expected.
TEST_F(KitContentReaderTest, WhatTheReaderDoesNotTakeIsReadByPopplerWhole) {
    for (const Case& c : kNotRead) {
        kitpdf::ContentRoute route = kitpdf::ContentRoute::Fitted;
        const std::string fitted = Paint(c.content, c.resources, false, &route);
        const std::string poppler = Paint(c.content, c.resources, true);
        EXPECT_EQ(route, kitpdf::ContentRoute::Poppler) << c.what;
        // Equality also shows that nothing was painted before the page was handed over: in the
        // inline image case the rectangle filled ahead of the image would otherwise stand in the
        // log twice.
        EXPECT_EQ(fitted, poppler) << c.what;
    }
}

}  // namespace
