// The library's start-up configuration made from the job options and preferences.
#include "jobs/rip/KelvCfg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "tests/jobs/rip/TestRIPPlugin.h"
#include "tests/support/TempDir.h"

namespace {

using jobs_test::TestRIPPlugin;

// Gives each test a job with a real EPS file and a temporary folder, and a configuration to fill
// from that job's options.
class KelvCfgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test's body, so no case runs on a job
        // that was not set up.
        ASSERT_EQ(job.SetUpAsNew(), 0);
        job.GetPrefs().SetString("temp", temp.path());
        job.GetJobOptions().SetString("outputFile", temp.file("out.%f"));
        // The box of 612 by 792 points is 8.5 by 11 inches, from which the page size in the frame
        // case follows. The stream closes at the end of the statement, before the job analyses the
        // file.
        std::ofstream(input) << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 612 792\n%%EndComments\n";
        job.SetInputFile(input.c_str());
        job.AnalyseInput();
    }

    int Populate() {
        config.SetInputFile(input.c_str());
        return config.Populate(job.GetJobOptions(), job.GetPrefs(), nullptr, 3, &job);
    }
    // A value the option's table refuses stands in the file as an older version wrote it; an
    // empty value stands for a missing option.
    void Set(const char* key, const char* value) {
        // A non-zero result from SetString means the value was refused. The entry is then removed
        // and set afresh, so that the bad text reaches Populate, whose error messages are under
        // test.
        QBXOptsDb& options = job.GetJobOptions();
        if (!*value) options.Remove(key);
        else if (options.SetString(key, value) != 0) options.Remove(key), options.SetString(key, value);
    }

    // Must stay the first member: `input` is initialised from it, and the folder has to outlive
    // the job and the configuration, which are destroyed before it.
    tess_test::TempDir temp;
    std::string input = temp.file("input.eps");
    TestRIPPlugin job;
    KelvCfg config;
};

// One row of the table test: options laid over the defaults, the messages expected, and an
// optional look at the result, which also runs for rows that expect errors.
struct ConfigCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> options;
    std::vector<std::string> errors;  // all of them, in the order found
    std::function<void(const kelv_config&, QBXOptsDb&)> check;
};

TEST_F(KelvCfgTest, CasesAndTheirErrors) {
    // Limits are tried on both sides: a band size of 1048576 passes and 1048575 fails, 4400 dpi
    // passes and 4400.5 fails. The row with four bad settings shows that Populate goes on after an
    // error and collects the rest.
    const ConfigCase cases[] = {
        {"the default job",
         {},
         {},
         [](const kelv_config& r, QBXOptsDb& store) {
             EXPECT_EQ(r.device, KELV_DEVICE_BAND);
             EXPECT_EQ(r.format, 1);
             EXPECT_EQ(r.compression, KELV_COMP_LZW);
             EXPECT_EQ(r.color, 'g');
             EXPECT_EQ(r.bits, 8);
             EXPECT_FLOAT_EQ(r.lwdpi, 300);
             EXPECT_EQ(r.fmtoptions, KELV_FMT_MSB | KELV_FMT_PAGE);
             EXPECT_EQ(r.totalsize, -1);
             EXPECT_EQ(r.useBB, 1);
             EXPECT_STREQ(store.GetString("outputColorspace", ""), "cmyk");
             EXPECT_STREQ(store.GetString("rasFormat", ""), "tiff");
         }},
        {"a resolution of 0 takes rasterResolution; supersampling multiplies",
         {{"rasterResolutionX", "0"}, {"rasterResolution", "300dpi"}, {"rasterAntiAlias", "2x"}},
         {},
         [](const kelv_config& r, QBXOptsDb& store) {
             // A horizontal resolution of 0 falls back to 300, and the factor 2 makes it 600.
             EXPECT_FLOAT_EQ(r.lwdpi, 600);
             EXPECT_EQ(store.GetInt("supersample", 0), 2);
         }},
        {"4400 dpi is checked before the supersampling factor",
         {{"rasterResolutionX", "4400dpi"}, {"rasterResolutionY", "4400.5dpi"}, {"rasterAntiAlias", "2x"}},
         {"Invalid contone dpi value (1 to 4400 dpi). BADVALUE(ctdpi=4400.5)"},
         [](const kelv_config& r, QBXOptsDb&) { EXPECT_FLOAT_EQ(r.lwdpi, 8800); }},
        {"band sizes", {{"bandsize", "1048576"}}, {}, nullptr},
        {"band size -1", {{"bandsize", "-1"}}, {}, nullptr},
        {"band size under 1 MiB",
         {{"bandsize", "1048575"}},
         {"Invalid bandsize value (>1MB). BADVALUE(bandsize=1048575)"},
         nullptr},
        {"a pre-separated 8-bit job",
         {{"preseparated", "true"}},
         {},
         [](const kelv_config& r, QBXOptsDb& store) {
             // The pre-separated job changes the format in both places, the record's number and
             // the stored name, although the options did not ask for another format.
             EXPECT_EQ(r.format, 16);
             EXPECT_STREQ(store.GetString("rasFormat", ""), "brisque");
             EXPECT_EQ(r.color, 'd');
             EXPECT_EQ(r.separations, 0);
             EXPECT_STREQ(store.GetString("outputColorspace", ""), "gray");
         }},
        {"a gray 1-bit page that fits the memory is a frame job",
         {{"rasterColorSpace", "gray"}, {"rasterBitDepth", "1bit"}, {"rasterPreserveOverprint", "false"}},
         {},
         [](const kelv_config& r, QBXOptsDb&) {
             EXPECT_EQ(r.device, KELV_DEVICE_FRAME);
             // The page is 8.5 by 11 inches, and the record has one inch more in each direction.
             EXPECT_FLOAT_EQ(r.width, 9.5f);
             EXPECT_FLOAT_EQ(r.height, 12.0f);
         }},
        {"with overprint preserved it stays a band job",
         {{"rasterColorSpace", "gray"}, {"rasterBitDepth", "1bit"}},
         {},
         [](const kelv_config& r, QBXOptsDb&) { EXPECT_EQ(r.device, KELV_DEVICE_BAND); }},
        {"channel names: an escaped comma stays in its name",
         {{"chanInChannelName", "Pan\\,tone 10,Red"}},
         {},
         [](const kelv_config&, QBXOptsDb& store) {
             // The backslash protects the comma from being taken as a separator and is dropped.
             // The stored list uses "|" between names, so the comma needs no escape there.
             EXPECT_STREQ(store.GetString("color_names", ""), "Pan,tone 10|Red");
         }},
        {"spots make separations",
         {{"chanConvertHasSpots", "true"}},
         {},
         [](const kelv_config& r, QBXOptsDb&) { EXPECT_EQ(r.separations, 1); }},
        {"separated TIFF output names its plates",
         {{"tiffSeparated", "true"}},
         {},
         [](const kelv_config& r, QBXOptsDb&) { EXPECT_NE(std::string(r.ofn).find("out_%c.%f"), std::string::npos); }},
        {"every bad setting is reported at once",
         {{"rasFormat", "bmp"}, {"rasterColorSpace", "hsv"}, {"rasterResolutionX", "5000dpi"}, {"bandsize", "7"}},
         {"Unknown file format. BADVALUE(format=\"bmp\")", "Unknown color value. BADVALUE(color=\"hsv\")",
          "Invalid linework dpi value (1 to 4400 dpi). BADVALUE(lwdpi=5000)",
          "Invalid bandsize value (>1MB). BADVALUE(bandsize=7)"},
         nullptr},
        {"missing format and colour",
         {{"rasFormat", ""}, {"rasterColorSpace", ""}},
         {"The file format is undefined. UNDEFINED(\"format\")",
          "The color value is undefined. UNDEFINED(\"rasterColorSpace\")"},
         nullptr},
        {"a JPEG quality the table does not know",
         {{"tiffCompression", "jpeg"}, {"tiffJPEGQuality", "minimal"}},
         {"Invalid JPEG compression quality. BADVALUE(compression=\"minimal\")"},
         nullptr},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The defaults come first and the row's options after them, or they would be overwritten.
        // outputFile is set again for the same reason.
        job.DefineOptions();
        job.GetJobOptions().SetString("outputFile", temp.file("out.%f"));
        for (const auto& [key, value] : c.options) Set(key, value);
        EXPECT_EQ(Populate(), c.errors.empty() ? 0 : -1);
        // One configuration serves all rows, so this also checks that Populate drops the messages
        // of the row before.
        EXPECT_EQ(config.GetMessages(), c.errors);
        // Holds for failing rows too: the input file is recorded even when other settings are
        // refused.
        EXPECT_STREQ(config.GetRecord().psfile, input.c_str());
        if (c.check) c.check(config.GetRecord(), config.GetOptDb());
    }
}

TEST_F(KelvCfgTest, TemporaryFilesNeedAFolderAndMakeIt) {
    job.GetPrefs().SetString("temp", "");
    EXPECT_EQ(Populate(), -1);
    EXPECT_EQ(config.GetMessages(), std::vector<std::string>{"Folder for temporary files hasn't been specified."});

    // Neither level of this path exists yet, so Populate has to create the parent as well.
    const std::string folder = temp.file("made/below");
    job.GetPrefs().SetString("temp", folder);
    EXPECT_EQ(Populate(), 0);
    ASSERT_NE(config.GetRecord().tempfn, nullptr);
    EXPECT_EQ(std::string(config.GetRecord().tempfn).rfind(folder + "/Vog", 0), 0u) << config.GetRecord().tempfn;
    // The temporary file must already exist after Populate; a reserved name alone would not do.
    EXPECT_TRUE(std::ifstream(config.GetRecord().tempfn).good());
    EXPECT_STREQ(config.GetRecord().tmpdir, folder.c_str());
}

// The profile names are the configuration's own copies: the library reads them until its finish,
// whatever happens to the job options meanwhile.
TEST_F(KelvCfgTest, ProfileTextsAreOwnedByTheConfiguration) {
    Set("iccout", "out.icc");
    // Removes the option, so that the record is seen to hold a null pointer for a missing profile
    // and not an empty text.
    Set("iccvecin", "");
    ASSERT_EQ(Populate(), 0);
    // The raw pointer is taken before the option is changed and removed. If it pointed into the
    // job options, the comparison below would read moved or freed text.
    const char* out = config.GetRecord().iccout;
    Set("iccout", "a-much-longer-name-that-moves-the-value.icc");
    job.GetJobOptions().Remove("iccout");
    EXPECT_STREQ(out, "out.icc");
    EXPECT_EQ(config.GetRecord().iccvecin, nullptr);
    // Clear must leave null pointers in the record, since the texts they pointed to belong to the
    // configuration.
    config.Clear();
    EXPECT_EQ(config.GetRecord().iccout, nullptr);
    EXPECT_EQ(config.GetRecord().tempfn, nullptr);
}

}  // namespace
