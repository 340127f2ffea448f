// The binding on the real libkelv3nt.so: loaded, started, fed and finished, twice in one process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/ErrStack.h"
#include "core/options/VersionInfo.h"
#include "jobs/rip/KelvDLL.h"
#include "tests/jobs/rip/KelvFolder.h"

namespace {

// Filled by the callbacks below and replaced with a fresh value before each run, so the counts
// checked at the end belong to that run alone.
struct Seen {
    std::string text;
    int pages = 0;
    int lines = 0;
    int width = 0;
    std::string inks;
};
Seen g_seen;

// Takes exactly length bytes instead of looking for a terminator. It is passed for the first two
// callbacks, so both texts end up in one string, which the checks print when they fail.
int Text(const char* text, int length) {
    g_seen.text.append(text, size_t(length));
    return 0;
}
int Status(int) { return 0; }
int Progress(const char*, int, int) { return 0; }
int BeginPage(int, void*) { return 0; }
// The page's width and ink names are read from the attributes here; an absent name list becomes an
// empty string, since a std::string can't be assigned from null.
int NewStream(QBXopt_db* attributes, void*) {
    ++g_seen.pages;
    g_seen.width = qbxopt_getint(attributes, "wpix");
    const char* inks = qbxopt_get(attributes, "color_names");
    g_seen.inks = inks ? inks : "";
    return 0;
}
// A page may come in several bands, so the height is the sum of their lines.
int WriteBand(uint8_t**, int, int, int lines, int, void*) {
    g_seen.lines += lines;
    return 0;
}
int CloseStream(void*) { return 0; }
int WritePage(void*) { return 0; }

// A one-inch page with a cyan square, on the program's four process plates.
const char* const kJob =
    "<<\n/SeparationOrder [/Cyan /Magenta /Yellow /Black]\n/SeparationColorNames [/Cyan /Magenta /Yellow /Black]\n"
    ">>\nsetpagedevice\n<< /PageSize [72 72] >> setpagedevice\n"
    "1 0 0 0 setcmykcolor 18 18 36 36 rectfill showpage\n";

TEST(KelvDLLReal, LoadStartFeedFinishReleaseTwiceInOneProcess) {
    jobs_test::KelvFolder folder(KELV3NT_PATH, true, KELV3NT_FOLDER);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        g_seen = Seen{};
        ErrStack errors;
        KelvDLL dll;
        ASSERT_EQ(dll.UseLevel(&errors, 3), 0) << errors.Format("\n");
        EXPECT_GE(dll.GetVersionNumber(), 5.35f);
        EXPECT_STREQ(dll.GetVersionInfo()->GetValue("APIVersion"), "1.6");
        ASSERT_EQ(dll.BindExports(), 0) << dll.GetLastError();
        ASSERT_EQ(dll.SetCallbacks(Text, Text, Status, nullptr, Progress), 0);
        dll.SetQvRasCallbacks(BeginPage, NewStream, WriteBand, CloseStream, WritePage, nullptr, nullptr);
        std::string libdir;
        // The config holds a bare pointer into this string, so it must outlive Startup and stay
        // unchanged until then.
        KelvDLL::LibraryFolder(libdir);
        tess_test::TempDir temp;
        kelv_config config{};
        config.libdir = libdir.c_str();
        config.tmpdir = temp.path().c_str();
        config.device = KELV_DEVICE_BAND;
        config.bits = 1;
        config.color = KELV_COLOR_CMYK;
        // At 72 dpi one point is one pixel, so the job's 72 x 72 point page must come out 72
        // pixels wide and 72 lines high.
        config.lwdpi = 72;
        config.separations = 1;
        config.compression = KELV_COMP_NONE;
        ASSERT_EQ(dll.Startup(&config), 0) << g_seen.text;
        EXPECT_EQ(dll.Input(kJob, int(std::strlen(kJob))), 0) << g_seen.text;
        dll.Finish();
        EXPECT_EQ(g_seen.pages, 1) << g_seen.text;
        EXPECT_EQ(g_seen.width, 72);
        EXPECT_EQ(g_seen.lines, 72);
        EXPECT_EQ(g_seen.inks, "Cyan|Magenta|Yellow|Black");
        EXPECT_FALSE(dll.HasCrashed());
    }
}

}  // namespace
