// Jobs through the exports of the real library: the program's set-up PostScript,
// failing pages and the job's own page device.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "tests/riplib/kit/gsbridge/ProgramPostScript.h"
#include "tests/riplib/library/KelvLoad.h"
#include "tests/support/TempDir.h"

namespace {

using gsbridge_test::Channel;
using gsbridge_test::Cut;
using kelv_test::KelvLoad;

const char kPage[] = "0.2 0.4 0.6 0.1 setcmykcolor 20 20 100 100 rectfill showpage\n";

std::vector<Channel> ProcessChannels() {
    return {{"Cyan", "Cyan"}, {"Magenta", "Magenta"}, {"Yellow", "Yellow"}, {"Black", "Black"}};
}

bool Sent(const KelvLoad& load, int status) {
    return std::find(load.statuses.begin(), load.statuses.end(), status) != load.statuses.end();
}

// A file's cut contour in a "Cut line" or "Trimweave" channel: the program's set-up
// keeps stroke, fill and clip under new names and flattens every path.
TEST(KelvJob, CutChannelSetUpFlattensPathsAndRendersThePage) {
    for (Cut cut : {Cut::Line, Cut::Trimweave}) {
        tess_test::TempDir temp;
        KelvLoad load;
        ASSERT_TRUE(load.ok());
        ASSERT_EQ(load.Start(KelvLoad::BandRecord(temp.path().c_str(), 72)), 0) << load.out << load.err;
        std::vector<Channel> channels = ProcessChannels();
        channels.push_back({"CutContour", "CutContour", cut});
        const std::string job = gsbridge_test::ChannelsText(channels, false) +
                                gsbridge_test::PostScriptProlog(288, 288, 1, 1, 0, 0) +
                                "0 0 0 1 (CutContour) findcmykcustomcolor 1 setcustomcolor\n"
                                "144 144 100 0 360 arc stroke\n"
                                "gsave 144 144 50 0 360 arc clip 0 0 1 0 setcmykcolor 0 0 288 288 rectfill grestore\n"
                                "0 1 0 0 setcmykcolor 10 10 moveto 50 80 90 10 130 60 curveto fill\n"
                                "showpage\n";
        EXPECT_EQ(load.Input(job), 0) << load.out << load.err;
        EXPECT_EQ(load.EndJob(), 0);
        EXPECT_EQ(load.err.find("typecheck"), std::string::npos) << load.err;
        ASSERT_EQ(load.streams.size(), 1u) << load.out << load.err;
        EXPECT_TRUE(load.streams[0].closed);
        EXPECT_EQ(load.streams[0].received, load.streams[0].lines);
        EXPECT_EQ(load.streams[0].names, "Cyan|Magenta|Yellow|Black");
    }
}

// The page's error is the job's: the host refusing a page (or any failed page)
// flushes the job with status 5, and the pages after it are not rendered. The
// next job rips again.
TEST(KelvJob, FailedPageFailsTheJob) {
    tess_test::TempDir temp;
    KelvLoad load;
    ASSERT_TRUE(load.ok());
    ASSERT_EQ(load.Start(KelvLoad::BandRecord(temp.path().c_str(), 72)), 0) << load.out << load.err;
    load.refuse_page = 1;
    const std::string pages = std::string(kPage) + kPage + kPage;
    EXPECT_EQ(load.Input(pages), 5) << load.out << load.err;
    EXPECT_TRUE(Sent(load, 5));
    EXPECT_EQ(load.begun_pages, 1);
    EXPECT_NE(load.err.find("ioerror"), std::string::npos) << load.err;
    EXPECT_NE(load.out.find("[kelv::input] RIP flushed during interpretation."), std::string::npos) << load.out;
    // The flushed job takes no more input until it is ended.
    EXPECT_EQ(load.Input(kPage), 5);
    EXPECT_EQ(load.begun_pages, 1);
    EXPECT_EQ(load.EndJob(), 0);

    EXPECT_EQ(load.Input(kPage), 0) << load.err;
    EXPECT_EQ(load.EndJob(), 0);
    EXPECT_EQ(load.begun_pages, 2);
    ASSERT_FALSE(load.streams.empty());
    EXPECT_TRUE(load.streams.back().closed);
}

// A job's text reaches the host through the job's context, and each job has a
// context of its own: the second job's text is not lost when the first ends.
TEST(KelvJob, EachJobsTextReachesTheHostThroughItsContext) {
    tess_test::TempDir temp;
    KelvLoad load;
    ASSERT_TRUE(load.ok());
    ASSERT_EQ(load.Start(KelvLoad::BandRecord(temp.path().c_str(), 72)), 0) << load.out << load.err;
    EXPECT_EQ(load.Input("(first-job) print flush\n"), 0) << load.err;
    EXPECT_EQ(load.EndJob(), 0);
    EXPECT_EQ(load.Input("(second-job) print flush\n"), 0) << load.err;
    EXPECT_EQ(load.EndJob(), 0);
    EXPECT_NE(load.out.find("first-job"), std::string::npos) << load.out;
    EXPECT_NE(load.out.find("second-job"), std::string::npos) << load.out;
    // The states of a job's start and end are the kit's own; the host never sees them.
    EXPECT_FALSE(Sent(load, 6));
    EXPECT_FALSE(Sent(load, 7));
}

// The job selects its output device again (the same string, and one of its own):
// each selection ends the device before it, and the page renders on the last one.
TEST(KelvJob, JobSelectsItsDeviceAgain) {
    tess_test::TempDir temp;
    KelvLoad load;
    ASSERT_TRUE(load.ok());
    ASSERT_EQ(load.Start(KelvLoad::BandRecord(temp.path().c_str(), 72)), 0) << load.out << load.err;
    const std::string job =
        "<< /OutputDevice qbxdevice >> setpagedevice\n"
        "<< /OutputDevice (qbxband;separations=1;bits=1;dpi=36.00;format=tif;color=CMYK) >> "
        "setpagedevice\n" +
        gsbridge_test::PostScriptProlog(288, 288, 1, 1, 0, 0) + kPage;
    EXPECT_EQ(load.Input(job), 0) << load.out << load.err;
    EXPECT_EQ(load.EndJob(), 0);
    ASSERT_EQ(load.streams.size(), 1u) << load.out << load.err;
    EXPECT_TRUE(load.streams[0].closed);
    EXPECT_EQ(load.streams[0].lines, 144);  // 4 inches at the second device's 36 dpi
    EXPECT_EQ(load.streams[0].received, 144);
}

// The host's cancel while a page renders: the kit polls in the page's
// interpretation and after every band, so an abort answered there ends the job
// at once, without the rest of the page.
TEST(KelvJob, AbortWhileAPageRendersEndsTheJobAtOnce) {
    tess_test::TempDir temp;
    KelvLoad load;
    ASSERT_TRUE(load.ok());
    kelv_config config = KelvLoad::BandRecord(temp.path().c_str(), 720);
    config.bandsize = 1 << 20;  // many bands
    ASSERT_EQ(load.Start(config), 0) << load.out << load.err;
    load.status_reply = [&load](int code) { return code == 3 && load.begun_pages > 0 ? 1 : 0; };
    std::string job = gsbridge_test::PostScriptProlog(612, 792, 1, 1, 0, 0);
    for (int i = 0; i < 200; ++i)
        job += "0 " + std::to_string(i % 5 * 0.2) + " 1 0 setcmykcolor 306 396 " + std::to_string(300 - i) +
               " 0 360 arc fill\n";
    job += "showpage\n" + job + "showpage\n";
    const int rc = load.Input(job);
    const auto returned = std::chrono::steady_clock::now();
    EXPECT_EQ(rc, 5) << load.err;
    ASSERT_TRUE(load.aborted);
    // A hang bound only: the latency is bench/cancel-latency.sh's.
    EXPECT_LT(std::chrono::duration<double>(returned - load.abort_time).count(), 10);
    // The first page stopped before its last band, and the second never began.
    EXPECT_EQ(load.begun_pages, 1);
    ASSERT_LE(load.streams.size(), 1u);
    for (const kelv_test::StreamRecord& stream : load.streams) {
        EXPECT_LT(stream.received, stream.lines);
        EXPECT_FALSE(stream.closed);
    }
    EXPECT_EQ(load.EndJob(), 0);
}

}  // namespace
