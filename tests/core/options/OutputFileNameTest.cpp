#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "core/options/QBXOptsDb.h"
#include "core/options/SerialClock.h"
#include "tests/support/ScopedEnv.h"

namespace {

// 00:01:40 on 1 January 2026, UTC.
std::time_t HundredSecondsIntoTheYear() { return 1767225600 + 100; }

class OutputFileNameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_tz.emplace("TZ", std::string("UTC"));
        tzset();
        m_db.Create();
    }
    void TearDown() override {
        SetSerialClock(nullptr);
        m_tz.reset();
        tzset();
    }

    void Set(std::initializer_list<const char*> flags, const char* extension = nullptr) {
        m_db.Create();
        for (const char* flag : flags) m_db.SetBool(flag, true);
        if (extension) m_db.SetString("ofnExtension", extension);
    }
    // A name without a serial makes the process forget the last serial, so that the fixed
    // clock may give the same one again instead of waiting for a second that never comes.
    static void ForgetLastSerial() {
        QBXOptsDb plain;
        plain.Create();
        char name[260];
        plain.BuildOutputFileName(name, nullptr, nullptr, "");
    }
    std::string Build(const char* base, const char* folder = nullptr) {
        ForgetLastSerial();
        std::memset(m_name, 'X', sizeof m_name);
        std::memset(m_thumb, 'X', sizeof m_thumb);
        m_db.BuildOutputFileName(m_name, m_thumb, folder, base);
        return m_name;
    }

    std::optional<tess_test::ScopedEnv> m_tz;
    QBXOptsDb m_db;
    char m_name[260];
    char m_thumb[260];
};

TEST_F(OutputFileNameTest, TemplatesFollowTheOptions) {
    SetSerialClock(HundredSecondsIntoTheYear);
    struct Case {
        std::initializer_list<const char*> flags;
        const char* extension;
        const char* base;
        const char* name;
    };
    const Case cases[] = {
        {{}, nullptr, "poster", "poster"},
        {{"ofnAppendPageNum"}, nullptr, "a%b", "a%%b_%03p"},
        {{"ofnAppendSerialNum"}, nullptr, "job_", "job_0002s"},
        {{"ofnAppendSerialNum", "ofnAppendPageNum", "ofnAppendColor"}, nullptr, "scan", "scan_0002s_%03p_%c"},
        {{"ofnAppendColorLong", "ofnAppendFormat"}, nullptr, "x", "x_%c.%f"},
        {{"ofnAppendFormat", "ofnAppendColorShort"}, nullptr, "x", "x.%f.%k"},
        {{"ofnAppendFormat"}, "tif", "poster", "poster.tif"},
        {{"ofnAppendFormat"}, ".tif", "poster", "poster.tif"},
        {{}, "tif", "poster", "poster.tif"},
        {{}, "", "poster.v2", "poster"},
        // A dot in the base name is no extension once the name's own suffixes follow it.
        {{"ofnAppendPageNum", "ofnAppendColor"}, "tif", "scan.v2", "scan.v2_%03p_%c.tif"},
        {{"ofnAppendPageNum", "ofnAppendColor", "ofnAppendFormat"}, "tif", "scan.v2", "scan.v2_%03p_%c.tif"},
        {{"ofnAppendSerialNum"}, "tif", "scan.v2", "scan.v2_0002s.tif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set(c.flags, c.extension);
        EXPECT_EQ(Build(c.base), c.name);
    }
}

TEST_F(OutputFileNameTest, ThumbnailAndFolder) {
    Set({"ofnAppendPageNum", "ofnAppendFormat"});
    EXPECT_EQ(Build("x"), "x_%03p.%f");
    EXPECT_STREQ(m_thumb, "x_%03p_thumb.%f");
    EXPECT_EQ(Build("x", "/out/100%"), "/out/100%%/x_%03p.%f");
    EXPECT_STREQ(m_thumb, "/out/100%%/x_%03p_thumb.%f");
    EXPECT_EQ(Build("x", "/out/"), "/out/x_%03p.%f");
    m_db.BuildOutputFileName(m_name, nullptr, nullptr, "y");  // no thumbnail wanted
    EXPECT_STREQ(m_name, "y_%03p.%f");
}

TEST_F(OutputFileNameTest, LongBaseNamesAreCutAndThePlaceholdersKept) {
    // Cut at the end of the whole name, a base near 250 characters would lose "%03p" and give
    // every page the same name. The base is cut instead, never inside an escape or a character.
    struct Case {
        const char* what;
        std::initializer_list<const char*> flags;
        std::string base;
        std::string name;
        std::string thumb;
    };
    const Case cases[] = {
        {"placeholder kept",
         {"ofnAppendPageNum"},
         std::string(256, 'c'),
         std::string(254, 'c') + "_%03p",
         std::string(244, 'c') + "_%03p_thumb.%f"},
        {"all suffixes kept",
         {"ofnAppendPageNum", "ofnAppendColor", "ofnAppendFormat"},
         std::string(300, 'e'),
         std::string(248, 'e') + "_%03p_%c.%f",
         std::string(241, 'e') + "_%03p_%c_thumb.%f"},
        // Doubled, the '%' of the base would straddle the cut.
        {"escape kept whole",
         {"ofnAppendPageNum"},
         std::string(253, 'a') + "%",
         std::string(253, 'a') + "_%03p",
         std::string(244, 'a') + "_%03p_thumb.%f"},
        // A character is kept whole too ("é" is two bytes).
        {"character kept whole",
         {},
         std::string(258, 'd') + "\xC3\xA9",
         std::string(258, 'd'),
         std::string(249, 'd') + "_thumb.%f"},
        {"fits as it stands",
         {"ofnAppendPageNum"},
         std::string(254, 'f'),
         std::string(254, 'f') + "_%03p",
         std::string(244, 'f') + "_%03p_thumb.%f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set(c.flags);
        EXPECT_EQ(Build(c.base.c_str()), c.name);
        EXPECT_EQ(std::string(m_thumb), c.thumb);
    }
    // In a folder the base is cut by the folder's length as well.
    Set({"ofnAppendPageNum"});
    EXPECT_EQ(Build(std::string(300, 'g').c_str(), "/out"), "/out/" + std::string(249, 'g') + "_%03p");
}

TEST_F(OutputFileNameTest, SerialNumbersCountSecondsOfTheYear) {
    SetSerialClock(HundredSecondsIntoTheYear);
    Set({"ofnAppendSerialNum"});
    EXPECT_EQ(Build("a"), "a_0002s");
    EXPECT_STREQ(m_db.GetSerialNum(), "0002s");
    Set({});
    EXPECT_EQ(Build("a"), "a");
    EXPECT_STREQ(m_db.GetSerialNum(), "");

    // Two serials in the same second differ: the second waits for the clock.
    SetSerialClock(nullptr);
    QBXOptsDb other;
    m_db.MakeSerialNum();
    other.MakeSerialNum();
    EXPECT_STRNE(m_db.GetSerialNum(), other.GetSerialNum());
    EXPECT_EQ(std::strlen(other.GetSerialNum()), 5u);
}

TEST(OutputNameToWildcard, PlaceholdersBecomeStars) {
    struct Case {
        const char* name;
        const char* pattern;
    };
    const Case cases[] = {
        {"scan_%03p_%c.%f", "scan_*_*.*"}, {"a%%b_%03p", "a%b_*"},  // the files carry the single '%'
        {"x_%c_%c.%f.%k", "x_*_%c.*.%k"},  {"plain", "plain"},     {"", ""},
    };
    for (const Case& c : cases) {
        char name[64];
        std::strcpy(name, c.name);
        OutputNameToWildcard(name);
        EXPECT_STREQ(name, c.pattern) << c.name;
    }
}

}  // namespace
