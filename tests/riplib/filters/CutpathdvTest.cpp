// The cut-path extraction filter on the scripted kit: the cut-path file byte
// for byte, and which paints go on down the chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "riplib/filters/cutpathdv.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_objects.h"
#include "riplib/kit/fake/FakeKit.h"
#include "tests/riplib/api/KelvTestHost.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

using fake_kit::Recorder;

namespace {

// A move or a line keeps its point in the first of three places, while a curve fills all three,
// with its end point last.
kit_segment Move(double x, double y) { return {KIT_SEG_MOVE, {{x, y}, {}, {}}}; }
kit_segment Line(double x, double y) { return {KIT_SEG_LINE, {{x, y}, {}, {}}}; }
kit_segment Curve(kit_point c1, kit_point c2, kit_point end) { return {KIT_SEG_CURVE, {c1, c2, end}}; }
kit_segment Close() { return {KIT_SEG_CLOSE, {}}; }

// A counted path of the segments; the caller drops it.
kit_path* PathOf(const std::vector<kit_segment>& segments) {
    // The constructor is given the room needed, and the number of segments in use is set
    // separately after the copy. An empty list gives a path with no segments.
    kit_path* path = kit_path_new(int(segments.size()));
    std::copy(segments.begin(), segments.end(), path->segments);
    path->nsegments = int(segments.size());
    return path;
}

std::string Operators(const std::vector<kit_segment>& segments) {
    kit_path* path = PathOf(segments);
    // The text is copied into a string of its own before the path is dropped.
    std::string text = cutpathdv_operators(path);
    kit_destroy(&path->header);
    return text;
}

TEST(CutpathdvOperators, PathsAsOperatorLines) {
    struct Case {
        const char* what;
        std::vector<kit_segment> segments;
        const char* text;
    };
    // A close is written as h only when more segments follow it. The v and y forms leave out a
    // control point that equals the curve's start or its end. Called with a path alone, the
    // function keeps y as given, so -2.25 stays -2.2500; the flip seen in the later tests does not
    // happen here. A tiny negative number keeps its sign when rounded: -0.00004 gives -0.0000.
    const Case cases[] = {
        {"closed triangle: no h for the last close",
         {Move(10, 10), Line(20, 10), Line(15, 20), Close()},
         "10.0000 10.0000 m\n20.0000 10.0000 l\n15.0000 20.0000 l\n"},
        {"two closed subpaths: one h, after the first",
         {Move(0, 0), Line(1, 0), Line(1, 1), Close(), Move(5, 5), Line(6, 5), Line(6, 6), Close()},
         "0.0000 0.0000 m\n1.0000 0.0000 l\n1.0000 1.0000 l\nh\n5.0000 5.0000 m\n6.0000 5.0000 l\n6.0000 6.0000 l\n"},
        {"a triangle without a close",
         {Move(0, 0), Line(3, 0), Line(0, 4)},
         "0.0000 0.0000 m\n3.0000 0.0000 l\n0.0000 4.0000 l\n"},
        {"curve whose first control point is its start: v",
         {Move(0, 0), Curve({0, 0}, {5, 10}, {10, 10})},
         "0.0000 0.0000 m\n5.0000 10.0000 10.0000 10.0000 v\n"},
        {"curve whose second control point is its end: y",
         {Move(0, 0), Curve({2, 8}, {10, 10}, {10, 10})},
         "0.0000 0.0000 m\n2.0000 8.0000 10.0000 10.0000 y\n"},
        {"general curve: c, after a continued line",
         {Move(0, 0), Line(1, 0), Curve({2, 1}, {3, 2}, {4, 4})},
         "0.0000 0.0000 m\n1.0000 0.0000 l\n2.0000 1.0000 3.0000 2.0000 4.0000 4.0000 c\n"},
        {"a lone move", {Move(1.5, -2.25)}, "1.5000 -2.2500 m\n"},
        {"a move and its close", {Move(7, 7), Close()}, "7.0000 7.0000 m\n"},
        {"a line after a close starts at the subpath's start",
         {Move(0, 0), Line(2, 0), Close(), Line(0, 3)},
         "0.0000 0.0000 m\n2.0000 0.0000 l\nh\n0.0000 0.0000 m\n0.0000 3.0000 l\n"},
        {"four decimals, as printf rounds them",
         {Move(0.123456, -0.00004), Line(1.99996, 2.5)},
         "0.1235 -0.0000 m\n2.0000 2.5000 l\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Operators(c.segments), c.text) << c.what;
}

TEST(CutpathdvNames, CutSeparationsWhateverTheCase) {
    struct Case {
        const char* colorant;
        const char* name;
    };
    // The whole name has to match: one letter more, as in Contours, or one less, as in Contou, is
    // no cut. Whatever the case of the input, the result has the one spelling that goes into the
    // file.
    const Case cases[] = {{"Contour", "Contour"},     {"contour", "Contour"},     {"CONTOUR", "Contour"},
                          {"Trimweave", "Trimweave"}, {"tRIMweave", "Trimweave"}, {"Contours", nullptr},
                          {"Contou", nullptr},        {"Cyan", nullptr}};
    for (const Case& c : cases) {
        const char* name = cutpathdv_cut_name(kit_name(c.colorant));
        // This comparison accepts two null pointers as equal, so the rows expecting no name need
        // no branch of their own.
        EXPECT_STREQ(name, c.name) << c.colorant;
    }
    EXPECT_EQ(cutpathdv_cut_name(nullptr), nullptr);
}

class CutpathdvTest : public ::testing::Test {
  protected:
    kelv_test::Library lib;
    tess_test::TempDir temp;
    // Declared before the recorder, which is given its address; likewise temp comes before path,
    // which is built from it. Members are initialised in the order of declaration.
    std::vector<std::string> log;
    Recorder below{"below", &log};
    std::string path = temp.file("cut.txt");

    void SetUp() override {
        ASSERT_EQ(lib.host.Register(), 0);
        // The recorder goes on the chain before the filter and so lies beneath it: its log shows
        // what the filter lets through.
        ASSERT_EQ(below.Install(&lib.kit.chain), 0);
        ASSERT_EQ(cutpathdv_install(&lib.kit.chain), 0);
        // The file name belongs to the whole process, not to the chain, so each test sets its own.
        cutpathdv_set_filename(path.c_str());
    }
    // fini clears the process-wide state for the next test.
    void TearDown() override { kit_remove_all(&lib.kit.chain); }

    // Sends the path down the chain as the current one, then fills or strokes it. The test's own
    // reference is dropped between the two, so the paint works on what the chain and kit have
    // kept. If the path call fails nothing is painted, and its error is returned.
    int Paint(const std::vector<kit_segment>& segments, bool stroke) {
        kit_path* p = PathOf(segments);
        int rc = kit_call(&device_procs::path, &lib.kit.chain, p, 0);
        kit_destroy(&p->header);
        if (rc == 0) rc = stroke ? lib.kit.Stroke() : lib.kit.Fill();
        return rc;
    }
    std::string File() { return tess_test::ReadFileBytes(path); }
    // Looks for the exact entry, for example below:fill. The log keeps growing, so a test clears
    // it when earlier paints would blur the answer.
    bool Painted(const char* slot) { return std::count(log.begin(), log.end(), std::string("below:") + slot) > 0; }
    bool FileExists() {
        // Opened for reading, so that asking does not create the file.
        FILE* f = std::fopen(path.c_str(), "r");
        if (f != nullptr) std::fclose(f);
        return f != nullptr;
    }
};

const std::vector<kit_segment> kTriangle = {Move(10, 10), Line(20, 10), Line(15, 20), Close()};

// The path is written the other way up than the kit's device space, measured up from the page
// rectangle's bottom edge.
TEST_F(CutpathdvTest, PageRectangleThenAContourStroke) {
    lib.kit.SetGray(1);
    // The rectangle gives the header and the flip. Its bottom edge is at 0 + 500, so the
    // triangle's y of 10 is written as 490 and its 20 as 480.
    ASSERT_EQ(lib.kit.Rect(0, 0, 1000, 500), 0);
    ASSERT_EQ(lib.kit.Fill(), 0);
    EXPECT_TRUE(Painted("fill"));  // the rectangle is painted
    log.clear();
    lib.kit.SetSeparation("Contour", 1);
    ASSERT_EQ(Paint(kTriangle, true), 0);
    EXPECT_FALSE(Painted("stroke"));  // the cut is not
    lib.kit.PageEnd();
    EXPECT_EQ(File(),
              "0.000000 0.000000 1000.000000 500.000000\n"
              "Contour sc\n"
              "10.0000 490.0000 m\n20.0000 490.0000 l\n15.0000 480.0000 l\n"
              "s\n");
}

// The host reads the file when the page's last band is out, before the page ends.
TEST_F(CutpathdvTest, TheCutIsInTheFileBeforeThePageEnds) {
    lib.kit.SetSeparation("Contour", 1);
    ASSERT_EQ(Paint(kTriangle, false), 0);
    // Without a page rectangle y is still written upward, from 0.
    EXPECT_EQ(File(),
              "0.000000 0.000000 0.000000 0.000000\nContour sc\n"
              "10.0000 -10.0000 m\n20.0000 -10.0000 l\n15.0000 -20.0000 l\nf\n");
    lib.kit.PageEnd();
}

TEST_F(CutpathdvTest, MixedCaseNamesFillsAndNoRectangle) {
    // The tint of 0.5 leaves no trace in the file: the cut is written in the same form as one at
    // full tint.
    lib.kit.SetSeparation("trimWEAVE", 0.5);
    ASSERT_EQ(Paint({Move(1, 2), Line(3, 4)}, false), 0);
    lib.kit.SetSeparation("CONTOUR", 1);
    // The first control point equals the start, so the v form is still chosen with the flip in
    // place. Only the other control point's y changes sign, from 1 to -1.
    ASSERT_EQ(Paint({Move(0, 0), Curve({0, 0}, {1, 1}, {2, 0})}, true), 0);
    EXPECT_FALSE(Painted("fill"));
    EXPECT_FALSE(Painted("stroke"));
    // The job ends here without a page end. Both cuts must be in the file, in the order painted
    // and under a single header.
    lib.kit.EndJob();
    EXPECT_EQ(File(),
              "0.000000 0.000000 0.000000 0.000000\n"
              "Trimweave sc\n1.0000 -2.0000 m\n3.0000 -4.0000 l\nf\n"
              "Contour sc\n0.0000 0.0000 m\n1.0000 -1.0000 2.0000 0.0000 v\ns\n");
}

// Contours is included because it begins with a cut name and must still be treated as an ordinary
// colour.
TEST_F(CutpathdvTest, OtherColoursArePaintedAndNotWritten) {
    for (const char* colorant : {"Cyan", "Gold", "Contours"}) {
        log.clear();
        lib.kit.SetSeparation(colorant, 1);
        ASSERT_EQ(Paint(kTriangle, false), 0);
        ASSERT_EQ(Paint(kTriangle, true), 0);
        EXPECT_TRUE(Painted("fill")) << colorant;
        EXPECT_TRUE(Painted("stroke")) << colorant;
    }
    lib.kit.SetCMYK(0, 0, 0, 1);
    ASSERT_EQ(Paint(kTriangle, true), 0);
    // The file is created by the first cut, so a job without one leaves none behind.
    EXPECT_FALSE(FileExists());
}

// Rectangles count in whatever ordinary colour they are painted, and a later one replaces an
// earlier one until the first cut writes the header.
TEST_F(CutpathdvTest, TheHeaderTakesTheLastRectangleBeforeTheFirstCut) {
    lib.kit.SetGray(1);
    ASSERT_EQ(lib.kit.Rect(0, 0, 100, 100), 0);
    ASSERT_EQ(lib.kit.Fill(), 0);
    lib.kit.SetCMYK(1, 0, 0, 0);
    ASSERT_EQ(lib.kit.Rect(5, 6, 50, 60), 0);
    ASSERT_EQ(lib.kit.Fill(), 0);
    // A triangle is no rectangle: the one before stays.
    ASSERT_EQ(Paint(kTriangle, false), 0);
    lib.kit.SetSeparation("Contour", 1);
    ASSERT_EQ(Paint({Move(1, 1), Line(2, 2)}, true), 0);
    // Rectangles after the header change nothing.
    lib.kit.SetGray(0);
    ASSERT_EQ(lib.kit.Rect(0, 0, 9, 9), 0);
    ASSERT_EQ(lib.kit.Fill(), 0);
    lib.kit.PageEnd();
    // The rectangle starts at y 6 and is 60 high, so its bottom edge is at 66: the cut's y of 1
    // becomes 65 and its 2 becomes 64.
    EXPECT_EQ(File(), "5.000000 6.000000 50.000000 60.000000\nContour sc\n1.0000 65.0000 m\n2.0000 64.0000 l\ns\n");
}

TEST_F(CutpathdvTest, CutPathsAfterThePageEndAreDroppedWithANotice) {
    lib.kit.SetSeparation("Contour", 1);
    ASSERT_EQ(Paint({Move(1, 1), Line(2, 2)}, true), 0);
    ASSERT_EQ(lib.kit.PageEnd(), 0);
    // Kept for comparison, since the later cuts must leave the file byte for byte as it was.
    const std::string first_page = File();
    log.clear();
    ASSERT_EQ(Paint({Move(3, 3), Line(4, 4)}, true), 0);
    // A second late cut, a fill this time, shows that the notice is given once and not for each
    // path dropped.
    ASSERT_EQ(Paint({Move(5, 5), Line(6, 6)}, false), 0);
    EXPECT_FALSE(Painted("stroke"));
    EXPECT_EQ(File(), first_page);
    EXPECT_EQ(lib.host.out, "Warning: cut paths after the end of the first page are not written\n");
}

// An empty path in a cut colour is still held back from the device below, but it does not count as
// the first cut, so neither file nor header is made.
TEST_F(CutpathdvTest, AnEmptyPathWritesNothing) {
    lib.kit.SetSeparation("Contour", 1);
    ASSERT_EQ(Paint({}, true), 0);
    EXPECT_FALSE(Painted("stroke"));
    EXPECT_FALSE(FileExists());
}

TEST_F(CutpathdvTest, AFileThatCannotBeOpenedFailsThePaint) {
    // Replaces the name given in SetUp with one in a folder that does not exist. Setting the name
    // reports nothing; the failure shows when a cut is painted.
    cutpathdv_set_filename(temp.file("no/such/folder/cut.txt").c_str());
    lib.kit.SetSeparation("Contour", 1);
    EXPECT_EQ(Paint(kTriangle, true), KIT_E_ioerror);
    // The cut is not passed down as an ordinary stroke when its file fails.
    EXPECT_FALSE(Painted("stroke"));
}

}  // namespace
