#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "tests/riplib/kit/gsbridge/GsTestHost.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileBytes.h"

namespace gsbridge_test {
namespace {

using gsbridge::GsResult;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(GsBridgeJob, StartRunsInitWhichOpensTheDeviceThroughQbxdevice) {
    GsTestHost host;
    ASSERT_EQ(host.Start(), GsResult::Ok) << host.out << host.err;
    EXPECT_EQ(host.err, "");
    ASSERT_EQ(host.openedDevices.size(), 1u) << host.out;
    EXPECT_EQ(host.openedDevices[0], host.deviceString);
    EXPECT_EQ(host.bridge.pageState().processColorModel, "DeviceCMYK");
    EXPECT_TRUE(host.bridge.pageState().separations);

    // The operators answer from the record as it is at the time of the call.
    host.deviceString = "qbxpage;dpi=72.00";
    EXPECT_EQ(host.Feed("qbxdevice print ( ) print statusdict /processcolors get ==\n"), GsResult::Ok) << host.err;
    EXPECT_EQ(host.bridge.EndJob(), GsResult::Ok);
    EXPECT_TRUE(Contains(host.out, "qbxpage;dpi=72.00 4")) << host.out;
}

// The library's own start-up files, under a folder whose name needs escaping in
// PostScript: every kind starts from them and takes its job (the writers' files
// run the common one by its path).
TEST(GsBridgeJob, EveryKindStartsFromTheLibrarysFilesInAnyFolder) {
    tess_test::TempDir library;
    const std::string folder = library.file("kelv (\xc3\xa9) \\");
    const std::filesystem::path built = std::filesystem::path(LibraryFolder()).parent_path();
    for (const char* root : {"lib", "distlib", "xlatlib"}) {
        std::filesystem::create_directories(folder + "/" + root);
        std::filesystem::copy(built / root, folder + "/" + root);
    }
    for (gsbridge::GsKind kind : {gsbridge::GsKind::Render, gsbridge::GsKind::Distill, gsbridge::GsKind::Ps2ps}) {
        SCOPED_TRACE(int(kind));
        GsTestHost host;
        gsbridge::GsStartOptions options = host.Options();
        options.kind = kind;
        options.startCommand = StartCommand(kind);
        for (const char* root : {"lib", "distlib", "xlatlib"})
            options.roots["%" + std::string(root) + "%"] = folder + "/" + root + "/";
        options.outputFile = host.temp.file("out");
        ASSERT_EQ(host.bridge.Start(options), GsResult::Ok) << host.out << host.err;
        EXPECT_EQ(host.Feed("0 0 1 0 setcmykcolor 72 72 144 144 rectfill showpage\n"), GsResult::Ok) << host.err;
        EXPECT_EQ(host.bridge.EndJob(), GsResult::Ok);
        host.bridge.Shutdown();
        if (kind == gsbridge::GsKind::Render) EXPECT_EQ(host.pages.size(), 1u) << host.out;
        else EXPECT_GT(std::filesystem::file_size(options.outputFile), 0u) << host.out;
    }
}

// The graphics state a job can go back to holds the page writer: a page after
// grestoreall is written and reaches the kit.
TEST(GsBridgeJob, GrestoreallKeepsThePageWriter) {
    GsTestHost host;
    ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
    EXPECT_EQ(host.Feed("grestoreall 0 0 1 0 setcmykcolor 72 72 144 144 rectfill showpage\n"), GsResult::Ok)
        << host.err;
    EXPECT_EQ(host.bridge.EndJob(), GsResult::Ok);
    EXPECT_EQ(host.pages.size(), 1u) << host.out << host.err;
}

TEST(GsBridgeJob, DeviceThatRefusesItsOpenGivesConfigurationError) {
    GsTestHost host;
    host.deviceOpenResult = -1;
    EXPECT_EQ(host.Start(), GsResult::Flushed);
    EXPECT_TRUE(Contains(host.err, "configurationerror")) << host.err;
    // A job that names a device later fails the same way.
    GsTestHost later;
    ASSERT_EQ(later.Start(), GsResult::Ok) << later.err;
    later.deviceOpenResult = -1;
    EXPECT_EQ(later.Feed("<< /OutputDevice (qbxnothing;x=1) >> setpagedevice\n"), GsResult::Flushed);
    EXPECT_EQ(later.openedDevices.back(), "qbxnothing;x=1");
}

TEST(GsBridgeJob, PostScriptErrorFlushesTheJobAndLaterJobsRun) {
    {
        GsTestHost host;
        ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
        EXPECT_EQ(host.Feed("1 2 nosuchoperator\n(after) print\n"), GsResult::Flushed);
        EXPECT_TRUE(Contains(host.err, "undefined in nosuchoperator")) << host.err;
        EXPECT_EQ(host.statuses, std::vector<int>{5});
        EXPECT_FALSE(Contains(host.out, "after"));
        // Input is ignored until the job ends.
        EXPECT_EQ(host.Feed("(ignored) print flush\n"), GsResult::Flushed);
        EXPECT_EQ(host.bridge.EndJob(), GsResult::Ok);
        EXPECT_FALSE(Contains(host.out, "ignored"));

        EXPECT_EQ(host.Feed("count == (second job) print\n"), GsResult::Ok) << host.err;
        EXPECT_EQ(host.bridge.EndJob(), GsResult::Ok);
        EXPECT_TRUE(Contains(host.out, "0\nsecond job")) << host.out;
    }
    // A new load in the same process starts from scratch.
    GsTestHost next;
    ASSERT_EQ(next.Start(), GsResult::Ok) << next.err;
    EXPECT_EQ(next.Feed("(new load) print\n"), GsResult::Ok);
    EXPECT_EQ(next.bridge.EndJob(), GsResult::Ok);
    EXPECT_TRUE(Contains(next.out, "new load"));
}

TEST(GsBridgeJob, ChunksSplitInsideTokensAndCommentsJoinUp) {
    GsTestHost host;
    ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
    const std::string job = "(a b) qbxcomment 1234 4321 add ==\n%%PlateColor: Cyan\n(spl it) print\n";
    // Every split point: numbers, strings, names and the comment line are cut somewhere.
    for (size_t cut = 1; cut < job.size(); cut += 7) {
        host.out.clear();
        host.comments.clear();
        EXPECT_EQ(host.Feed(job.substr(0, cut)), GsResult::Ok) << cut;
        EXPECT_EQ(host.Feed(job.substr(cut)), GsResult::Ok) << cut;
        EXPECT_EQ(host.bridge.EndJob(), GsResult::Ok) << host.err;
        EXPECT_EQ(host.out, "5555\nspl it") << cut;
        EXPECT_EQ(host.comments, (std::vector<std::string>{"a b", "PlateColor: Cyan"})) << cut;
    }
}

TEST(GsBridgeJob, CommentsReachTheKitInDocumentOrder) {
    GsTestHost host;
    ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
    EXPECT_EQ(host.Feed("(first) qbxcomment\n%ALDImageFileName: pic.tif\r\n%%PlateColor: Black  \n"
                        "%%Plate: not one of ours\n(last) qbxcomment\n"),
              GsResult::Ok)
        << host.err;
    EXPECT_EQ(host.comments,
              (std::vector<std::string>{"first", "ALDImageFileName: pic.tif", "PlateColor: Black", "last"}));
}

TEST(GsBridgeJob, OperatorStubsCheckTheirOperands) {
    GsTestHost host;
    ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
    EXPECT_EQ(host.Feed("{ qbxcomment } stopped { $error /errorname get == } if count ==\n"
                        "{ 5 qbxcomment } stopped { $error /errorname get == } if count ==\n"
                        "clear { 5 PDFregister } stopped { $error /errorname get == } if count ==\n"),
              GsResult::Ok)
        << host.err;
    EXPECT_EQ(host.bridge.EndJob(), GsResult::Ok);
    EXPECT_EQ(host.out, "/stackunderflow\n0\n/typecheck\n1\n/typecheck\n1\n");
    EXPECT_TRUE(host.comments.empty());
}

TEST(GsBridgeJob, MissingFontsAndJpegImagesSendPreflightComments) {
    GsTestHost host;
    ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
    EXPECT_EQ(host.Feed("/NoSuchFontAnywhere findfont dup /SubstFontName get == 12 scalefont setfont\n"
                        "/Helvetica findfont /SubstFontName known ==\n"
                        "(data) /DCTDecode filter pop\n"),
              GsResult::Ok)
        << host.err;
    EXPECT_EQ(host.bridge.EndJob(), GsResult::Ok);
    EXPECT_TRUE(Contains(host.out, "/OstrelMissingFont\nfalse\n")) << host.out;
    EXPECT_EQ(host.comments, (std::vector<std::string>{"PREFLIGHT: MISSINGFONT", "PREFLIGHT: JPEG"}));
}

// A CIE-based colour space sends CIEVECTOR when it is set and CIEIMAGE for each
// dictionary image painted in it; device spaces send nothing.
TEST(GsBridgeJob, CieColoursAndImagesSendPreflightComments) {
    GsTestHost host;
    ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
    EXPECT_EQ(host.Feed("/DeviceRGB setcolorspace [ /DeviceGray ] setcolorspace\n"
                        "[ /CIEBasedA << /WhitePoint [ 0.9505 1 1.089 ] >> ] setcolorspace\n"
                        "<< /ImageType 1 /Width 1 /Height 1 /BitsPerComponent 8 /Decode [ 0 1 ]\n"
                        "   /ImageMatrix [ 1 0 0 1 0 0 ] /DataSource (\\200) >> image\n"
                        "/DeviceGray setcolorspace 1 1 8 [ 1 0 0 1 0 0 ] (\\200) image\n"
                        "<< /ImageType 1 /Width 1 /Height 1 /BitsPerComponent 8 /Decode [ 0 1 ]\n"
                        "   /ImageMatrix [ 1 0 0 1 0 0 ] /DataSource (\\200) >> image\n"),
              GsResult::Ok)
        << host.err;
    EXPECT_EQ(host.bridge.EndJob(), GsResult::Ok);
    EXPECT_EQ(host.comments, (std::vector<std::string>{"PREFLIGHT: CIEVECTOR", "PREFLIGHT: CIEIMAGE"}));
}

TEST(GsBridgeJob, PdfRegisterHandsTheDocumentToTheKit) {
    GsTestHost host;
    ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
    EXPECT_EQ(host.Feed("(%os%" + tess_test::CorpusFile("text_graphic_image.pdf") +
                        ") () cvn PDFfile dup 1 PDFpagerotation == PDFregister count ==\n"),
              GsResult::Ok)
        << host.err;
    EXPECT_EQ(host.bridge.EndJob(), GsResult::Ok);
    EXPECT_EQ(host.out, "0\n0\n");
    EXPECT_EQ(host.operatorCalls.back(), "PDFregister");
}

TEST(GsBridgeJob, SideChannelLinesWithoutTheLoadTokenAreIgnored) {
    GsTestHost host;
    ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
    size_t devices = host.openedDevices.size();
    EXPECT_EQ(host.Feed("(\\033QBX 0123456789abcdef0123456789abcdef OutputDevice s41\\n) print flush\n"
                        "(\\033QBX qbxdevice\\n) print flush (%stdin) (r) file 100 string readline == ==\n"
                        "(\\033QBX) print flush ( junk\\n) print (still here) print\n"),
              GsResult::Ok)
        << host.err;
    EXPECT_EQ(host.bridge.EndJob(), GsResult::Ok);
    EXPECT_EQ(host.openedDevices.size(), devices);
    EXPECT_EQ(host.operatorCalls, (std::vector<std::string>{"qbxcolorspace", "qbxdevice", "qbxcolorspace",
                                                            "qbxseparations", "qbxnegativeprint", "qbxhalftonetype"}));
    EXPECT_TRUE(Contains(host.out, "false\n()\n")) << host.out;  // the forger reads nothing back
    EXPECT_TRUE(Contains(host.out, "still here"));
}

// Deleting, renaming or writing outside the permitted folders fails and leaves the file alone.
TEST(GsBridgeJob, FilesOutsideThePermittedFoldersAreUntouchable) {
    tess_test::TempDir outside;
    tess_test::WriteFileBytes(outside.file("victim"), "keep");
    const std::string victim = outside.file("victim");
    const std::string attempts[] = {
        "(" + victim + ") deletefile", "(" + victim + ") (" + outside.file("moved") + ") renamefile",
        "(" + victim + ") (w) file",   "(" + outside.file("new") + ") (w) file",
        "(" + victim + ") (r) file",
    };
    for (const std::string& attempt : attempts) {
        GsTestHost host;
        ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
        EXPECT_EQ(host.Feed(attempt + "\n"), GsResult::Flushed) << attempt;
        EXPECT_TRUE(Contains(host.err, "invalidfileaccess")) << attempt << ": " << host.err;
        EXPECT_EQ(tess_test::ReadFileBytes(victim), "keep") << attempt;
        EXPECT_FALSE(std::filesystem::exists(outside.file("moved")));
        EXPECT_FALSE(std::filesystem::exists(outside.file("new")));
    }
    // The job's own temporary folder is writable.
    GsTestHost host;
    ASSERT_EQ(host.Start(), GsResult::Ok);
    EXPECT_EQ(host.Feed("(" + host.temp.file("mine") + ") (w) file dup (x) writestring closefile\n"), GsResult::Ok)
        << host.err;
    EXPECT_EQ(tess_test::ReadFileBytes(host.temp.file("mine")), "x");
}

std::string LargeJob(size_t lines) {
    std::string job = "/n 0 def\n";
    for (size_t i = 0; i < lines; ++i) job += "/n n 1 add def % a line of padding for a large file\n";
    return job + "(fed to the end) print\n";
}

// Waits, at most `bound` (a hang bound), until the file holds `text`.
bool WaitForFile(const std::string& path, const std::string& text, std::chrono::seconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < until) {
        // The job may take the file away between the look and the read.
        try {
            if (tess_test::ReadFileBytes(path) == text) return true;
        } catch (const std::exception&) {}
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// A page renders while the interpreter goes on with the job: here the job
// takes its page file away and writes something else under its name. The page
// is still the file the bridge checked, the pages come in order, and each
// page's state is its own.
TEST(GsBridgeJob, TheInterpreterGoesOnWhileAPageRendersFromTheFileItWrote) {
    GsTestHost host;
    ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
    const std::string first = host.temp.file("qbxpage1.pdf");
    std::string read_first;
    bool replaced = false;
    host.onPage = [&](const kitapi::PageDone& page) {
        if (page.pageNumber != 1) return std::string();
        replaced = WaitForFile(page.pdfPath, "not a page", std::chrono::seconds(20));
        char head[5] = {};
        if (page.pdfFile >= 0 && ::pread(page.pdfFile, head, 4, 0) == 4) read_first = head;
        return std::string();
    };
    const std::string job = "72 72 144 144 rectfill showpage\n(" + first + ") deletefile (" + first +
                            ") (w) file dup (not a page) writestring closefile\n"
                            "<< /PageSize [300 400] >> setpagedevice showpage showpage\n";
    EXPECT_EQ(host.Feed(job), GsResult::Ok) << host.err;
    EXPECT_EQ(host.bridge.EndJob(), GsResult::Ok) << host.err;
    EXPECT_TRUE(replaced) << "the interpreter waited while the first page rendered";
    EXPECT_EQ(read_first, "%PDF");
    ASSERT_EQ(host.pages.size(), 3u) << host.out << host.err;
    for (size_t i = 0; i < host.pages.size(); ++i) {
        EXPECT_EQ(host.pages[i].pageNumber, int(i) + 1);
    }
    EXPECT_EQ(host.pages[0].state.pageWidth, 612);
    EXPECT_EQ(host.pages[1].state.pageWidth, 300);
}

// A page's file goes once the page is out, so the job's pages together may
// take more than its disk budget; a name the job put a file of its own under
// keeps it.
TEST(GsBridgeJob, APagesFileGoesOnceThePageIsOut) {
    GsTestHost host;
    gsbridge::GsStartOptions options = host.Options();
    options.diskBudget = 2 << 20;
    ASSERT_EQ(host.bridge.Start(options), GsResult::Ok) << host.err;
    // Twelve pages of a 250 KB image that does not compress: 3 MB in all.
    std::string job =
        "/seed 1 def /rows [ 4 { 63000 string 0 1 62999 { 1 index exch /seed seed 75 mul 74 add 65537 mod def "
        "seed 256 mod put } for } repeat ] def /row 0 def\n"
        "/picture { gsave 500 400 scale 600 420 8 [600 0 0 -420 0 420] { rows row get /row row 1 add 4 mod def } "
        "image grestore } def\n";
    for (int page = 1; page <= 12; ++page) job += "picture showpage\n";
    size_t largest = 0;
    host.onPage = [&](const kitapi::PageDone& page) {
        largest = std::max(largest, size_t(std::filesystem::file_size(page.pdfPath)));
        // The job could do this while its page renders.
        if (page.pageNumber == 12) {
            std::filesystem::remove(page.pdfPath);
            tess_test::WriteFileBytes(page.pdfPath, "mine");
        }
        return std::string();
    };
    EXPECT_EQ(host.Feed(job), GsResult::Ok) << host.err;
    EXPECT_EQ(host.bridge.EndJob(), GsResult::Ok) << host.err;
    EXPECT_EQ(host.pages.size(), 12u) << host.err;
    EXPECT_GT(largest, size_t(200000));
    for (int page = 1; page < 12; ++page)
        EXPECT_FALSE(std::filesystem::exists(host.temp.file("qbxpage" + std::to_string(page) + ".pdf"))) << page;
    EXPECT_EQ(tess_test::ReadFileBytes(host.temp.file("qbxpage12.pdf")), "mine");
}

// A page that fails ends the job with its error, though the interpreter had
// gone on: nothing after the page renders, and the next job rips in a new
// interpreter. The host's abort while a page renders ends the job as an
// interrupt, the job's time limit as its timeout.
TEST(GsBridgeJob, APageThatFailsEndsTheJobWithItsError) {
    struct Case {
        const char* answer;  // the page's error
        const char* report;  // in the job's error
    };
    const Case cases[] = {{"ioerror", "ioerror: page 1 could not be rendered"},
                          {"interrupt", "Unrecoverable error: interrupt"},
                          {"timeout", "Unrecoverable error: timeout"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        GsTestHost host;
        ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
        host.onPage = [&](const kitapi::PageDone& page) {
            if (std::string(c.answer) == "interrupt") host.pollAnswer = 1;
            return page.pageNumber == 1 ? std::string(c.answer) : std::string();
        };
        const std::string job =
            std::string(std::string(c.answer) == "timeout" ? "statusdict begin 1 setjobtimeout end\n" : "") +
            "showpage showpage showpage (after) print\n";
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(host.Feed(job), GsResult::Flushed);
        // The timeout's page answers at once: the job ends without waiting for its limit.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(host.pages.size(), 1u);
        EXPECT_TRUE(Contains(host.err, c.report)) << host.err;
        EXPECT_FALSE(Contains(host.out, "after"));
        EXPECT_EQ(host.statuses.back(), 5);
        host.pollAnswer = 0;
        EXPECT_EQ(host.bridge.EndJob(), GsResult::Ok);
        host.onPage = nullptr;
        EXPECT_EQ(host.Feed("showpage\n"), GsResult::Ok) << host.err;
        EXPECT_EQ(host.bridge.EndJob(), GsResult::Ok);
        EXPECT_EQ(host.pages.size(), 2u) << host.err;
    }
}

// Serves the interpreter as the render's polls do until `done` holds, at most
// `bound` (a hang bound); false when it did not come to hold.
bool ServeUntil(GsTestHost& host, const std::function<bool()>& done, std::chrono::seconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < until) {
        host.bridge.Serve();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// A few more rounds of serving: what the interpreter could still be given
// meanwhile has been.
void ServeRounds(GsTestHost& host) {
    for (int round = 0; round < 100; ++round) {
        host.bridge.Serve();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string Mark(GsTestHost& host, const std::string& name) {
    return "(" + host.temp.file(name) + ") (w) file closefile\n";
}

// While a page renders, its polls serve the interpreter: the next pages are
// announced (at most four ahead of the page rendering; one more once the page
// after it renders) and render after it in order. A request the host answers
// (an added operator) waits until the page is out, and so does the text the
// job prints meanwhile.
TEST(GsBridgeJob, WhileAPageRendersItsPollsAnswerTheInterpreterAFewPagesAhead) {
    struct Case {
        const char* name;
        int pages;
        const char* reached;  // the mark the interpreter comes to while page 1 renders
        const char* waits;    // and the one it does not come to
        const char* page2;    // what page 2 runs after its mark
        const char* later;    // the mark it comes to while page 2 renders (nullptr: none)
        const char* each;     // what every page runs before its showpage
    };
    // A page size is the page state's alone, so a job that sets every page's
    // size (as a PDF job does) runs ahead as far as one that sets none.
    const Case cases[] = {
        {"four pages ahead", 8, "mark6", "mark7", "", "mark7", ""},
        {"an operator waits", 3, "mark2", "mark3", "(two) print qbxcolorspace pop ", nullptr, ""},
        {"a page size on every page", 8, "mark6", "mark7", "", "mark7", "<< /PageSize [ 500 700 ] >> setpagedevice "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GsTestHost host;
        ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
        // markN is written once page N has begun, after page N - 1 was announced.
        std::string job;
        for (int page = 1; page <= c.pages; ++page) {
            if (page > 1) job += Mark(host, "mark" + std::to_string(page));
            if (page == 2) job += c.page2;
            job += c.each;
            job += "showpage\n";
        }
        const size_t operatorsBefore = host.operatorCalls.size();
        bool reached = false, waited = false, quiet = false, later = c.later == nullptr;
        host.onPage = [&](const kitapi::PageDone& page) {
            if (page.pageNumber == 2 && c.later != nullptr)
                later = ServeUntil(
                    host, [&] { return std::filesystem::exists(host.temp.file(c.later)); }, std::chrono::seconds(20));
            if (page.pageNumber != 1) return std::string();
            reached = ServeUntil(
                host, [&] { return std::filesystem::exists(host.temp.file(c.reached)); }, std::chrono::seconds(20));
            ServeRounds(host);
            waited = !std::filesystem::exists(host.temp.file(c.waits));
            quiet = host.operatorCalls.size() == operatorsBefore && !Contains(host.out, "two");
            return std::string();
        };
        EXPECT_EQ(host.Feed(job), GsResult::Ok) << host.err;
        EXPECT_EQ(host.bridge.EndJob(), GsResult::Ok) << host.err;
        EXPECT_TRUE(reached);
        EXPECT_TRUE(waited);
        EXPECT_TRUE(quiet) << host.out;
        EXPECT_TRUE(later);
        ASSERT_EQ(host.pages.size(), size_t(c.pages)) << host.err;
        for (size_t i = 0; i < host.pages.size(); ++i) {
            EXPECT_EQ(host.pages[i].pageNumber, int(i) + 1);
            if (*c.each != '\0') {
                EXPECT_EQ(host.pages[i].state.pageWidth, 500) << "page " << i + 1;
            }
        }
        EXPECT_EQ(std::string(c.page2).empty(), host.operatorCalls.size() == operatorsBefore);
        EXPECT_EQ(std::string(c.page2).empty(), !Contains(host.out, "two")) << host.out;
    }
}

// While a page renders, the interpreter that has done with a piece of the
// input call gets the next at once, up to the next comment, which reaches the
// kit only after everything before it was interpreted.
TEST(GsBridgeJob, WhileAPageRendersTheInterpreterTakesTheNextPiecesUpToAComment) {
    for (const bool comment : {false, true}) {
        SCOPED_TRACE(comment ? "a comment between" : "no comment");
        GsTestHost host;
        ASSERT_EQ(host.Start(), GsResult::Ok) << host.err;
        const std::string job = "showpage\n" + LargeJob(20000) + (comment ? "%%PlateColor: Cyan\n" : "") +
                                LargeJob(20000) + Mark(host, "end") + "showpage\n";
        bool reached = false;
        std::vector<std::string> commentsDuring;
        host.onPage = [&](const kitapi::PageDone& page) {
            if (page.pageNumber != 1) return std::string();
            if (comment) ServeRounds(host);
            else
                reached = ServeUntil(
                    host, [&] { return std::filesystem::exists(host.temp.file("end")); }, std::chrono::seconds(20));
            commentsDuring = host.comments;
            return std::string();
        };
        EXPECT_EQ(host.Feed(job), GsResult::Ok) << host.err;
        EXPECT_EQ(host.bridge.EndJob(), GsResult::Ok) << host.err;
        EXPECT_EQ(reached, !comment);
        EXPECT_TRUE(commentsDuring.empty());
        EXPECT_EQ(host.comments, comment ? std::vector<std::string>{"PlateColor: Cyan"} : std::vector<std::string>{});
        EXPECT_EQ(host.pages.size(), 2u) << host.err;
        EXPECT_TRUE(Contains(host.out, "fed to the end")) << host.out;
    }
}

TEST(GsBridgeJob, PollHookRunsBetweenSubChunksOfALargeFeed) {
    GsTestHost host;
    ASSERT_EQ(host.Start(), GsResult::Ok);
    const std::string job = LargeJob(40000);  // about 2 MiB
    host.polls = 0;
    EXPECT_EQ(host.Feed(job), GsResult::Ok) << host.err;
    EXPECT_GE(size_t(host.polls), job.size() / gsbridge::GsBridge::kSubChunk);
    EXPECT_EQ(host.bridge.EndJob(), GsResult::Ok);
    EXPECT_TRUE(Contains(host.out, "fed to the end"));
}

TEST(GsBridgeJob, NonZeroPollReplyStopsTheJobAtTheNextSubChunk) {
    GsTestHost host;
    ASSERT_EQ(host.Start(), GsResult::Ok);
    host.polls = 0;
    host.pollAnswer = 1;
    host.pollAfter = 3;
    EXPECT_EQ(host.Feed(LargeJob(40000) + "(n = ) print n ==\n"), GsResult::Flushed);
    EXPECT_EQ(host.polls, 4);
    EXPECT_TRUE(Contains(host.err, "interrupt")) << host.err;
    EXPECT_EQ(host.statuses.back(), 5);
    EXPECT_FALSE(Contains(host.out, "fed to the end"));
    // The next job runs normally once the host stops asking, in a fresh
    // interpreter: nothing the stopped job defined is left.
    host.pollAnswer = 0;
    EXPECT_EQ(host.bridge.EndJob(), GsResult::Ok);
    EXPECT_EQ(host.Feed("/n where { pop (left over) } { (fresh) } ifelse print\n"), GsResult::Ok);
    EXPECT_EQ(host.bridge.EndJob(), GsResult::Ok);
    EXPECT_TRUE(Contains(host.out, "fresh")) << host.out;
}

}  // namespace
}  // namespace gsbridge_test
