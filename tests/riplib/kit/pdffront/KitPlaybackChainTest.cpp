// The real kit's two chains: what the interpreter paints down the recording
// chain is played back, call for call, to the devices of the playback chain, and
// the kit's page and job messages reach the devices of both chains.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>

#include "riplib/kit/api/kit.h"
#include "riplib/kit/api/kit_band_canvas.h"
#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/page/kit_band_device.h"
#include "riplib/kit/pdffront/PdfPageDriver.h"
#include "tests/riplib/kit/gsbridge/GsTestHost.h"
#include "tests/riplib/kit/gsbridge/ProgramPostScript.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PageDeviceHost.h"

namespace {

using gsbridge::GsResult;
using gsbridge_test::GsTestHost;

// ---- A device that writes each call with what identifies it, then passes it on --------
std::vector<std::string> g_recorded, g_played;

// Counts and coordinates go through the same doubles: an int argument is converted on the way in
// and %g prints it without a decimal point, so 5 segments reads "5". Arguments the format does not
// name are ignored. %g keeps six significant digits, so larger values lose their last ones.
std::string fmt(const char* format, double a = 0, double b = 0, double c = 0, double d = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

// The log is a template argument because the procedures are plain static functions with nowhere to
// carry a log of their own. Both chains thus run the same formatting code, which is what lets the
// test compare their logs as strings.
template <std::vector<std::string>* Log>
struct Logger {
    static void note(const std::string& text) { Log->push_back(text); }
    static std::string colour() {
        // The colour is read from the current graphics state, since the calls logged with it do
        // not carry it. The last field packs two facts: erase 1 with no tints gives 1, erase 1
        // with two tints gives 5.
        const kit_colour& c = kit_current_gstate()->colour;
        return fmt("%g/%g/%g/%g", c.space, c.cmyk[0], c.cmyk[3], c.erase + 2 * c.ntints);
    }
    static int color(kit_device* d, int reason) {
        // The note is written before the call is passed on, so whatever gets logged while the
        // devices below run comes after it. The other procedures keep the same order.
        note("color " + std::to_string(reason) + " " + colour());
        return kit_forward(&device_procs::color, d, reason);
    }
    static int path(kit_device* d, kit_path* p, int argument) {
        // The box's left edge is floored, so a log line holds whole pixels: 12.7 reads 12 and -0.5
        // reads -1. A path of five segments starts with "path 5 ", which the test looks for in the
        // erase and in the band's box.
        note(p == nullptr ? "path null" : fmt("path %g %g %g", p->nsegments, std::floor(p->bbox.x0), argument));
        return kit_forward(&device_procs::path, d, p, argument);
    }
    static int shape(kit_device* d, kit_shape* s) {
        // A missing shape reads -1, which cannot be taken for a shape of 0 spans.
        note(fmt("shape %g", s != nullptr ? s->nspans : -1));
        return kit_forward(&device_procs::shape, d, s);
    }
    static int fill(kit_device* d, int rule) {
        note("fill " + std::to_string(rule) + " " + colour());
        return kit_forward(&device_procs::fill, d, rule);
    }
    static int stroke(kit_device* d, kit_stroke_params* s) {
        note(fmt("stroke %g", s != nullptr ? s->width : -1));
        return kit_forward(&device_procs::stroke, d, s);
    }
    static int clip(kit_device* d, int kind) {
        note("clip " + std::to_string(kind));
        return kit_forward(&device_procs::clip, d, kind);
    }
    static int text(kit_device* d, kit_text* t, int argument) {
        // The bytes are taken by length, not up to a zero byte, and follow the argument directly:
        // three bytes "abc" with argument 0 read "text 3 0abc".
        note(fmt("text %g %g", t != nullptr ? t->length : -1, argument) +
             (t != nullptr && t->bytes != nullptr ? std::string(t->bytes, size_t(t->length)) : ""));
        return kit_forward(&device_procs::text, d, t, argument);
    }
    static int preimage(kit_device* d, kit_image* i) {
        note(fmt("preimage %g %g %g", i->kind, i->width, i->height));
        return kit_forward(&device_procs::preimage, d, i);
    }
    static int image(kit_device* d, kit_image* i, kit_image_row* row) {
        // Rows are told apart by place and size; their samples are not logged, so a difference in
        // pixel data alone would not show here.
        note(fmt("image %g %g %g", row->y, row->nrows, row->length));
        return kit_forward(&device_procs::image, d, i, row);
    }
    static int postimage(kit_device* d, kit_image* i) {
        note("postimage");
        return kit_forward(&device_procs::postimage, d, i);
    }
    static int page(kit_device* d) {
        note("page");
        return kit_forward(&device_procs::page, d);
    }
    static int setfont(kit_device* d, int reason) {
        // The font comes from the graphics state, and both it and its name may be null. The entry
        // then ends after the reason and a space.
        const kit_font* font = kit_current_gstate()->font;
        note("setfont " + std::to_string(reason) + " " +
             (font != nullptr && font->name != nullptr ? std::string(font->name->text, font->name->length) : ""));
        return kit_forward(&device_procs::setfont, d, reason);
    }
    static int glyphs(kit_device* d, kit_glyphs* g) {
        // The first code and the last glyph's position stand for the whole run. With a count of 0
        // neither array is read and both print as 0.
        note(fmt("glyphs %g %g %g", g->count, g->count > 0 ? g->codes[0] : 0,
                 g->count > 0 ? std::floor(g->positions[g->count - 1].x) : 0));
        return kit_forward(&device_procs::glyphs, d, g);
    }
    static int setpattern(kit_device* d, kit_pattern* p) {
        note(fmt("setpattern %g %g", p->pattern_type, p->paint_type) + colour());
        return kit_forward(&device_procs::setpattern, d, p);
    }
    static int shading(kit_device* d, kit_shading* s) {
        note(fmt("shading %g %g %g", s->type, s->nsamples, std::floor(s->coords[0])));
        // One procedure fills both the linear and the radial slot, so the type has to choose which
        // slot of the next device gets the call.
        return kit_forward(s->type == KIT_SHADING_RADIAL ? &device_procs::radial : &device_procs::linear, d, s);
    }
    static int extra2(kit_device* d, intptr_t argument) {
        note("extra2 " + std::to_string(argument));
        return kit_forward(&device_procs::extra2, d, argument);
    }
    static int user(kit_device* d, uint32_t number, void* data, int length) {
        // The payload goes into the log as raw bytes and so is compared in full, except for an ICC
        // profile, which is logged by number and length. A message without data keeps its trailing
        // space, as in "user 0x2 0 ", and the test matches that exactly.
        std::string bytes = data != nullptr && length > 0 && number != KIT_MSG_ICC_PROFILE
                                ? std::string(static_cast<const char*>(data), size_t(length))
                                : "";
        // The longest head takes 29 bytes: "user 0x" is 7, the number up to 8 hex digits, the
        // length up to 11 characters, two spaces and the closing zero.
        char head[40];
        std::snprintf(head, sizeof head, "user 0x%x %d ", unsigned(number), length);
        note(head + bytes);
        return kit_forward_message(number, data, length, d);
    }
    static device_procs procs() {
        // Value-initialised, so a slot that is not assigned below stays null.
        device_procs p{};
        p.color = color;
        p.path = path;
        p.shape = shape;
        p.fill = fill;
        p.stroke = stroke;
        p.clip = clip;
        p.text = text;
        p.preimage = preimage;
        p.image = image;
        p.postimage = postimage;
        p.page = page;
        p.setfont = setfont;
        p.glyphs = glyphs;
        p.setpattern = setpattern;
        p.linear = shading;
        p.radial = shading;
        p.extra2 = extra2;
        p.user = user;
        return p;
    }
};

// One table for each chain, writing to its own log. They last for the whole program because SetUp
// hands out their addresses.
const device_procs kRecordingLogger = Logger<&g_recorded>::procs();
const device_procs kPlaybackLogger = Logger<&g_played>::procs();

// ---- The page device: cut media at 36 dpi, 8-bit separated bands of a few lines ------
struct Pages {
    int started = 0, bands = 0;
    std::vector<std::vector<std::string>> recorded;  // the recording chain's calls of each page
} g_pages;

// Asks for the next band until the last one, then ends the page. The pixels are not looked at:
// this test is about the calls.
int take_band(kit_band_context* context) {
    ++g_pages.bands;
    return context->band->last_band ? kit_band_page_done(context) : KIT_BAND_CONTINUE;
}

// Opens a page device with a logger on each chain, and connects the interpreter's comments and
// finished pages to the kit. Rip runs one corpus file through it as a whole job, after which the
// two logs and the page results are ready to compare.
class KitPlaybackChain : public ::testing::Test {
  protected:
    void SetUp() override {
        g_recorded.clear();
        g_played.clear();
        g_pages = {};
        // At 36 dpi a page of 612 by 792 points is 306 by 396 pixels.
        page_device.page.xres = page_device.page.yres = 36;
        // Cuts the recording log at each page put out, so what is recorded afterwards counts
        // towards the next page. The playback log is not cut here; the test splits it at the
        // end-of-page messages.
        page_device.on_output = [] {
            g_pages.recorded.push_back(g_recorded);
            g_recorded.clear();
            return 0;
        };
        page_device.take_band = take_band;
        kit_bandspec spec{};
        spec.size_mode = 1;
        spec.size1 = 160000;  // a US Letter page in three or four bands
        const device_procs* filters[] = {&kPlaybackLogger, nullptr};
        device = page_device.Open(spec, nullptr, filters);
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(kit_install(&page_device.chain, &kRecordingLogger, nullptr, nullptr), 0);
        host.onComment = [](std::string_view text) {
            // The message takes a pointer to writable data, which a string_view does not give, so
            // the text is copied first.
            std::string copy(text);
            kit_send_message(KIT_MSG_COMMENT, copy.data(), int(copy.size()));
        };
        host.onPage = [this](const kitapi::PageDone& page) {
            // The code is kept for the test to check, and an error also goes back to the host by
            // name.
            results.push_back(pdffront_render_page(page));
            const char* error = results.back() != 0 ? kit_error_name(results.back()) : nullptr;
            return std::string(error != nullptr ? error : "");
        };
        ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
    }
    void TearDown() override { page_device.Close(); }

    // Feeds a corpus file as the program does: EPS wrapped, PostScript after the
    // prolog, PDF page by page.
    void Rip(const std::string& name) {
        const std::string path = tess_test::CorpusFile(name);
        const std::string bytes = tess_test::ReadFileBytes(path);
        std::string text;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".pdf") {
            // Poppler relies on this global while reading a document, so it must exist before the
            // first PDFDoc. It is made once and serves later tests in the same process.
            if (!globalParams) globalParams = std::make_unique<GlobalParams>();
            PDFDoc pdf(std::make_unique<GooString>(path.c_str()));
            ASSERT_TRUE(pdf.isOk());
            text = gsbridge_test::PdfFileText(path);
            for (int i = 0; i < pdf.getNumPages(); ++i) {
                // Poppler counts pages from 1, while PdfPageText is given the index counted from
                // 0.
                const double w = pdf.getPageMediaWidth(i + 1), h = pdf.getPageMediaHeight(i + 1);
                text += gsbridge_test::PdfPageText(i, {w, h, 0, 0, 1, 1});
            }
            text += "pop\n";
        } else if (name.size() > 4 && name.substr(name.size() - 4) == ".eps") {
            double llx = 0, lly = 0, urx = 0, ury = 0;
            const size_t at = bytes.find("%%BoundingBox:");
            ASSERT_NE(at, std::string::npos);
            // In a scanf format "%%" matches one percent sign, so four match the two that open the
            // comment. A box of 10 20 210 320 gives a width of 200, a height of 300 and the origin
            // 10, 20.
            std::sscanf(bytes.c_str() + at, "%%%%BoundingBox: %lf %lf %lf %lf", &llx, &lly, &urx, &ury);
            text = gsbridge_test::EpsText(bytes, urx - llx, ury - lly, llx, lly, false);
        } else {
            text = gsbridge_test::PostScriptProlog(612, 792, 1, 1, 0, 0) + bytes;
        }
        ASSERT_EQ(host.Feed(text), GsResult::Ok) << host.err;
        ASSERT_EQ(host.bridge.EndJob(), GsResult::Ok) << host.err;
        // Comes after the interpreter has finished its job, so that the kit's end-of-job message
        // is the last entry in both logs.
        kit_end_job();
    }

    tess_test::PageDeviceHost page_device;
    kit_device* device = nullptr;
    GsTestHost host;
    std::vector<int> results;
};

// The playback log of one page: for each band, the page call, the band clip and
// then the calls of the page.
std::vector<std::vector<std::string>> Bands(const std::vector<std::string>& played, size_t from, size_t to) {
    // A group starts at each "page" entry and keeps it as its first element; entries before the
    // first one are dropped. So x, page, a, page, b gives (page, a) and (page, b).
    std::vector<std::vector<std::string>> bands;
    for (size_t i = from; i < to; ++i) {
        if (played[i] == "page") bands.emplace_back();
        if (!bands.empty()) bands.back().push_back(played[i]);
    }
    return bands;
}

class KitPlaybackCorpus : public KitPlaybackChain, public ::testing::WithParamInterface<const char*> {};

TEST_P(KitPlaybackCorpus, PlaybackDevicesSeeEveryRecordedCallInOrderInEachBand) {
    Rip(GetParam());
    ASSERT_FALSE(g_pages.recorded.empty());
    for (int rc : results) EXPECT_EQ(rc, 0);
    // Each page's playback: its bands, then the end of the page.
    size_t at = 0;
    for (size_t p = 0; p < g_pages.recorded.size(); ++p) {
        // What the recording chain got since the last page was out: the page's
        // comments and messages, then the kit's erase (the page call and the page
        // in the erase colour), the page, and last the kit's release ahead of the
        // rendering. The previous page's end and the device's raster request are
        // the kit's own and are not recorded.
        std::vector<std::string> expected;
        for (const std::string& call : g_pages.recorded[p]) {
            // The page call is left out because in a band's playback it belongs to the three
            // opening entries that are skipped below. The erase's colour, path and fill stay in,
            // since they are played back in the bands. The raster request carries data, so it is
            // matched by its prefix.
            if (call == "page" || call == "user 0x2 0 " || call.rfind("user 0x10504 ", 0) == 0) continue;
            expected.push_back(call);
        }
        const auto erase = std::find(g_pages.recorded[p].begin(), g_pages.recorded[p].end(), "page");
        // The three entries after the page call are read next, so they have to exist.
        ASSERT_LT(erase + 3, g_pages.recorded[p].end());
        EXPECT_EQ(erase[1].substr(0, 8), "color 0 ");
        // The last field of the logged colour is 1 when the erase flag is 1 and there are no
        // tints.
        EXPECT_EQ(erase[1].substr(erase[1].size() - 2), "/1") << "the erase colour";
        EXPECT_EQ(erase[2].substr(0, 7), "path 5 ");
        EXPECT_EQ(erase[3].substr(0, 5), "fill ");
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(expected.back(), "user 0x1 0 ") << "the kit's release goes last, ahead of the rendering";
        // This page's playback runs from at up to its end-of-page message; the next page's search
        // starts just after that message.
        size_t end = at;
        while (end < g_played.size() && g_played[end] != "user 0x2 0 ") ++end;
        ASSERT_LT(end, g_played.size()) << "page " << p << " has no end-of-page on the playback chain";
        auto bands = Bands(g_played, at, end);
        // The page's erase reaches the playback chain's devices too, ahead of its
        // bands, and so does the device's raster request, which says what they paint into.
        ASSERT_FALSE(bands.empty());
        ASSERT_FALSE(bands.front().empty());
        EXPECT_EQ(bands.front()[0], "page") << "page " << p;
        for (size_t i = 1; i < bands.front().size(); ++i)
            EXPECT_EQ(bands.front()[i].rfind("user 0x10504 ", 0), 0u) << "page " << p << ": " << bands.front()[i];
        // The first group is the erase, not a band, so it goes before the bands are counted. At
        // least two must remain, or the test would not show the recording being played back more
        // than once.
        bands.erase(bands.begin());
        ASSERT_GE(bands.size(), 2u) << "page " << p;
        for (size_t b = 0; b < bands.size(); ++b) {
            const std::vector<std::string>& band = bands[b];
            ASSERT_GE(band.size(), 3u);
            EXPECT_EQ(band[1].substr(0, 7), "path 5 ") << "the band's box";
            EXPECT_EQ(band[2], "clip 4");
            // Skips the page call, the band's box and its clip: of 103 entries, 100 are compared
            // with the recording.
            const std::vector<std::string> calls(band.begin() + 3, band.end());
            // The sizes must match before the loop, which uses one index for both lists.
            ASSERT_EQ(calls.size(), expected.size()) << "page " << p << " band " << b;
            for (size_t i = 0; i < calls.size(); ++i)
                ASSERT_EQ(calls[i], expected[i]) << "page " << p << " band " << b << " call " << i;
        }
        at = end + 1;
    }
    // The end of the job follows the last page on both chains.
    ASSERT_FALSE(g_played.empty());
    // The kit's end-of-job message follows the last page's end on the playback chain. On the
    // recording chain it is found in what was logged after the last page was cut off.
    EXPECT_EQ(g_played.back(), "user 0x7 0 ");
    ASSERT_FALSE(g_recorded.empty());
    EXPECT_EQ(g_recorded.back(), "user 0x7 0 ");
}

INSTANTIATE_TEST_SUITE_P(Corpus, KitPlaybackCorpus,
                         ::testing::Values("tiger.eps", "golfer.eps", "colorcir.ps", "escher.ps", "spots.ps",
                                           "text_graphic_image.pdf", "annots.pdf"),
                         [](const auto& info) {
                             std::string name = info.param;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "tiger.eps" becomes "tiger_eps". The cast is needed
                             // because isalnum is undefined for negative values other than EOF.
                             for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
