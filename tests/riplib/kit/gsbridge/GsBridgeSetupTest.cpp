#include <gtest/gtest.h>

#include <string>

#include "tests/riplib/kit/gsbridge/GsTestHost.h"
#include "tests/riplib/kit/gsbridge/ProgramPostScript.h"
#include "tests/support/FileBytes.h"

namespace gsbridge_test {
namespace {

using gsbridge::GsResult;

// A spot renamed as the program renames it, and a cut contour that is cut, not printed.
const std::vector<Channel> kChannels = {{"Cyan", "Cyan"},     {"Magenta", "Magenta"},
                                        {"Yellow", "Yellow"}, {"Black", "Black"},
                                        {"RedSpot", "Red"},   {"CutContour", "CutContour", Cut::Line}};

// The default screening text of a whole job, with the RGB entries the program appends.
const std::vector<ScreenEntry> kScreens = {{"Cyan", 50, 108, "Ellipse"},   {"Magenta", 50, 162, "Ellipse"},
                                           {"Yellow", 50, 90, "Ellipse"},  {"Black", 50, 45, "Ellipse"},
                                           {"Default", 50, 45, "Ellipse"}, {"Red", 50, 108, "Ellipse"},
                                           {"Green", 50, 162, "Ellipse"},  {"Blue", 50, 90, "Ellipse"}};

// A page of the input: the spot colour "Red" of the file, a CMYK fill and text.
const char kPage[] =
    "0 1 1 0 (Red) findcmykcustomcolor 0.5 setcustomcolor 100 100 200 200 rectfill\n"
    "0.2 0.4 0.6 0.1 setcmykcolor 300 300 100 100 rectfill\n"
    "/Helvetica findfont 24 scalefont setfont 100 500 moveto (Tessaline) show\n"
    "0 0 0 1 (CutContour) findcmykcustomcolor 1 setcustomcolor 300 500 50 0 360 arc stroke\n";

TEST(GsBridgeSetup, ProgramSetUpTextsRunAndSetThePageState) {
    GsTestHost host;
    ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
    for (const std::string& text :
         {ChannelsText(kChannels, true), ScreeningText(kScreens), PageDeviceText(1, true, false),
          OverprintText(true, false, false), PostScriptProlog(595, 842, 1, 1, 0, 0) + kPage,
          std::string("\nsystemdict /showpage get exec\n")}) {
        ASSERT_EQ(host.Feed(text), GsResult::Ok) << text << "\n" << host.out << host.err;
    }
    EXPECT_EQ(host.bridge.EndJob(), GsResult::Ok) << host.err;
    ASSERT_EQ(host.pages.size(), 1u) << host.out;

    const kitapi::PageState& state = host.pages[0].state;
    const std::vector<std::string> plates = {"Cyan", "Magenta", "Yellow", "Black", "RedSpot", "Shape mask"};
    EXPECT_EQ(state.separationOrder, plates);
    EXPECT_EQ(state.separationColorNames,
              std::vector<std::string>({"Cyan", "Magenta", "Yellow", "Black", "RedSpot", "Contour", "Shape mask"}));
    EXPECT_DOUBLE_EQ(state.pageWidth, 595);
    EXPECT_DOUBLE_EQ(state.pageHeight, 842);
    EXPECT_EQ(state.orientation, 1);
    EXPECT_TRUE(state.mirrorPrint);
    EXPECT_FALSE(state.negativePrint);
    EXPECT_TRUE(state.blackOverprint);
    EXPECT_FALSE(state.cmykOverprint);
    EXPECT_TRUE(state.lockScreens);
    ASSERT_EQ(state.screens.size(), kScreens.size());
    for (const ScreenEntry& entry : kScreens) {
        ASSERT_EQ(state.screens.count(entry.name), 1u) << entry.name;
        const kitapi::PageScreen& screen = state.screens.at(entry.name);
        EXPECT_DOUBLE_EQ(screen.frequency, entry.frequency) << entry.name;
        EXPECT_DOUBLE_EQ(screen.angle, entry.angle) << entry.name;
        EXPECT_EQ(screen.spotFunction, entry.spot) << entry.name;
    }
    // The spot procedure mapped the file's "Red" onto the plate "RedSpot", and the
    // cut-out plate was painted by the program's BeginPage.
    std::string pdf = host.pageBytes.at(0);
    EXPECT_NE(pdf.find("/RedSpot"), std::string::npos);
    EXPECT_NE(pdf.find("/Shape#20mask"), std::string::npos);
    // The cut contour went out as the cut channel's colour, its circle flattened.
    EXPECT_NE(pdf.find("/Contour"), std::string::npos);
}

TEST(GsBridgeSetup, LockedScreensIgnoreTheJobsHalftones) {
    GsTestHost host;
    ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
    ASSERT_EQ(host.Feed(ScreeningText({{"Black", 65, 45, "Round"}})), GsResult::Ok) << host.err;
    EXPECT_EQ(host.Feed("100 30 { dup mul exch dup mul add 1 exch sub } setscreen\n"
                        "currentscreen pop pop ==\n"),
              GsResult::Ok)
        << host.err;
    EXPECT_EQ(host.bridge.pageState().screens.at("Black").frequency, 65);
    EXPECT_EQ(host.bridge.pageState().screens.at("Default").spotFunction, "Round");

    // Unlocked, a procedure that is not in the screen dictionary goes over as samples.
    EXPECT_EQ(host.Feed("<< /LockScreens false >> setuserparams\n"
                        "100 30 { dup mul exch dup mul add 2 div } setscreen\n"),
              GsResult::Ok)
        << host.err;
    const kitapi::PageScreen& screen = host.bridge.pageState().screens.at("Default");
    EXPECT_EQ(screen.frequency, 100);
    EXPECT_EQ(screen.angle, 30);
    EXPECT_EQ(screen.spotFunction, "");
    ASSERT_EQ(screen.sampledSize, 16);
    EXPECT_NEAR(screen.sampledSpot.front(), (2 * 0.9375 * 0.9375) / 2, 1e-6);  // x = y = -15/16
    EXPECT_EQ(host.lastScreens.count("Default"), 1u);
}

TEST(GsBridgeSetup, ColorScreensGoToTheProcessColorants) {
    GsTestHost host;
    ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
    EXPECT_EQ(host.Feed("LumetraScreenDict begin 10 15 /Round load 20 75 /Line load 30 0 /Cross load "
                        "40 45 /Diamond load end setcolorscreen\n"),
              GsResult::Ok)
        << host.err;
    const auto& screens = host.bridge.pageState().screens;
    const std::pair<const char*, const char*> expected[] = {
        {"Cyan", "Round"}, {"Magenta", "Line"}, {"Yellow", "Cross"}, {"Black", "Diamond"}};
    ASSERT_EQ(screens.size(), 4u);
    double frequency = 10;
    for (const auto& [colorant, spot] : expected) {
        EXPECT_EQ(screens.at(colorant).spotFunction, spot) << colorant;
        EXPECT_EQ(screens.at(colorant).frequency, frequency) << colorant;
        frequency += 10;
    }
}

}  // namespace
}  // namespace gsbridge_test

namespace {

using gsbridge::GsResult;
using gsbridge_test::GsTestHost;

// HWResolution is offered to the kit before the page state takes it: the device
// may keep its own resolution (taken), change the value, or refuse it.
TEST(GsBridgeSetup, HwResolutionIsOfferedToTheDeviceFirst) {
    struct Case {
        const char* name;
        gsbridge::GsKeyReply answer;
        double changeTo;  // > 0: the device changes the value
        double expected;  // the page state's resolution afterwards
        const char* error;
    };
    const Case cases[] = {
        {"accepted", {}, 0, 600, nullptr},
        {"taken", {"", true}, 0, 0, nullptr},
        {"changed", {}, 300, 300, nullptr},
        {"refused", {"rangecheck", false}, 0, 0, "/rangecheck"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GsTestHost host;
        int offered = 0;
        host.keyAnswer = [&](gsbridge::GsToken& value) {
            ++offered;
            if (c.changeTo > 0)
                value.elements = {gsbridge::GsToken::Real(c.changeTo), gsbridge::GsToken::Real(c.changeTo)};
            return c.answer;
        };
        ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
        offered = 0;
        // The page size is the page state's alone: only the resolution is offered.
        EXPECT_EQ(host.Feed("{ << /HWResolution [ 600 600 ] /PageSize [ 612 792 ] >> setpagedevice } stopped\n"
                            "{ $error /errorname get == } if\n"),
                  GsResult::Ok)
            << host.err;
        EXPECT_EQ(host.bridge.EndJob(), GsResult::Ok);
        EXPECT_EQ(offered, 1);
        EXPECT_EQ(host.bridge.pageState().xResolution, c.expected);
        EXPECT_EQ(host.bridge.pageState().yResolution, c.expected);
        if (c.error != nullptr) {
            EXPECT_TRUE(host.out.find(c.error) != std::string::npos) << host.out;
        }
    }
}

}  // namespace
