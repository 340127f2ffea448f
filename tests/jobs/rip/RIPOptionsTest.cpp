/*
 * Checks what the options of a new RIP job and the RIP preferences hold before a user changes
 * them. The job tests go through TestRIPPlugin, whose preferences must exist before DefineOptions,
 * because the units set there are carried into the job. The preference test needs no plug-in: it
 * fills a bare database for one unit after another and compares the default page size.
 */
#include "jobs/rip/RIPOptions.h"

#include <gtest/gtest.h>

#include "core/options/QBXOptsDb.h"
#include "jobs/JobWindows.h"
#include "tests/jobs/rip/TestRIPPlugin.h"

namespace {

TEST(RIPOptions, NewJobDatabaseHoldsEveryKeyWithItsDefault) {
    jobs_test::TestRIPPlugin plugin;
    plugin.GetPrefs().Create();
    plugin.DefineOptions();
    QBXOptsDb& job = plugin.GetJobOptions();
    EXPECT_EQ(kRIPOptionCount, 129);
    // Together with the loop this shows that the database holds the table's keys and no others, so
    // a key added to the table changes both counts.
    EXPECT_EQ(job.GetCount(), 129);
    for (int i = 0; i < kRIPOptionCount; ++i)
        EXPECT_TRUE(job.Exists(kRIPOptionTable[i].name)) << kRIPOptionTable[i].name;
    const std::pair<const char*, const char*> defaults[] = {
        {"processType", "RIP"},       {"prefsResUnits", "inches"},
        {"rasterColorSpace", "cmyk"}, {"rasterResolution", "300dpi"},
        {"bandsize", "26214400"},     {"ctlwLWResolution", "1800dpi"},
        {"jpegJPEGQuality", "high"},  {"pngGamma", "1.2"},
        {"raspsPSType", "eps"},       {"tiffCompression", "lzw"},
        {"screeningUnits", "Inch"},   {"layScaleWidth", "100%"},
        {"ofnAppendFormat", "true"},  {"iccdlllib", "directcms"},
        {"outputRotation", "0"},      {"rasterLinearization", "<none>"},
    };
    // The fallback "?" equals none of the defaults, so a missing key cannot pass.
    for (const auto& [key, value] : defaults) EXPECT_STREQ(job.GetString(key, "?"), value) << key;
    EXPECT_EQ(job.GetInt("outputTNMaxWidth", 0), 128);
    EXPECT_TRUE(job.GetBool("rasterPreserveOverprint"));
    EXPECT_FALSE(job.GetBool("PFE_RGBImages"));
    // The expected text has 24 characters, and only this first part of a longer value is compared.
    EXPECT_EQ(std::string(job.GetString("screening", "")).substr(0, 24), "(Cyan) 50lpi 108 Ellipse");
}

TEST(RIPOptions, ResolutionUnitsOfThePreferencesReachTheJob) {
    jobs_test::TestRIPPlugin plugin;
    plugin.GetPrefs().Create();
    plugin.GetPrefs().SetString("resunits", "millimeters");
    plugin.DefineOptions();
    EXPECT_STREQ(plugin.GetJobOptions().GetString("prefsResUnits", ""), "millimeters");
}

TEST(RIPOptions, PreferenceDefaultsFollowTheUnits) {
    struct Case {
        const char* units;
        double width, height;  // 0: no default page
    };
    // The page is Letter for inches and picas (8.5 x 6 = 51, 11 x 6 = 66) but A4 for millimetres.
    // The capital in "Picas" checks that case is ignored.
    const Case cases[] = {{"inches", 8.5, 11}, {"millimeters", 210, 297}, {"Picas", 51, 66}, {"points", 0, 0}};
    for (const Case& c : cases) {
        QBXOptsDb prefs;
        prefs.Create();
        SetRIPPrefsDefaults(prefs, JobUnitFromName(c.units));
        EXPECT_EQ(prefs.GetInt("totalsize", 0), 67108864) << c.units;
        EXPECT_STREQ(prefs.GetString("psLevel", ""), "3");
        // For points the keys must be absent; the reads below then return their fallback 0, which
        // matches the row.
        EXPECT_EQ(prefs.Exists("defPageWidth"), c.width != 0) << c.units;
        EXPECT_DOUBLE_EQ(prefs.GetDouble("defPageWidth", 0), c.width);
        EXPECT_DOUBLE_EQ(prefs.GetDouble("defPageHeight", 0), c.height);
        const std::string libdir = prefs.GetString("libdir", "");
        // "/lib/kelv3" is 10 characters long; what stands before it is left open.
        EXPECT_EQ(libdir.substr(libdir.size() - 10), "/lib/kelv3");
    }
    EXPECT_EQ(JobUnitFromName(nullptr), 0);
    EXPECT_EQ(JobUnitFromName("furlongs"), 0);
    EXPECT_EQ(JobUnitFromName("CENTIMETERS"), 1);
}

}  // namespace
