// The device string, character for character, and the added operators.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "riplib/api/kelv_operators.h"
#include "riplib/api/qbxdevice_string.h"
#include "tests/riplib/api/KelvTestHost.h"

using kelv_test::Library;

namespace {

// The record the program fills for its ordinary job: band device, 1 bit,
// separations, CMYK, zip-compressed TIFF.
kelv_config main_road_record() {
    // Starts zeroed, so a field not set below is 0 or null. Several values are set although they
    // leave no trace in the band string: the vignette and alias numbers, useBB and KELV_FMT_PAGE.
    // The first case in the table proves that they stay out.
    kelv_config c{};
    c.device = KELV_DEVICE_BAND;
    c.bits = 1;
    c.color = KELV_COLOR_CMYK;
    c.format = 1;
    c.compression = KELV_COMP_ZIP;
    c.separations = 1;
    // For the band device these become dpi and ydpi, printed with two decimals. A ctdpi of 0 drops
    // ydpi, as the page device cases show.
    c.lwdpi = c.ctdpi = 600.0f;
    c.fmtoptions = KELV_FMT_MSB | KELV_FMT_PAGE;
    c.width = c.height = 999.0f;
    c.vignettePolygons = 3;
    c.vignetteColorDiff = 80;
    c.alias_width = 3;
    c.alias_width2 = 2;
    c.ctgranularity = 4;
    c.lwgranularity = 1;
    c.ncolors = 255;
    c.useBB = 1;
    // A total of -1 writes no totalsize item, while the 64000000 in the band options case does.
    c.totalsize = -1;
    c.tmpdir = "/tmp/job";
    c.tempfn = "/tmp/job/Vog1234.tmp";
    c.ofn = "/out/poster_%c.tif";
    return c;
}

// The ps2ps fields as the fill leaves them by default.
kelv_config ps2ps_record() {
    // Here compression, format and width are bait: the expected xlat string holds none of them,
    // and its lzw comes from ps2ps_imagecompression.
    kelv_config c{};
    c.device = KELV_DEVICE_PS2PS;
    c.ps2ps_pslevel = 2;
    c.ps2ps_encoding = 8;
    c.ps2ps_imagecompression = KELV_COMP_LZW;
    c.lwdpi = 300.0f;
    c.compression = KELV_COMP_ZIP;  // no compression option for ps2ps
    c.format = 9;
    c.width = 8.5f;
    c.tempfn = "/tmp/swap";
    c.ofn = "/out/x.ps";
    return c;
}

// One row of the table: edit changes a fresh main road record before the call, and after, when not
// null, inspects the same record afterwards. That second look is needed because building the
// string may rewrite fields of the record.
struct StringCase {
    const char* name;
    std::function<void(kelv_config&)> edit;
    std::string expected;
    std::function<void(const kelv_config&)> after;
};

TEST(QbxdeviceString, EdgeCasesCharacterForCharacter) {
    Library lib;
    // An edit either adjusts the main road record or replaces it with an empty one or the ps2ps
    // one. After a replacement, only the fields named in that edit can account for the items
    // expected.
    const std::vector<StringCase> cases = {
        {"main road", [](kelv_config&) {},
         "qbxband;separations=1;ncolors=255;bits=1;dpi=600.00;ydpi=600.00;temp=/tmp/job/Vog1234.tmp;"
         "compression=zip;format=tif;fmtoptions=msb,;width=999.000000;height=999.000000;"
         "filename=/out/poster_%c.tif;color=CMYK",
         nullptr},
        {"frame below 50 dpi becomes band",
         [](kelv_config& c) {
             // At 40 dpi the frame device is written as qbxband and the record itself is changed
             // to match. The page device cases use 72 dpi and keep qbxpage. Clearing separations
             // removes that item altogether instead of writing a 0.
             c.device = KELV_DEVICE_FRAME;
             c.lwdpi = c.ctdpi = 40.0f;
             c.separations = 0;
         },
         "qbxband;ncolors=255;bits=1;dpi=40.00;ydpi=40.00;temp=/tmp/job/Vog1234.tmp;compression=zip;format=tif;"
         "fmtoptions=msb,;width=999.000000;height=999.000000;filename=/out/poster_%c.tif;color=CMYK",
         [](const kelv_config& c) { EXPECT_EQ(c.device, KELV_DEVICE_BAND); }},
        {"GIF band palette",
         [](kelv_config& c) {
             // The reset leaves ncolors at 0, so the 254 seen in both the string and the record is
             // put there by the call.
             c = kelv_config{};
             c.device = KELV_DEVICE_BAND;
             c.format = 14;
             c.compression = KELV_COMP_NONE;
             c.color = KELV_COLOR_RGB;
         },
         "qbxband;ncolors=254;format=gif;color=RGB", [](const kelv_config& c) { EXPECT_EQ(c.ncolors, 254); }},
        {"dualres",
         [](kelv_config& c) {
             // The call overrides two inputs for this device: format 1 ends as 7, written it8, and
             // gray ends as CMYK. Both changes are stored in the record, which the after step
             // checks.
             c = kelv_config{};
             c.device = KELV_DEVICE_DUALRES;
             c.format = 1;
             c.color = KELV_COLOR_GRAY;
             c.lwdpi = 1200.0f;
             c.ctdpi = 300.0f;
             c.vignetteDetection = 1;
             c.vignettePolygons = 3;
             c.vignetteColorDiff = 80;
             // Written in decimal, so 0x80 appears as act=128.
             c.aliasct = 0x80;
             c.alias_width = 3;
             c.separations = 1;
             c.status = 1;
             c.monochromeCT = 1;
             c.bandsize = 16000000;
             c.compression = KELV_COMP_JPEG;
             c.jpegquality = 90;
             // The words come out in the builder's own order, not the order of the flags here.
             // KELV_FMT_TIFFEXTRASAMPLES gets no word in this string, though the band options case
             // writes it, and nopage appears without being asked for by a flag.
             c.fmtoptions = KELV_FMT_WRITEHC | KELV_FMT_AUTOLW | KELV_FMT_VELTOUCR | KELV_FMT_TIFFEXTRASAMPLES;
             c.ctgranularity = 2;
             c.lwgranularity = 16;
             // The integer pwidth is written as a negative width, 2400 giving width=-2400, while
             // the float height keeps its sign and six decimals.
             c.pwidth = 2400;
             c.height = 11.0f;
         },
         "dualres;mct=1;lwdpi=1200.00;ctdpi=300.00;ict=0;vd=1;vp=3;vcd=80;act=128;acw=3;seps;verbose;"
         "bandsize=16000000;compression=jpeg:90;format=it8;fmtoptions=veltoucr,nopage,hc,autolw,;ctgran=2;lwgran=16;"
         "width=-2400;height=11.000000",
         [](const kelv_config& c) {
             EXPECT_EQ(c.color, KELV_COLOR_CMYK);
             EXPECT_EQ(c.format, 7);
         }},
        {"ps2ps", [](kelv_config& c) { c = ps2ps_record(); },
         "xlat;level2;prefspace=DeviceCMYK;binary;noicc;nocie;lzw;preservebbox;multiple;dpi=300.00;temp=/tmp/swap;"
         "filename=/out/x.ps",
         nullptr},
        {"ps2ps flags",
         [](kelv_config& c) {
             // Starts again from the ps2ps defaults, so differences from the previous case show
             // what these edits do. For example, level2 becomes level3, binary disappears with
             // encoding 0, and noicc and nocie vanish once the ICC and CIE flags are set.
             c = ps2ps_record();
             c.ps2ps_pslevel = 3;
             c.ps2ps_encoding = 0;
             c.ps2ps_flags =
                 KELV_PS2PS_OPI | KELV_PS2PS_ICC | KELV_PS2PS_CIE | KELV_PS2PS_NODEVICEN | KELV_PS2PS_FORCEBBOX;
             c.ps2ps_fontembedding = 1;
             c.ps2ps_imagecompression = KELV_COMP_JPEG;
             c.ps2ps_jpegquality = 75;
             c.useBB = 1;
             c.ps2ps_eps = 1;
             // A resolution of 0 and null names drop their items completely. No swap name is
             // invented either, since tmpdir is null in this record.
             c.lwdpi = 0.0f;
             c.tempfn = nullptr;
             c.ofn = nullptr;
         },
         "xlat;level3;prefspace=DeviceCMYK;opi;nodevicen;allfonts;dct;jpegquality=75;processdsc;pagebbox;eps", nullptr},
        {"distill",
         [](kelv_config& c) {
             // Format and compression are set only to show that the distill string ignores them;
             // the file name is the one item that follows the device.
             c = kelv_config{};
             c.device = KELV_DEVICE_DISTILL;
             c.format = 8;
             c.compression = KELV_COMP_LZW;
             c.ofn = "/out/x.pdf";
         },
         "distill;filename=/out/x.pdf", nullptr},
        {"band options",
         [](kelv_config& c) {
             // Shows the order of the optional band items. Both totalsize and bandsize are set,
             // but only totalsize is written. KELV_COLOR_CMY adds the word cmy and is still
             // reported as color=RGB.
             c = kelv_config{};
             c.device = KELV_DEVICE_BAND;
             c.format = 17;
             c.compression = 0;  // not 300: written as none
             c.antialias = 1;
             c.supersample = 3;
             c.subimages = 1;
             c.dither = 1;
             c.bluenoise = 25;
             c.largenoise = 5000;
             c.granularity = 8;
             c.autoBB = 1;
             c.corvella_extract_fn = "/out/words.txt";
             c.velto_extract_fn = "/out/cut.txt";
             c.color = KELV_COLOR_CMY;
             c.totalsize = 64000000;
             c.bandsize = 16000000;
             c.fmtoptions = KELV_FMT_VELTOCMYK | KELV_FMT_TIFFEXTRASAMPLES | KELV_FMT_NOSTRIPS | KELV_FMT_ALPHA;
             c.iccout = "/icc/out.icc";
             // The comma-separated list is passed through as one item; a semicolon is what would
             // end it.
             c.iccvecin = "/icc/a.icc,/icc/b.icc";
         },
         "qbxband;supersample=3;subimages;colorsfill;autobbox=1;extract=/out/words.txt;sextract=/out/cut.txt;cmy;"
         "bluenoise=25;largenoise=5000;granularity=8;totalsize=64000000;compression=none;format=j2k;"
         "fmtoptions=nostrips,alpha,veltocmyk,tiffextrasamples,;color=RGB;iccout=/icc/out.icc;"
         "iccvecin=/icc/a.icc,/icc/b.icc",
         nullptr},
        {"page device leaves preview out and knows no format above 18",
         [](kelv_config& c) {
             // Format 19 still writes the item, with nothing after the equals sign. The dither
             // value of 2 also leaves no mark in this page string.
             c = kelv_config{};
             c.device = KELV_DEVICE_FRAME;
             c.lwdpi = 72.0f;
             c.preview = 1;
             c.dither = 2;
             c.format = 19;
             c.compression = KELV_COMP_NONE;
             c.color = KELV_COLOR_GRAY;
         },
         "qbxpage;dpi=72.00;format=;color=GRAY", nullptr},
        {"formats without a name",
         [](kelv_config& c) {
             // Format 9 lies within the range but gives an empty name too. The color left at zero
             // by the reset is written as CMYK.
             c = kelv_config{};
             c.device = KELV_DEVICE_FRAME;
             c.lwdpi = 72.0f;
             c.format = 9;
             c.compression = KELV_COMP_NONE;
         },
         "qbxpage;dpi=72.00;format=;color=CMYK", nullptr},
    };
    // Each case gets its own record, so fields rewritten by one call cannot reach the next. The
    // after step must follow the call, and a failing return code ends the whole test, since
    // ASSERT_EQ leaves the function.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kelv_config record = main_road_record();
        c.edit(record);
        char buffer[QBXDEVICE_STRING_SIZE];
        ASSERT_EQ(qbxdevice_string(&record, buffer, sizeof buffer), 0);
        EXPECT_EQ(std::string(buffer), c.expected);
        if (c.after) c.after(record);
    }
}

TEST(QbxdeviceString, DefaultSwapNameIsFreshInTheTemporaryFolder) {
    Library lib;
    // With tempfn null and tmpdir set, the call makes up a swap name itself. Its last six
    // characters vary from run to run, hence the pattern instead of a fixed string. The zero
    // format is written as none.
    kelv_config record{};
    record.device = KELV_DEVICE_FRAME;
    record.lwdpi = 100.0f;
    record.compression = KELV_COMP_NONE;
    record.tmpdir = "/tmp";
    char buffer[QBXDEVICE_STRING_SIZE];
    ASSERT_EQ(qbxdevice_string(&record, buffer, sizeof buffer), 0);
    EXPECT_TRUE(std::regex_match(buffer, std::regex("qbxpage;dpi=100.00;temp=/tmp/kelv25[A-Za-z0-9]{6};format=none;"
                                                    "color=CMYK")))
        << buffer;
}

TEST(QbxdeviceString, TooLongFailsWithLimitcheckAndSemicolonsAreRefused) {
    Library lib;
    // The refusal messages below are read from host.out, which stays empty unless the callbacks
    // are registered first.
    lib.host.Register();
    // The name alone is five characters longer than the buffer, so the string cannot fit whatever
    // else the record adds.
    const std::string long_name = "/out/" + std::string(QBXDEVICE_STRING_SIZE, 'n');
    kelv_config record = main_road_record();
    record.ofn = long_name.c_str();
    char buffer[QBXDEVICE_STRING_SIZE];
    EXPECT_EQ(qbxdevice_string(&record, buffer, sizeof buffer), KIT_E_limitcheck);
    // Even after the failure the buffer must hold a terminated string, otherwise strlen would run
    // past its end.
    EXPECT_LT(std::strlen(buffer), sizeof buffer);

    // A pointer to member lets one loop put the bad value into a different field each time; what
    // is the wording expected in the message.
    struct Case {
        const char* kelv_config::*field;
        const char* what;
    };
    const Case cases[] = {
        {&kelv_config::ofn, "output file name"},
        {&kelv_config::tempfn, "temporary file name"},
        {&kelv_config::corvella_extract_fn, "text-extraction file name"},
        {&kelv_config::velto_extract_fn, "cut-path extraction file name"},
        {&kelv_config::iccvecin, "vector input profile list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kelv_config bad = main_road_record();
        bad.iccout = "/icc/out.icc";
        // Unrefused, the part after the semicolon would read as a separate bits=8 item, because
        // semicolons divide the items of the device string.
        bad.*c.field = "/out/a;bits=8";
        // The host appends its output, so the previous case's message has to go before an exact
        // comparison.
        lib.host.out.clear();
        EXPECT_EQ(qbxdevice_string(&bad, buffer, sizeof buffer), KIT_E_rangecheck);
        // A refused name leaves an empty string, so no partly built device string remains in the
        // buffer.
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(lib.host.out, std::string("[kelv::qbxdevice] The ") + c.what +
                                    " holds a ';', which cannot be passed to the output device: /out/a;bits=8\n");
    }
}

TEST(QbxOperators, DeviceOperatorPushesTheStringOfTheLiveRecord) {
    Library lib;
    // This is a reference into the library state, so the edits below are what the operators read,
    // without any further call to pass them on.
    kelv_config& live = kelv_state().config;
    live = main_road_record();
    live.device = KELV_DEVICE_FRAME;
    live.lwdpi = 40.0f;
    live.separations = 0;
    ASSERT_EQ(kelv_define_operators(), 0);
    ASSERT_EQ(lib.kit.RunOperator("qbxdevice"), 0);
    kit_value* top = kit_stack_top(kit_operands(), 0);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->type, KIT_VAL_STRING);
    // At 40 dpi the operator switches the live record from frame to band. The qbxseparations check
    // below depends on that change, so qbxdevice has to run first.
    EXPECT_TRUE(std::string(top->u.string->bytes).starts_with("qbxband;"));
    kit_stack_clear(kit_operands());
    // bits 1 on the band device: separated, though the record asked for a frame.
    ASSERT_EQ(lib.kit.RunOperator("qbxseparations"), 0);
    EXPECT_EQ(kit_stack_top(kit_operands(), 0)->u.boolean, 1);

    live.ofn = "/out/a;b";
    kit_stack_clear(kit_operands());
    // The error code comes through the operator unchanged, and no half-made string is pushed.
    EXPECT_EQ(lib.kit.RunOperator("qbxdevice"), KIT_E_rangecheck);
    EXPECT_EQ(kit_stack_count(kit_operands()), 0);
}

TEST(QbxOperators, ColourSpaceSeparationsAndHalftoneAnswers) {
    Library lib;
    kelv_define_operators();
    kelv_config& live = kelv_state().config;
    struct ColourCase {
        int color;
        const char* name;  // NULL: nothing pushed
    };
    // CMY shares DeviceRGB with RGB. The value 102 matches no known color: the operator still
    // returns 0 but pushes nothing, so a caller cannot count on finding a result.
    const ColourCase colours[] = {{KELV_COLOR_CMYK, "DeviceCMYK"},
                                  {KELV_COLOR_GRAY, "DeviceGray"},
                                  {KELV_COLOR_RGB, "DeviceRGB"},
                                  {KELV_COLOR_CMY, "DeviceRGB"},
                                  {102, nullptr}};
    for (const auto& c : colours) {
        kit_stack_clear(kit_operands());
        live.color = uint8_t(c.color);
        ASSERT_EQ(lib.kit.RunOperator("qbxcolorspace"), 0);
        if (c.name == nullptr) {
            EXPECT_EQ(kit_stack_count(kit_operands()), 0) << c.color;
        } else {
            ASSERT_EQ(kit_stack_count(kit_operands()), 1) << c.color;
            EXPECT_EQ(kit_stack_top(kit_operands(), 0)->u.name, kit_name(c.name)) << c.color;
        }
    }
    struct SepCase {
        int device, bits, subimages, separations;
        int expected;  // -1: nothing pushed
    };
    // Columns follow SepCase. In these rows device 1 answers with its separations field; device 2
    // says yes for 1 bit, subimages or separations; device 3 says no even with all three; device 4
    // says yes with none; device 5 pushes nothing.
    const SepCase seps[] = {
        {1, 8, 0, 0, 0}, {1, 8, 0, 1, 1}, {2, 8, 0, 0, 0}, {2, 1, 0, 0, 1},  {2, 8, 1, 0, 1},
        {2, 8, 0, 1, 1}, {3, 1, 1, 1, 0}, {4, 8, 0, 0, 1}, {5, 8, 0, 1, -1},
    };
    for (const auto& c : seps) {
        kit_stack_clear(kit_operands());
        live.device = c.device;
        live.bits = uint8_t(c.bits);
        live.subimages = c.subimages;
        live.separations = c.separations;
        ASSERT_EQ(lib.kit.RunOperator("qbxseparations"), 0);
        if (c.expected < 0) {
            EXPECT_EQ(kit_stack_count(kit_operands()), 0) << c.device;
        } else {
            ASSERT_EQ(kit_stack_count(kit_operands()), 1);
            EXPECT_EQ(kit_stack_top(kit_operands(), 0)->u.boolean, c.expected)
                << c.device << " " << c.bits << " " << c.subimages << " " << c.separations;
        }
    }
    kit_stack_clear(kit_operands());
    // An unusual number shows that the dither field is handed back as it stands, with no mapping
    // or range check.
    live.dither = 99;
    ASSERT_EQ(lib.kit.RunOperator("qbxhalftonetype"), 0);
    EXPECT_EQ(kit_stack_top(kit_operands(), 0)->u.integer, 99);
}

TEST(QbxOperators, NegativePrintWithQvOutputOffAndOn) {
    Library lib;
    struct Case {
        int invert, bits, color, format, device, antialias;
        bool qv_off, qv_on;
    };
    // With qv output on, the answer in these rows is simply whether invert is nonzero, so 5 counts
    // like 1. With it off, the answer is flipped for 1 bit, and for 8-bit gray in formats 3, 10
    // and 15. Gray, format 15, invert 0 gives true; invert 1 gives false. CMYK in format 10 is not
    // flipped.
    const Case cases[] = {
        {0, 1, KELV_COLOR_RGB, 1, 2, 0, true, false},    {1, 1, KELV_COLOR_RGB, 1, 2, 0, false, true},
        {0, 8, KELV_COLOR_RGB, 1, 2, 0, false, false},   {5, 8, KELV_COLOR_CMYK, 3, 2, 0, true, true},
        {0, 8, KELV_COLOR_GRAY, 1, 2, 1, false, false},  {0, 8, KELV_COLOR_GRAY, 10, 2, 1, true, false},
        {0, 8, KELV_COLOR_GRAY, 3, 2, 0, true, false},   {0, 8, KELV_COLOR_GRAY, 10, 2, 0, true, false},
        {0, 8, KELV_COLOR_GRAY, 15, 2, 0, true, false},  {0, 8, KELV_COLOR_GRAY, 1, 2, 0, false, false},
        {1, 8, KELV_COLOR_GRAY, 15, 2, 0, false, true},  {0, 8, KELV_COLOR_GRAY, 10, 3, 0, true, false},
        {0, 8, KELV_COLOR_GRAY, 15, 3, 0, true, false},  {0, 8, KELV_COLOR_GRAY, 1, 3, 0, false, false},
        {0, 8, KELV_COLOR_CMYK, 10, 3, 0, false, false}, {1, 8, KELV_COLOR_CMYK, 10, 3, 0, true, true},
    };
    // These stubs do no work; the operator's answer depends on their being registered, not on what
    // they return.
    auto begin = [](int, void*) { return 0; };
    auto stream = [](QBXopt_db*, void*) { return 0; };
    auto band = [](uint8_t**, int, int, int, int, void*) { return 0; };
    auto close = [](void*) { return 0; };
    kelv_define_operators();
    for (const auto& c : cases) {
        kelv_config& live = kelv_state().config;
        live.invert = c.invert;
        live.bits = uint8_t(c.bits);
        live.color = uint8_t(c.color);
        live.format = c.format;
        live.device = c.device;
        live.antialias = c.antialias;
        // The off pass installs null raster callbacks, which also undoes the qv registration left
        // by the previous case. Without that step, later cases would run their off pass with qv
        // output still on.
        for (bool qv : {false, true}) {
            if (qv) kelv_set_qvras_callbacks(begin, stream, band, close, close, nullptr, nullptr);
            else
                kelv_set_raster_callbacks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr);
            kit_stack_clear(kit_operands());
            ASSERT_EQ(lib.kit.RunOperator("qbxnegativeprint"), 0);
            EXPECT_EQ(kit_stack_top(kit_operands(), 0)->u.boolean, int(qv ? c.qv_on : c.qv_off))
                << "invert " << c.invert << " bits " << c.bits << " color " << c.color << " format " << c.format
                << " device " << c.device << " aa " << c.antialias << " qv " << qv;
        }
    }
}

TEST(QbxOperators, CommentGoesDownTheChainAndErrorsLeaveTheOperand) {
    Library lib;
    std::vector<std::string> log;
    // Installed on the kit's chain, the recorder shows what the operator sends down and, through
    // its empty list, that a failed call sends nothing.
    fake_kit::Recorder output("out", &log, false);
    ASSERT_EQ(output.Install(&lib.kit.chain), 0);
    kelv_define_operators();
    kit_operand_stack* stack = kit_operands();

    EXPECT_EQ(lib.kit.RunOperator("qbxcomment"), KIT_E_stackunderflow);
    EXPECT_TRUE(output.messages.empty());

    // An operand of the wrong type stays on the stack after the error, so each failing step here
    // has to clear it before the next one.
    kit_push_integer(stack, 3);
    EXPECT_EQ(lib.kit.RunOperator("qbxcomment"), KIT_E_typecheck);
    EXPECT_EQ(kit_stack_count(stack), 1);
    kit_stack_clear(stack);

    // Carries the same text as the string that succeeds below, so the access setting alone causes
    // the refusal.
    kit_string_object* hidden = kit_string("%%PlateColor: Cyan");
    hidden->access = KIT_ACCESS_NONE;
    kit_push_string(stack, hidden);
    EXPECT_EQ(lib.kit.RunOperator("qbxcomment"), KIT_E_invalidaccess);
    EXPECT_EQ(kit_stack_count(stack), 1);
    kit_stack_clear(stack);

    kit_push_string(stack, kit_string("%%PlateColor: Cyan"));
    EXPECT_EQ(lib.kit.RunOperator("qbxcomment"), 0);
    EXPECT_EQ(kit_stack_count(stack), 0);
    ASSERT_EQ(output.messages.size(), 1u);
    // The recorded length, 18, counts the characters of the comment without a terminator.
    EXPECT_EQ(output.messages[0], std::make_tuple(uint32_t(KIT_MSG_COMMENT), 18, std::string("%%PlateColor: Cyan")));
}

TEST(QbxOperators, PdfRegisterKeepsTheLastDocument) {
    Library lib;
    kelv_define_operators();
    kit_operand_stack* stack = kit_operands();
    EXPECT_EQ(lib.kit.RunOperator("PDFregister"), KIT_E_stackunderflow);
    kit_push_string(stack, kit_string("not a document"));
    EXPECT_EQ(lib.kit.RunOperator("PDFregister"), KIT_E_typecheck);
    EXPECT_EQ(kit_stack_count(stack), 1);
    kit_stack_clear(stack);

    // The extra reference below keeps this document readable after the second registration
    // replaces it; without it the later refcount check could touch freed memory.
    kit_pdfdoc* first = kit_pdfdoc_new(nullptr);
    kit_ref(&first->header);  // the test's own reference
    kit_push_pdfdoc(stack, first);
    EXPECT_EQ(lib.kit.RunOperator("PDFregister"), 0);
    EXPECT_EQ(kit_stack_count(stack), 0);
    EXPECT_EQ(kelv_state().registered_pdf, first);
    // Once the operand has been popped, two references remain: the one held by the registration
    // and the test's own.
    EXPECT_EQ(first->header.refcount, 2);

    kit_pdfdoc* second = kit_pdfdoc_new(nullptr);
    kit_push_pdfdoc(stack, second);
    EXPECT_EQ(lib.kit.RunOperator("PDFregister"), 0);
    EXPECT_EQ(kelv_state().registered_pdf, second);
    EXPECT_EQ(first->header.refcount, 1);  // the registration let go of the first
    // Ends the test's hold on the first document, which nothing else refers to any more.
    kit_destroy(&first->header);
}

}  // namespace
