// The dual-resolution device's recording filters on the real kit: a PostScript
// page through Ghostscript, pdffront and the recording chain, with the split
// and plate filters over the display list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "riplib/devices/dualres.h"
#include "riplib/devices/platedv.h"
#include "riplib/devices/splitdv.h"
#include "riplib/kit/api/kit.h"
#include "riplib/kit/api/kit_band_canvas.h"
#include "riplib/kit/page/kit_band_device.h"
#include "riplib/kit/pdffront/PdfPageDriver.h"
#include "tests/riplib/kit/gsbridge/GsTestHost.h"
#include "tests/riplib/kit/gsbridge/ProgramPostScript.h"
#include "tests/support/PageDeviceHost.h"

namespace {

using gsbridge::GsResult;

// What the filters send on to the display list: "CT", "LW", "fill C" with C the
// 8-bit cyan ink of the colour, "text", "image".
std::vector<std::string> g_recorded;

std::string cyan() { return std::to_string(255 - (kit_current_gstate()->colour.cmyk[0] + 128) / 257); }

device_procs LoggerProcs() {
    device_procs p{};
    p.fill = [](kit_device* d, int rule) {
        if (kit_current_gstate()->colour.erase == 0) g_recorded.push_back("fill " + cyan());
        return kit_forward(&device_procs::fill, d, rule);
    };
    p.text = [](kit_device* d, kit_text* t, int argument) {
        g_recorded.push_back("text");
        return kit_forward(&device_procs::text, d, t, argument);
    };
    p.preimage = [](kit_device* d, kit_image* i) {
        g_recorded.push_back("image");
        return kit_forward(&device_procs::preimage, d, i);
    };
    p.user = [](kit_device* d, uint32_t number, void* data, int length) {
        if (number == KIT_MSG_SPLIT_CT) g_recorded.push_back("CT");
        if (number == KIT_MSG_SPLIT_LW) g_recorded.push_back("LW");
        return kit_forward_message(number, data, length, d);
    };
    return p;
}
const device_procs kLogger = LoggerProcs();

dualres_state g_record;
std::vector<std::string> g_page;  // the recorded calls of the last page

class DualresRecordingRealKit : public ::testing::Test {
  protected:
    void SetUp() override {
        g_recorded.clear();
        g_page.clear();
        g_record = dualres_state{};
        g_record.act = 128;
        g_record.acw2 = 2;
        // The page is recorded and not rendered.
        page_device.on_output = [] {
            g_page = g_recorded;
            g_recorded.clear();
            return 0;
        };
        page_device.format = 0;
        kit_bandspec spec{};
        spec.size_mode = 1;
        spec.size1 = 160000;
        const device_procs* filters[] = {nullptr};
        ASSERT_NE(page_device.Open(spec, &g_record, filters), nullptr);
        kit_chain& chain = page_device.chain;
        ASSERT_EQ(kit_install(&chain, &kLogger, nullptr, nullptr), 0);
        ASSERT_EQ(platedv_install(&chain), 0);
        ASSERT_EQ(splitdv_install(&chain, 3, 80), 0);
        host.onComment = [](std::string_view text) {
            std::string copy(text);
            kit_send_message(KIT_MSG_COMMENT, copy.data(), int(copy.size()));
        };
        host.onPage = [](const kitapi::PageDone& page) {
            const int rc = pdffront_render_page(page);
            const char* error = rc != 0 ? kit_error_name(rc) : nullptr;
            return std::string(error != nullptr ? error : "");
        };
        ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
    }
    void TearDown() override {
        page_device.Close();
        for (kit_path* p : {g_record.last_path}) kit_destroy(p != nullptr ? &p->header : nullptr);
        kit_destroy(g_record.last_shape != nullptr ? &g_record.last_shape->header : nullptr);
    }
    void Rip(const std::string& body) {
        ASSERT_EQ(host.Feed(gsbridge_test::PostScriptProlog(612, 792, 1, 1, 0, 0) + body), GsResult::Ok) << host.err;
        ASSERT_EQ(host.bridge.EndJob(), GsResult::Ok) << host.err;
        kit_end_job();
    }

    tess_test::PageDeviceHost page_device;
    gsbridge_test::GsTestHost host;
};

// The page's calls from its first painting object on (the erase's come
// first), a mark only where the mode changes and a run of text (glyph by
// glyph) as one.
std::vector<std::string> Painted() {
    std::vector<std::string> out;
    std::string mode;
    for (const std::string& c : g_page) {
        if (c == "CT" || c == "LW") {
            if (c != mode) out.push_back(c);
            mode = c;
        } else if (!(c == "text" && !out.empty() && out.back() == "text")) {
            out.push_back(c);
        }
    }
    return out;
}

TEST_F(DualresRecordingRealKit, AVignetteIsContoneAnImageContoneTextLinework) {
    Rip("%%PlateColor: Warm Red\n"
        "0.10 0 0 0 setcmykcolor 0 0 100 100 rectfill\n"
        "0.14 0 0 0 setcmykcolor 0 0 100 100 rectfill\n"
        "0.18 0 0 0 setcmykcolor 0 0 100 100 rectfill\n"
        "0.58 0 0 0 setcmykcolor 0 0 100 100 rectfill\n"
        "/Helvetica findfont 20 scalefont setfont 0 0 0 1 setcmykcolor 200 200 moveto (Hi) show\n"
        "gsave 300 300 translate 100 100 scale 2 2 8 [2 0 0 -2 0 2] <00ff80ff> image grestore\n"
        "showpage\n");
    const std::vector<std::string> expected = {"LW",       "CT",   "fill 26", "fill 36", "fill 46", "LW",
                                               "fill 148", "text", "CT",      "image",   "LW"};
    EXPECT_EQ(Painted(), expected);
    EXPECT_STREQ(g_record.plate_color, "Warm Red");
    // The palette holds the linework colours after the reserved entries (black
    // is one of them); the vignette's colours are not in it.
    ASSERT_EQ(g_record.palette_count, 6);
    EXPECT_EQ(g_record.lw_palette[5].colour[0], 255 - 148);
    // The contone box holds the vignette and the image (y down from the top),
    // the image's box grown by the second anti-alias width.
    EXPECT_EQ(g_record.ct_box.x0, 0);
    EXPECT_EQ(g_record.ct_box.x1, 402);
    EXPECT_EQ(g_record.ct_box.y0, 792 - 402);
    EXPECT_EQ(g_record.ct_box.y1, 792);
    EXPECT_GE(g_record.page_contone, 2);
}

}  // namespace
