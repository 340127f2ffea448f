// A job of many pages renders a page's bands while the next page is read and
// recorded: its plates are those of one page at a time (one worker renders each
// page before the next is read), and a cancel in the middle of the job ends it.
// So for a PostScript job and for a PDF job, whose feed sets every page's size
// and places the document's page on it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"
#include "tests/tools/riptool/RipPlates.h"

namespace {

// Pages that differ in what they paint, so that a page rendered from another
// page's list shows.
std::string WritePages(const tess_test::TempDir& dir, int pages) {
    const std::string path = dir.file("pages.ps");
    std::ofstream ps(path);
    ps << "%!PS-Adobe-3.0\n%%Pages: " << pages << "\n";
    for (int i = 1; i <= pages; ++i) {
        ps << "%%Page: " << i << " " << i << "\n"
           << "0 0 0 1 setcmykcolor /Helvetica-Bold findfont 40 scalefont setfont 36 " << 700 - i * 20
           << " moveto (Page " << i << ") show\n"
           << "/Times-Roman findfont 11 scalefont setfont 0 1 29 { /j exch def 72 600 j 14 mul sub moveto "
              "(Text on every page, line after line, to keep the bands busy.) show } for\n"
           << "0 1 7 { /j exch def j 8 div " << i << " 7 div 0.3 0 setcmykcolor 36 j 40 mul add 60 30 " << 40 + i * 20
           << " rectfill } for\n"
           << "0.7 0.2 0 0 setcmykcolor 4 setlinewidth 40 200 moveto 560 " << 300 + i * 40 << " " << i * 30
           << " 100 540 300 curveto stroke\n"
           << "gsave 200 300 translate 120 80 scale 8 8 8 [8 0 0 -8 0 8] { (" << std::string(24, char('A' + i))
           << ") } false 3 colorimage grestore\nshowpage\n";
    }
    ps << "%%EOF\n";
    return path;
}

// The pages of `ps` distilled by Ghostscript into a PDF beside it; empty when that failed.
std::string Distilled(const std::string& ps) {
    const std::string pdf = ps.substr(0, ps.rfind('.')) + ".pdf";
    const std::string command =
        "gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pdfwrite -sPAPERSIZE=letter -sOutputFile='" + pdf + "' '" + ps + "'";
    return std::system(command.c_str()) == 0 ? pdf : std::string();
}

// The page files of a rip: the first page's name, then "-2", "-3" ... before ".tif".
std::vector<std::string> PageFiles(const tess_test::TempDir& dir, const std::string& stem) {
    std::vector<std::string> files;
    for (int page = 1;; ++page) {
        const std::string name = dir.file(stem + (page > 1 ? "-" + std::to_string(page) : "") + ".tif");
        if (!std::filesystem::exists(name)) return files;
        files.push_back(tess_test::ReadFileBytes(name));
    }
}

TEST(RipPagesInFlight, PlatesAreThoseOfOnePageAtATime) {
    tess_test::TempDir dir;
    constexpr int kPages = 7;
    const std::string ps = WritePages(dir, kPages), pdf = Distilled(ps);
    ASSERT_FALSE(pdf.empty());
    for (const auto& [input, bits] :
         {std::pair{ps, "--bits 1"}, {ps, "--bits 8"}, {pdf, "--bits 1"}, {pdf, "--bits 8"}}) {
        SCOPED_TRACE(input + " " + bits);
        const std::string mode = bits;
        ASSERT_EQ(rip_test::Rip(input, 150, {}, dir.file("one.tif"), dir.file("one.log"), mode + " --workers 1"), 0);
        const std::vector<std::string> one = PageFiles(dir, "one");
        ASSERT_EQ(one.size(), size_t(kPages));
        // Small band memories give every page bands for all the workers, so
        // that each page flies while the next is recorded.
        for (const char* workers : {" --workers 3 --bandsize 40000", " --workers 6 --bandsize 150000"}) {
            ASSERT_EQ(rip_test::Rip(input, 150, {}, dir.file("many.tif"), dir.file("many.log"), mode + workers), 0)
                << workers;
            const std::vector<std::string> many = PageFiles(dir, "many");
            ASSERT_EQ(many.size(), one.size()) << workers;
            for (size_t page = 0; page < one.size(); ++page)
                EXPECT_TRUE(many[page] == one[page]) << "page " << page + 1 << workers;
        }
    }
}

// A 1-bit plate's pixels lie in the order of the page, whichever thread turned
// its bands' bits round: on each page a narrow black bar three pixels wide, at
// a column inside a byte and lower down from page to page, comes out where it
// was painted and nowhere else, with one worker and with bands on several
// (small band memories: many bands a page, in flight while the next is read).
TEST(RipPagesInFlight, OneBitPlatesKeepTheOrderOfTheirPixels) {
    tess_test::TempDir dir;
    constexpr int kPages = 4;
    const std::string ps = dir.file("bars.ps");
    {
        std::ofstream out(ps);
        out << "%!PS-Adobe-3.0\n%%Pages: " << kPages << "\n";
        // At 144 dpi a point is two pixels: the bar covers columns 16 to 18 and
        // lines 200 * page to 200 * page + 99.
        for (int i = 1; i <= kPages; ++i) {
            out << "%%Page: " << i << " " << i << "\n0 0 0 1 setcmykcolor 8 " << 792 - 100 * i - 50
                << " 1.5 50 rectfill showpage\n";
        }
        out << "%%EOF\n";
    }
    for (const char* workers : {"--workers 1", "--workers 3 --bandsize 40000", "--workers 8 --bandsize 40000"}) {
        SCOPED_TRACE(workers);
        ASSERT_EQ(
            rip_test::Rip(ps, 144, {}, dir.file("bars.tif"), dir.file("bars.log"), std::string("--bits 1 ") + workers),
            0);
        for (int page = 1; page <= kPages; ++page) {
            SCOPED_TRACE("page " + std::to_string(page));
            const std::string file = dir.file(page > 1 ? "bars-" + std::to_string(page) + ".tif" : "bars.tif");
            rip_test::Plane black;
            ASSERT_TRUE(rip_test::ReadPlane(file, 3, false, &black));
            ASSERT_GT(black.height, 200 * kPages + 100);
            int misplaced = 0;
            for (int y = 0; y < black.height; ++y) {
                const bool bar_line = y >= 200 * page + 2 && y < 200 * page + 98;
                const bool near_bar = y >= 200 * page - 2 && y < 200 * page + 102;
                for (int x = 8; x < 32; ++x) {
                    const bool bar = x >= 16 && x <= 18;
                    if (bar && bar_line) misplaced += black.At(x, y) != 255;
                    else if (!bar || !near_bar) misplaced += black.At(x, y) != 0;
                }
            }
            EXPECT_EQ(misplaced, 0);
        }
    }
}

// The host tool answers the first poll from a given moment of the input call
// on with an abort: whichever page is being recorded and whichever is being
// handed to the device then, the job ends on it. The bound only guards
// against a job that never sees the cancel (bench/cancel-latency.sh times it).
TEST(RipPagesInFlight, ACancelInTheMiddleEndsTheJob) {
    tess_test::TempDir dir;
    const std::string ps = WritePages(dir, 40), pdf = Distilled(ps);
    ASSERT_FALSE(pdf.empty());
    for (const auto& [input, after_ms] : {std::pair{ps, 150}, {ps, 400}, {pdf, 150}, {pdf, 400}}) {
        SCOPED_TRACE(input + " cancelled after " + std::to_string(after_ms) + " ms");
        const std::string command = std::string(RIPTOOL) + " --lib " + KELV3NT_PATH + " --libdir " + KELV_LIBDIR +
                                    " --dpi 720 --bandsize 400000 --discard --abort-after " + std::to_string(after_ms) +
                                    " '" + input + "' 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        bool aborted = false;
        double latency = 0, wait = 0;
        char line[512];
        while (std::fgets(line, sizeof line, pipe) != nullptr) {
            if (std::sscanf(line, "abort latency: %lf s (asked %lf s", &latency, &wait) == 2) aborted = true;
        }
        EXPECT_EQ(pclose(pipe), 0) << command;
        // Forty pages at 720 dpi take far longer than the cancel's moment.
        EXPECT_TRUE(aborted);
        EXPECT_LT(latency, 10.0);
        EXPECT_LT(wait, 10.0);
    }
}

}  // namespace
