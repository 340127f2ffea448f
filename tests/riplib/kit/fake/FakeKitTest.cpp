// The scripted kit itself: synthetic calls reach the chain as an interpreter's
// would, and the band loop cuts a synthetic raster into bands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "riplib/kit/fake/FakeKit.h"

using fake_kit::FakeKit;
using fake_kit::Raster;
using fake_kit::Recorder;

namespace {

TEST(FakeKit, SyntheticCallsReachTheChainWithTheirRecords) {
    FakeKit kit;
    std::vector<std::string> log;
    Recorder output("out", &log, false);
    ASSERT_EQ(output.Install(&kit.chain), 0);

    // Captureless lambdas convert to plain function pointers and cannot reach the test's locals,
    // so what the probe sees goes into statics.
    static kit_box seen_box;
    static uint16_t seen_black;
    static std::vector<int> rows;
    device_procs probe{};
    probe.path = [](kit_device* d, kit_path* path, int arg) {
        // Copied before forwarding, so it shows the path as it arrives at the probe; the forward
        // then carries the call on to the recorder.
        seen_box = path->bbox;
        return kit_forward(&device_procs::path, d, path, arg);
    };
    probe.color = [](kit_device* d, int reason) {
        seen_black = kit_current_gstate()->colour.cmyk[3];
        return kit_forward(&device_procs::color, d, reason);
    };
    probe.image = [](kit_device* d, kit_image* image, kit_image_row* row) {
        rows.push_back(row->y);
        return kit_forward(&device_procs::image, d, image, row);
    };
    ASSERT_EQ(kit_install(&kit.chain, &probe, nullptr, nullptr), 0);
    // Drops anything logged while installing, so the exact comparison at the end covers the
    // scripted calls only.
    log.clear();

    kit.SetCMYK(0, 0, 0, 1);
    EXPECT_EQ(kit.Colour(), 0);
    EXPECT_EQ(seen_black, 0);  // full black ink, held complemented
    // The corners come in reverse order, (30, 40) then (10, 20), yet the box must have the smaller
    // x in x0 and the larger y in y1.
    EXPECT_EQ(kit.Rect(30, 40, 10, 20), 0);
    EXPECT_EQ(seen_box.x0, 10);
    EXPECT_EQ(seen_box.y1, 40);
    EXPECT_EQ(kit.Fill(), 0);
    kit_image image{};
    image.kind = 1;
    image.width = 2;
    image.height = 3;
    image.ncomponents = 1;
    image.bits = 8;
    EXPECT_EQ(kit.Image(image, {{1, 2}, {3, 4}, {5, 6}}), 0);
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(kit.PageEnd(), 0);
    // The three rows give three image calls between one preimage and one postimage, and the page
    // end arrives as a user call.
    EXPECT_EQ(log, (std::vector<std::string>{"out:color", "out:path", "out:fill", "out:preimage", "out:image",
                                             "out:image", "out:image", "out:postimage", "out:user:0x2"}));
}

TEST(FakeKit, SeparationColourCarriesItsColorantName) {
    FakeKit kit;
    kit.SetSeparation("PANTONE 485 C", 0.5);
    const kit_colour& c = kit_current_gstate()->colour;
    EXPECT_TRUE(c.space & KIT_CS_SEPARATION);
    EXPECT_EQ(c.name, kit_name("PANTONE 485 C"));
    EXPECT_EQ(c.ntints, 1);
    // Half of the 16-bit range falls at 32767 or 32768 depending on scale and rounding; the
    // tolerance accepts both.
    EXPECT_NEAR(c.tints[0], 32768, 1);
}

TEST(FakeKit, BandLoopCutsTheRasterFromTheTop) {
    FakeKit kit;
    Raster raster;
    raster.columns = 16;
    raster.lines = 10;
    raster.bytes_per_line = 2;
    raster.band_lines = 4;
    raster.planes.assign(2, std::vector<uint8_t>(20));
    // Each line of plane 1 starts with its own number, so a band's first byte tells which page
    // line its data pointer is at.
    for (int line = 0; line < 10; ++line) raster.planes[1][size_t(line) * 2] = uint8_t(line);

    struct Seen {
        int first, last, nplanes, order, first_byte;
        bool last_band;
    };
    std::vector<Seen> seen;
    int again = 0;
    int rc = kit.RunBandLoop(raster, [&](kit_band* band) {
        if (band->first_line == 4 && again++ == 0) return int(KIT_REPLY_AGAIN);
        seen.push_back({band->first_line, band->last_line, band->nplanes, band->planes[1].order,
                        band->planes[1].data[0], band->last_band != 0});
        return 0;
    });
    EXPECT_EQ(rc, 0);
    // Ten lines in bands of four give 0-3, 4-7 and 8-9.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, 0);
    EXPECT_EQ(seen[0].last, 3);
    EXPECT_EQ(seen[1].first, 4);
    EXPECT_EQ(seen[1].first_byte, 4);  // the band's first line is line 4 of the page
    EXPECT_EQ(seen[2].first, 8);
    EXPECT_EQ(seen[2].last, 9);  // the last band is shorter
    EXPECT_TRUE(seen[2].last_band);
    EXPECT_FALSE(seen[1].last_band);
    EXPECT_EQ(seen[0].nplanes, 2);
    EXPECT_EQ(seen[0].order, 2);

    int calls = 0;
    // An error, unlike the retry reply, ends the loop at once and is returned, so the third band
    // is not offered.
    EXPECT_EQ(kit.RunBandLoop(raster, [&](kit_band*) { return ++calls == 2 ? int(KIT_E_ioerror) : 0; }), KIT_E_ioerror);
    EXPECT_EQ(calls, 2);
}

TEST(FakeKit, ScriptedInterpreterRecordsTheLibrarysCalls) {
    FakeKit kit;
    // The hook only picks the result; both inputs are recorded, the failing one too.
    kit.script.input = [](const std::string& data) { return data == "bad" ? -1 : 0; };
    EXPECT_EQ(kit_mem_init(), 0);
    EXPECT_EQ(kit_start(), 0);
    EXPECT_TRUE(kit_running());
    EXPECT_EQ(kit_input("ok", 2), 0);
    EXPECT_EQ(kit_input("bad", 3), -1);
    kit_interrupt(KIT_E_interrupt);
    kit_end_job();
    kit_shutdown(0, 1);
    EXPECT_FALSE(kit_running());
    // The kit_running queries leave no entry. Arguments follow the colon, the interrupt reason as
    // its number.
    EXPECT_EQ(kit.calls, (std::vector<std::string>{"mem_init", "start", "input:ok", "input:bad", "interrupt:58",
                                                   "end_job", "shutdown:0,1"}));
}

}  // namespace
