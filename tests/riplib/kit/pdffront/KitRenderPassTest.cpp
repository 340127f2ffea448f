// Render passes on the real kit: a band device asks for the recorded page to be
// played back again at another resolution, and a playback filter scales what it
// plays (as the dual-resolution split does for its contone pass). The second
// pass gives the plates that a rip at that resolution gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// ---- The scaling filter: paths (but not the band's box), strokes and outlines -------
double g_scale = 1;
kit_path* g_current = nullptr;  // the path as recorded
kit_path* g_scaled = nullptr;   // its scaled copy, alive until the next one

kit_path* scaled(const kit_path* path) {
    kit_path* copy = kit_path_new(path->nsegments);
    if (copy == nullptr) return nullptr;
    for (int i = 0; i < path->nsegments; ++i) {
        copy->segments[i] = path->segments[i];
        for (kit_point& p : copy->segments[i].p) p = {p.x * g_scale, p.y * g_scale};
    }
    copy->bbox = {path->bbox.x0 * g_scale, path->bbox.y0 * g_scale, path->bbox.x1 * g_scale, path->bbox.y1 * g_scale};
    copy->charpath = path->charpath;
    return copy;
}

void keep_scaled(kit_path* copy) {
    if (g_scaled != nullptr) kit_destroy(&g_scaled->header);
    g_scaled = copy;
}

// The painter below gets the scaled path just before what uses it.
int put_scaled(kit_device* d) {
    if (g_scale == 1 || g_current == nullptr) return kit_forward(&device_procs::path, d, g_current, 0);
    kit_path* copy = scaled(g_current);
    if (copy == nullptr) return KIT_E_VMerror;
    keep_scaled(copy);
    return kit_forward(&device_procs::path, d, copy, 0);
}

// What the page-device query answered the filter in the last playback.
void* g_queried = nullptr;
int g_record = 0;         // the band device's own record
int g_pass_messages = 0;  // the band procedure's message, as the playback filter got it

device_procs make_scaler() {
    device_procs p{};
    p.page = [](kit_device* d) {
        void* reply[5] = {};
        if (const int rc = kit_forward_message(KIT_MSG_PAGE_DEVICE, reply, int(sizeof reply), d); rc != 0) return rc;
        g_queried = reply[0];
        return kit_forward(&device_procs::page, d);
    };
    p.user = [](kit_device* d, uint32_t number, void* data, int length) {
        if (number == KIT_MSG_PRESCALE_ON) ++g_pass_messages;
        return kit_forward_message(number, data, length, d);
    };
    p.path = [](kit_device*, kit_path* path, int) {
        g_current = path;
        return 0;
    };
    p.fill = [](kit_device* d, int rule) {
        const int rc = put_scaled(d);
        return rc != 0 ? rc : kit_forward(&device_procs::fill, d, rule);
    };
    p.stroke = [](kit_device* d, kit_stroke_params* stroke) {
        if (const int rc = put_scaled(d); rc != 0) return rc;
        // The line width goes through the CTM: scaled with it for the call.
        kit_gstate* gs = kit_current_gstate();
        const kit_matrix ctm = gs->ctm;
        gs->ctm = {ctm.a * g_scale, ctm.b * g_scale,  ctm.c * g_scale,
                   ctm.d * g_scale, ctm.tx * g_scale, ctm.ty * g_scale};
        const int rc = kit_forward(&device_procs::stroke, d, stroke);
        gs->ctm = ctm;
        return rc;
    };
    p.clip = [](kit_device* d, int kind) {
        // The band's box is in the pass's pixels already.
        const int rc = kind == KIT_CLIP_BAND || kind == KIT_CLIP_POP ? kit_forward(&device_procs::path, d, g_current, 0)
                                                                     : put_scaled(d);
        return rc != 0 ? rc : kit_forward(&device_procs::clip, d, kind);
    };
    p.text = [](kit_device* d, kit_text* text, int argument) {
        auto* paint = reinterpret_cast<kit_text_paint*>(text);
        if (argument != KIT_TEXT_WITH_OUTLINE || paint->outline == nullptr || g_scale == 1)
            return kit_forward(&device_procs::text, d, text, argument);
        kit_text_paint copy = *paint;
        copy.outline = scaled(paint->outline);
        if (copy.outline == nullptr) return int(KIT_E_VMerror);
        keep_scaled(copy.outline);
        return kit_forward(&device_procs::text, d, &copy.text, argument);
    };
    return p;
}
const device_procs kScaler = make_scaler();

// ---- The band device: 8-bit separated bands, each pass's plates kept -----------------
double g_first_dpi = 0, g_second_dpi = 0;
struct Plates {
    int columns = 0, lines = 0;
    std::vector<std::vector<uint8_t>> planes;
};
std::vector<Plates> g_passes;

int pixels(double points, double dpi) { return int(std::ceil(points * dpi / 72.0 - 1e-6)); }

int take_band(kit_band_context* context) {
    const kit_band& band = *context->band;
    if (band.first_line == band.page_first) g_passes.emplace_back();
    Plates& plates = g_passes.back();
    plates.columns = band.columns;
    plates.lines = band.last_line + 1;
    plates.planes.resize(size_t(band.nplanes));
    for (int p = 0; p < band.nplanes; ++p) {
        const kit_plane& plane = band.planes[p];
        for (int line = 0; line <= band.last_line - band.first_line; ++line) {
            const uint8_t* row = plane.data + size_t(line) * size_t(plane.stride);
            plates.planes[size_t(p)].insert(plates.planes[size_t(p)].end(), row, row + band.columns);
        }
    }
    if (!band.last_band) return KIT_BAND_CONTINUE;
    if (g_passes.size() == 1 && g_second_dpi > 0) {
        // The second pass: the same page at the other resolution.
        kit_page_device& page = *context->page;
        page.xres = page.yres = g_second_dpi;
        page.clip[0] = 0;
        page.clip[1] = pixels(page.media.width_pt, g_second_dpi);
        page.clip[2] = 0;
        page.clip[3] = pixels(page.media.height_pt, g_second_dpi);
        g_scale = g_second_dpi / g_first_dpi;
        kit_send_message(KIT_MSG_PRESCALE_ON, nullptr, 0);
        return KIT_BAND_NEW_PASS;
    }
    return kit_band_page_done(context);
}

class KitRenderPass : public ::testing::Test {
  protected:
    void SetUp() override {
        page_device.page.flags = KIT_PD_ROLL | KIT_PD_ALL_SEPARATIONS;
        page_device.take_band = take_band;
        kit_bandspec spec{};
        spec.size_mode = 1;
        spec.size1 = 400000;  // several bands a page
        const device_procs* filters[] = {&kScaler, nullptr};
        ASSERT_NE(page_device.Open(spec, &g_record, filters), nullptr);
        host.onPage = [this](const kitapi::PageDone& page) {
            results.push_back(pdffront_render_page(page));
            return std::string();
        };
        ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
    }
    void TearDown() override {
        page_device.Close();
        keep_scaled(nullptr);
        g_current = nullptr;
    }

    // golfer.eps as a job of its own, the page device at `first` dpi and, when
    // `second` is set, a second pass at `second` dpi.
    void Rip(double first, double second) {
        g_first_dpi = first;
        g_second_dpi = second;
        page_device.page.xres = page_device.page.yres = first;
        g_scale = 1;
        g_passes.clear();
        results.clear();
        const std::string bytes = tess_test::ReadFileBytes(tess_test::CorpusFile("golfer.eps"));
        double llx = 0, lly = 0, urx = 0, ury = 0;
        const size_t at = bytes.find("%%BoundingBox:");
        ASSERT_NE(at, std::string::npos);
        std::sscanf(bytes.c_str() + at, "%%%%BoundingBox: %lf %lf %lf %lf", &llx, &lly, &urx, &ury);
        ASSERT_EQ(host.Feed(gsbridge_test::EpsText(bytes, urx - llx, ury - lly, llx, lly, false)), GsResult::Ok)
            << host.err;
        ASSERT_EQ(host.bridge.EndJob(), GsResult::Ok) << host.err;
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0], 0);
    }

    tess_test::PageDeviceHost page_device;
    GsTestHost host;
    std::vector<int> results;
};

TEST_F(KitRenderPass, ASecondPassAtAnotherResolutionGivesThePlatesOfARipAtIt) {
    Rip(72, 0);
    ASSERT_EQ(g_passes.size(), 1u);
    const Plates direct = g_passes[0];
    g_pass_messages = 0;
    Rip(144, 72);
    ASSERT_EQ(g_passes.size(), 2u) << "the page is played back twice";
    EXPECT_EQ(g_queried, &g_record) << "a playback filter's page-device query";
    EXPECT_EQ(g_pass_messages, 1) << "what the band procedure sends goes to the playback filters at once, unrecorded";
    EXPECT_EQ(g_passes[0].columns, 2 * direct.columns - (g_passes[0].columns & 1)) << "the first pass at 144 dpi";
    const Plates& second = g_passes[1];
    ASSERT_EQ(second.columns, direct.columns);
    ASSERT_EQ(second.lines, direct.lines);
    ASSERT_EQ(second.planes.size(), direct.planes.size());
    size_t inked = 0;
    for (size_t p = 0; p < direct.planes.size(); ++p) {
        const std::vector<uint8_t>& a = direct.planes[p];
        const std::vector<uint8_t>& b = second.planes[p];
        ASSERT_EQ(a.size(), b.size());
        // Coordinates scaled by a half differ from those recorded at 72 dpi only
        // by rounding: a few edge pixels may move, nothing more.
        size_t apart = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            inked += a[i] != 0;
            apart += std::abs(int(a[i]) - int(b[i])) > 64;
        }
        EXPECT_LE(apart, a.size() / 500) << "plate " << p << ": " << apart << " of " << a.size() << " pixels";
    }
    EXPECT_GT(inked, direct.planes.back().size() / 20) << "golfer inks its black plate";
}

}  // namespace
