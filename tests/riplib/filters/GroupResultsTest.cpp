// The conversion of Gray and RGB groups' results on pages without colour
// management, as the band device asks for it and the raster engine uses it:
// through Ghostscript's default profiles, and without them the plain way with
// one line in the job's log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "riplib/api/kelv_state.h"
#include "riplib/filters/group_results.h"
#include "riplib/kit/api/kit_paint.h"
#include "tests/riplib/kit/raster/RasterPage.h"
#include "tests/support/TempDir.h"

using namespace raster_test;

namespace {

std::string g_log;

int Log(const char* text, int length) {
    g_log.append(text, size_t(length));
    return length;
}

// A 20 x 20 pixel CMYK page with transparency, the conversions asked for as
// the band device asks, holding an isolated group of `space` filled with `colour`.
std::vector<int> GroupPage(int space, const kit_colour& colour) {
    RasterPage page({"Cyan", "Magenta", "Yellow", "Black"}, 20, 20, 8);
    page.setup.transparency = 1;
    group_results_conversions.page(KIT_MODEL_CMYK, &page.setup.gray_groups, &page.setup.rgb_groups);
    EXPECT_TRUE(page.Render(10, [&](kit_raster* r) {
        kit_group begin{}, end{};
        begin.op = KIT_GROUP_BEGIN;
        begin.isolated = 1;
        begin.space = space;
        begin.box = {0, 0, 20, 20};
        end.op = KIT_GROUP_END;
        const kit_gstate gs = State(colour);
        EXPECT_EQ(kit_raster_group(r, &begin, &gs), 0);
        Path box = Rect(0, 0, 20, 20);
        EXPECT_EQ(kit_raster_fill(r, box.get(), 0, &gs), 0);
        EXPECT_EQ(kit_raster_group(r, &end, &gs), 0);
    }));
    return {page.At(0, 10, 10), page.At(1, 10, 10), page.At(2, 10, 10), page.At(3, 10, 10)};
}

class GroupResultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kelv_state_reset();
        kelv_state().out = Log;
        g_log.clear();
    }
    void TearDown() override {
        group_results_conversions.end_job();
        group_results_folder = kGhostscriptProfileFolder;
        kelv_state_reset();
    }
};

struct Case {
    const char* what;
    int space;
    kit_colour colour;
    std::vector<int> ghostscript, plain;  // C, M, Y, K ink; Ghostscript's as its tiffsep gives them
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"RGB black", KIT_CS_RGB, Rgb(0, 0, 0), {184, 173, 171, 226}, {255, 255, 255, 0}},
        {"RGB blue", KIT_CS_RGB, Rgb(0.2, 0.6, 0.9), {177, 75, 0, 0}, {204, 102, 25, 0}},
        {"RGB white", KIT_CS_RGB, Rgb(1, 1, 1), {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"Gray black", KIT_CS_GRAY, Gray(0), {184, 173, 171, 226}, {0, 0, 0, 255}},
        {"Gray 50 %", KIT_CS_GRAY, Gray(0.5), {131, 112, 112, 21}, {0, 0, 0, 128}},
        {"Gray white", KIT_CS_GRAY, Gray(1), {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    return cases;
}

}  // namespace

TEST_F(GroupResultsTest, GroupsConvertThroughGhostscriptsDefaultProfiles) {
    for (const Case& c : Cases()) {
        const std::vector<int> ink = GroupPage(c.space, c.colour);
        for (size_t p = 0; p < 4; ++p) EXPECT_NEAR(ink[p], c.ghostscript[p], 2) << c.what << " plate " << p;
    }
    EXPECT_EQ(g_log, "");
}

// Without the profiles the job still renders, by the page model's own
// conversion, and its log says so once; the next job tries again.
TEST_F(GroupResultsTest, WithoutTheProfilesGroupsConvertThePlainWayAndTheJobsLogSaysSoOnce) {
    tess_test::TempDir dir;
    const std::string missing = dir.file("ghostscript");
    group_results_folder = missing.c_str();
    for (int job = 0; job < 2; ++job) {
        g_log.clear();
        for (const Case& c : Cases()) {
            const std::vector<int> ink = GroupPage(c.space, c.colour);
            for (size_t p = 0; p < 4; ++p) EXPECT_NEAR(ink[p], c.plain[p], 1) << c.what << " plate " << p;
        }
        EXPECT_NE(g_log.find(missing), std::string::npos) << g_log;
        EXPECT_EQ(g_log.find('\n'), g_log.size() - 1) << "one line: " << g_log;
        group_results_conversions.end_job();
    }
}
