// Option databases against the configuration record they fill and the messages
// the fill writes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "riplib/api/kelv_config_from_qbxopt.h"
#include "riplib/api/kelv_option_table.h"
#include "riplib/kit/fake/FakeKit.h"
#include "tests/support/TempDir.h"

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

// One row of the table. The out text is compared for equality, and an empty err_regex demands an
// empty standard error. The check runs only for a fill that returned 0, so rows that expect a
// failure leave it null.
struct Case {
    const char* name;
    Options options;
    int result;
    std::string out;        // standard output, exactly
    // Matched against the whole captured text, not a part of it. A pattern is needed because the
    // swap file name ends in random characters, as in the row for the unwritable temporary folder.
    std::string err_regex;  // standard error, as a regular expression
    std::function<void(const kelv_config&)> check;
};

// What one fill gave. The tests read the strings in config before they free the database that the
// record was filled from.
struct Filled {
    int result;
    std::string out, err;
    kelv_config config;
};

// Gives each test its own kit and temporary folder. A test builds a database with database(), runs
// fill() on it as often as it needs, and frees the database itself.
class KelvConfigFromQbxopt : public ::testing::Test {
  protected:
    fake_kit::FakeKit kit;
    tess_test::TempDir temp;

    // Puts the temp name first and the case's options after it, so a row that names temp replaces
    // the default: {"temp", ""} ends as an empty swap name. The caller owns the result and frees
    // it with qbxopt_free.
    QBXopt_db* database(const Options& options) {
        QBXopt_db* db = qbxopt_initialize(kelv_option_table, 0);
        EXPECT_NE(db, nullptr);
        // The swap name goes into the test's own folder unless a case sets it.
        EXPECT_EQ(qbxopt_put(db, "temp", temp.file("rtmp").c_str()), 0);
        for (const auto& [key, value] : options) EXPECT_EQ(qbxopt_put(db, key.c_str(), value.c_str()), 0) << key;
        return db;
    }

    // Captures only what the fill itself writes. Both captures must be ended here before the next
    // fill, because GoogleTest allows one capture per stream at a time.
    Filled fill(QBXopt_db* db) {
        // Zeroes the record, so a field that the fill leaves alone reads as 0 or null and not as
        // stack garbage.
        Filled f{};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        f.result = kelv_config_from_qbxopt(db, &f.config);
        f.out = testing::internal::GetCapturedStdout();
        f.err = testing::internal::GetCapturedStderr();
        return f;
    }
};

TEST_F(KelvConfigFromQbxopt, OptionTableAgainstRecordAndMessages) {
    const std::string missing_folder = temp.file("no/such/folder/rtmp");
    const std::vector<Case> cases = {
        {"defaults",
         {},
         0,
         "",
         "",
         [](const kelv_config& c) {
             EXPECT_EQ(c.device, KELV_DEVICE_BAND);
             EXPECT_FLOAT_EQ(c.lwdpi, 100.0f);
             EXPECT_FLOAT_EQ(c.ctdpi, 0.0f);
             EXPECT_EQ(c.format, 1);
             EXPECT_EQ(c.compression, KELV_COMP_NONE);
             EXPECT_EQ(c.bits, 8);
             EXPECT_EQ(c.color, KELV_COLOR_GRAY);
             EXPECT_EQ(c.vignettePolygons, 3);
             EXPECT_EQ(c.aliasct, 0x80);
             EXPECT_EQ(c.alias_width, 3);
             EXPECT_EQ(c.alias_width2, 2);
             EXPECT_EQ(c.bluenoise, 25);
             EXPECT_EQ(c.largenoise, 5000);
             // The default -1 comes through unchanged, although 8388607 is refused further down as
             // too small.
             EXPECT_EQ(c.bandsize, -1);
             EXPECT_EQ(c.totalsize, 33554432);
             EXPECT_EQ(c.supersample, 2);
             EXPECT_EQ(c.ps2ps_pslevel, 3);
             EXPECT_EQ(c.ps2ps_encoding, 8);
             EXPECT_EQ(c.ps2ps_imagecompression, KELV_COMP_ZIP);
             EXPECT_EQ(c.ps2ps_fontembedding, 1);
             EXPECT_EQ(c.fmtoptions, 0);
             EXPECT_EQ(c.dither, 0);
             EXPECT_STREQ(c.libdir, "/usr/ostrel/lib/kelv10");
             EXPECT_STREQ(c.usePagebox, "media");
             ASSERT_NE(c.ofn, nullptr);
             // No output name is set in this row, yet the record holds an absolute path. Only its
             // start and end are checked, not the folder between them.
             EXPECT_EQ(c.ofn[0], '/');
             EXPECT_TRUE(std::string(c.ofn).ends_with("/output"));
             ASSERT_NE(c.tempfn, nullptr);
             // database() put a name ending in rtmp; the fill appends X and six letters or digits
             // to it.
             EXPECT_TRUE(std::regex_match(c.tempfn, std::regex(".*/rtmpX[A-Za-z0-9]{6}")));
             EXPECT_EQ(c.velto_extract_fn, nullptr);
             EXPECT_EQ(c.corvella_extract_fn, nullptr);
             EXPECT_EQ(c.iccout, nullptr);
         }},
        {"dualres from lwres",
         {{"device", "dualres"}, {"lwdpi", "0"}, {"lwres", "47.2441"}},
         0,
         "",
         "",
         [](const kelv_config& c) {
             EXPECT_EQ(c.device, KELV_DEVICE_DUALRES);
             // lwres counts per millimetre: 47.2441 * 25.4 is about 1200.0001, hence the
             // tolerance. It takes effect here with lwdpi given as 0.
             EXPECT_NEAR(c.lwdpi, 1200.0, 0.01);
             // The row sets no contone resolution; dualres ends at 300 where the band device of
             // the first row ends at 0.
             EXPECT_FLOAT_EQ(c.ctdpi, 300.0f);
             EXPECT_EQ(c.bits, 8);
             EXPECT_EQ(c.color, KELV_COLOR_GRAY);  // "color" is read after "device"
         }},
        {"dualres contone out of range",
         {{"device", "dualres"}, {"ctdpi", "5"}},
         -1,
         "ERROR: illegal value for contone resolution (30.0 - 2000.0 dpi)\n",
         "",
         nullptr},
        {"band ydpi is not validated",
         {{"ydpi", "5000"}},
         0,
         "",
         "",
         [](const kelv_config& c) { EXPECT_FLOAT_EQ(c.ctdpi, 5000.0f); }},
        {"band yres is validated",
         {{"yres", "100"}},
         -1,
         "ERROR: illegal value for y-resolution (10.0 - 2000.0 dpi)\n",
         "",
         nullptr},
        {"band resolution",
         {{"dpi", "5"}},
         -1,
         "ERROR: illegal value for resolution (10.0 - 4000.0 dpi)\n",
         "",
         nullptr},
        {"frame resolution is not validated",
         {{"device", "frame"}, {"dpi", "5"}},
         0,
         "",
         "",
         [](const kelv_config& c) { EXPECT_EQ(c.device, KELV_DEVICE_FRAME); }},
        {"external format", {{"format", "external"}}, -1, "", "Unknown file format: external\n", nullptr},
        {"gif palette",
         {{"format", "gif"}},
         0,
         "",
         "",
         [](const kelv_config& c) {
             EXPECT_EQ(c.format, 14);
             EXPECT_EQ(c.ncolors, 255);
         }},
        {"jp2k keeps the compression option's say",
         {{"format", "jp2k"}},
         0,
         "",
         "",
         [](const kelv_config& c) {
             EXPECT_EQ(c.format, 17);
             EXPECT_EQ(c.compression, KELV_COMP_NONE);
             EXPECT_EQ(c.jpegquality, 75);
         }},
        {"compression jpegcs7",
         {{"compression", "jpegcs7"}},
         0,
         "",
         "",
         [](const kelv_config& c) {
             EXPECT_EQ(c.compression, KELV_COMP_JPEG);
             EXPECT_EQ(c.jpegquality, 107);
         }},
        {"compression jpegmed",
         {{"compression", "jpegmed"}},
         0,
         "",
         "",
         [](const kelv_config& c) {
             EXPECT_EQ(c.compression, KELV_COMP_JPEG);
             EXPECT_EQ(c.jpegquality, 75);
         }},
        {"band size too small", {{"bandsize", "8388607"}}, -1, "", "Illegal value for bandsize\n", nullptr},
        {"memory sizes cut",
         {{"bandsize", "200000000"}, {"totalsize", "300000000"}},
         0,
         "",
         "",
         [](const kelv_config& c) {
             // Sizes that are too large are cut to a ceiling and accepted: 200000000 becomes
             // 128000000 and 300000000 becomes 256000000. Sizes that are too small are refused, as
             // 8388607 is, one byte short of 8 MiB.
             EXPECT_EQ(c.bandsize, 128000000);
             EXPECT_EQ(c.totalsize, 256000000);
         }},
        {"total size too small", {{"totalsize", "0"}}, -1, "", "Illegal value for bandsize\n", nullptr},
        {"page range backwards", {{"page", "5-3"}}, -1, "ERROR: invalid page range 5-3\n", "", nullptr},
        {"page 0",
         {{"page", "0"}},
         0,
         "",
         "",
         [](const kelv_config& c) {
             // A single number sets the first and the last page alike, and 0 is accepted.
             EXPECT_EQ(c.pageNumStart, 0);
             EXPECT_EQ(c.pageNumEnd, 0);
         }},
        {"page range",
         {{"page", "2-7"}},
         0,
         "",
         "",
         [](const kelv_config& c) {
             // The number before the dash is the first page and the one after it the last; 5-3
             // above is refused because the last comes before the first.
             EXPECT_EQ(c.pageNumStart, 2);
             EXPECT_EQ(c.pageNumEnd, 7);
         }},
        {"missing swap name", {{"temp", ""}}, -1, "", "ERROR: Missing swap filename!\n", nullptr},
        {"unwritable temporary folder",
         {{"temp", missing_folder}},
         -1,
         "Must be a file with write permissions.\n",
         "ERROR: Can't write to swap file .*/no/such/folder/rtmp.{7}\\.\n",
         nullptr},
        {"palette too large",
         {{"ncolors", "257"}},
         -1,
         "",
         "ERROR: number of colors in palette must be between 1 and 256\n",
         nullptr},
        {"vignette polygons",
         {{"vignettePolygons", "1"}},
         -1,
         "Illegal vignettePolygons value (must be > 1)\n",
         "",
         nullptr},
        {"sampling too high", {{"supersample", "11"}}, -1, "ERROR: Sampling value must be > 1 and < 10\n", "", nullptr},
        {"bluenoise not a percentage", {{"bluenoise", "101,5"}}, -1, "", "ERROR: bluenoise is a percentage\n", nullptr},
        {"bluenoise alone",
         {{"bluenoise", "30"}},
         0,
         "",
         "",
         [](const kelv_config& c) {
             EXPECT_EQ(c.bluenoise, 30);
             // Without a second number after a comma largenoise becomes 0 and does not keep the
             // 5000 of the first row.
             EXPECT_EQ(c.largenoise, 0);
         }},
        {"antialias turns frame into band",
         {{"device", "frame"}, {"antialias", "true"}, {"dpi", "300"}},
         0,
         "",
         "",
         [](const kelv_config& c) {
             EXPECT_EQ(c.device, KELV_DEVICE_BAND);
             EXPECT_EQ(c.antialias, 1);
         }},
        {"fmtoption words",
         {{"fmtoption", "lsb,msb,page,nopage,tiffextrasamples,tiffinknames,bogus,alpha,hiqct"}},
         0,
         "",
         "",
         [](const kelv_config& c) { EXPECT_EQ(c.fmtoptions, KELV_FMT_MSB | KELV_FMT_ALPHA | KELV_FMT_MINCT); }},
        {"ps2ps options",
         {{"ps2psoption", "eps,level1,dct,opi,noopi,cie,forcebbox,binary,bogus"}},
         0,
         "",
         "",
         [](const kelv_config& c) {
             EXPECT_EQ(c.ps2ps_eps, 1);
             EXPECT_EQ(c.ps2ps_multipage, 1);
             EXPECT_EQ(c.ps2ps_pslevel, 1);
             EXPECT_EQ(c.ps2ps_imagecompression, KELV_COMP_JPEG);
             EXPECT_EQ(c.ps2ps_jpegquality, 90);
             // Nothing of opi is left here because noopi follows it; only the flags of cie and
             // forcebbox remain.
             EXPECT_EQ(c.ps2ps_flags, KELV_PS2PS_CIE | KELV_PS2PS_FORCEBBOX);
             EXPECT_EQ(c.ps2ps_encoding, 1);
             // Embedding is on in the first row and no word of this list names it, so it goes off
             // as a side effect of another word.
             EXPECT_EQ(c.ps2ps_fontembedding, 0);
         }},
        {"input profiles need an output profile",
         {{"iccvecin", "a.icc"}, {"iccrasin", "b.icc"}},
         0,
         "",
         "",
         [](const kelv_config& c) {
             // Without iccout both input profiles are dropped, and the fill still returns 0 and
             // writes nothing.
             EXPECT_EQ(c.iccvecin, nullptr);
             EXPECT_EQ(c.iccrasin, nullptr);
         }},
        {"profiles",
         {{"iccout", "out.icc"}, {"iccvecin", "a.icc,b.icc"}},
         0,
         "",
         "",
         [](const kelv_config& c) {
             EXPECT_STREQ(c.iccout, "out.icc");
             EXPECT_STREQ(c.iccvecin, "a.icc,b.icc");
             EXPECT_EQ(c.iccrasin, nullptr);
         }},
        {"extraction names",
         {{"extract", "words.txt"}, {"qpmextractfn", "cut.txt"}},
         0,
         "",
         "",
         [](const kelv_config& c) {
             // The option names do not give away the fields: extract fills corvella_extract_fn and
             // qpmextractfn fills velto_extract_fn.
             EXPECT_STREQ(c.corvella_extract_fn, "words.txt");
             EXPECT_STREQ(c.velto_extract_fn, "cut.txt");
         }},
        {"colour and device words",
         {{"color", "grey"}, {"device", "ps2ps"}},
         0,
         "",
         "",
         [](const kelv_config& c) {
             EXPECT_EQ(c.device, KELV_DEVICE_PS2PS);
             // The row sets no format. The device brings 9 in place of the default 1.
             EXPECT_EQ(c.format, 9);
             EXPECT_EQ(c.color, KELV_COLOR_GRAY);  // the colour option is read after the device
         }},
        {"absolute output name stays",
         {{"ofn", "/data/jobs/%s.tif"}},
         0,
         "",
         "",
         [](const kelv_config& c) { EXPECT_STREQ(c.ofn, "/data/jobs/%s.tif"); }},
    };
    // The rows share one fixture and therefore one temporary folder, but each has a database of
    // its own, so no option carries over to the next row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QBXopt_db* db = database(c.options);
        Filled f = fill(db);
        EXPECT_EQ(f.result, c.result);
        EXPECT_EQ(f.out, c.out);
        if (c.err_regex.empty()) {
            EXPECT_EQ(f.err, "");
        } else {
            // A dot does not match a line break in this regex grammar, so .* cannot hide a second
            // message line.
            EXPECT_TRUE(std::regex_match(f.err, std::regex(c.err_regex))) << f.err;
        }
        // After a failed fill the fields are not examined, and calling an empty std::function
        // would throw.
        if (c.check && f.result == 0) c.check(f.config);
        qbxopt_free(db);
    }
}

// A split that wrote into the stored value would cut it at the first comma: nostrips,xpad would
// read back as nostrips, and a second fill would lose xpad.
TEST_F(KelvConfigFromQbxopt, ListsAreSplitInACopyNotInTheDatabase) {
    QBXopt_db* db = database({{"fmtoption", "nostrips,xpad"}, {"ps2psoption", "multipage,lzw"}});
    Filled f = fill(db);
    ASSERT_EQ(f.result, 0);
    EXPECT_EQ(f.config.fmtoptions, KELV_FMT_NOSTRIPS | KELV_FMT_XPAD);
    EXPECT_EQ(f.config.ps2ps_imagecompression, KELV_COMP_LZW);
    EXPECT_STREQ(qbxopt_get(db, "fmtoption"), "nostrips,xpad");
    EXPECT_STREQ(qbxopt_get(db, "ps2psoption"), "multipage,lzw");
    // A second fill from the same database reads the same lists.
    Filled again = fill(db);
    EXPECT_EQ(again.config.fmtoptions, f.config.fmtoptions);
    qbxopt_free(db);
}

// The record keeps the swap file's name, but the fill leaves no file of that name behind.
TEST_F(KelvConfigFromQbxopt, SwapFileIsCreatedAndRemovedAgain) {
    QBXopt_db* db = database({});
    Filled f = fill(db);
    ASSERT_EQ(f.result, 0);
    FILE* probe = std::fopen(f.config.tempfn, "r");
    EXPECT_EQ(probe, nullptr);
    if (probe != nullptr) std::fclose(probe);
    qbxopt_free(db);
}

// The library's share of the record ends where iccsim begins, so a field added before iccsim must
// change kelv_config_library_size and a field added after it must not.
TEST_F(KelvConfigFromQbxopt, RecordLayoutKeepsTheLibraryBoundaryAtIccout) {
    EXPECT_EQ(kelv_config_library_size, offsetof(kelv_config, iccsim));
    EXPECT_LT(offsetof(kelv_config, Product_String), offsetof(kelv_config, libdir));
    // bits, color and dither follow each other one byte apart, and compression starts four bytes
    // after bits; widening bits to an int would break these offsets.
    EXPECT_EQ(offsetof(kelv_config, color), offsetof(kelv_config, bits) + 1);
    EXPECT_EQ(offsetof(kelv_config, dither), offsetof(kelv_config, bits) + 2);
    EXPECT_EQ(offsetof(kelv_config, compression), offsetof(kelv_config, bits) + 4);
}

}  // namespace
