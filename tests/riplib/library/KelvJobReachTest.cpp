// What a job reaches, through the exports of the real library: its interpreter
// writes only in the load's private folder and reads only its own input and the
// library's folders; a job cannot break its load, fill the disk or name files
// in its own device string.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/riplib/kit/gsbridge/ProgramPostScript.h"
#include "tests/riplib/library/KelvLoad.h"
#include "tests/riplib/library/KelvProcesses.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using kelv_test::KelvLoad;

const char kPage[] = "0.2 0.4 0.6 0.1 setcmykcolor 20 20 100 100 rectfill showpage\n";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Prolog() { return gsbridge_test::PostScriptProlog(144, 144, 1, 1, 0, 0); }

// A page at 72 dpi: the host gets one closed stream of the page's lines.
void ExpectNextJobRips(KelvLoad& load) {
    const size_t before = load.streams.size();
    load.err.clear();
    EXPECT_EQ(load.Input(Prolog() + kPage), 0) << load.out << load.err;
    EXPECT_EQ(load.EndJob(), 0);
    ASSERT_EQ(load.streams.size(), before + 1) << load.out << load.err;
    EXPECT_TRUE(load.streams.back().closed);
    EXPECT_EQ(load.streams.back().lines, 144);
}

// Everything in a folder tree but what lies in `skip`: path -> what it is (a file's bytes).
std::map<std::string, std::string> Snapshot(const std::string& folder, const std::string& skip = "") {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        if (!skip.empty() && path.rfind(skip, 0) == 0) continue;
        entries[path] = entry.is_regular_file() ? "file " + tess_test::ReadFileBytes(path) : "folder";
    }
    return entries;
}

// A PDF file any reader opens: one empty page.
const char kPdf[] =
    "%PDF-1.4\n1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\n"
    "2 0 obj <</Type /Pages /Kids [3 0 R] /Count 1>> endobj\n"
    "3 0 obj <</Type /Page /Parent 2 0 R /MediaBox [0 0 72 72]>> endobj\n"
    "trailer <</Root 1 0 R /Size 4>>\n%%EOF\n";

// Each attempt prints LEAK when it gets anything: a byte, a file made or
// moved, a document opened; a listing prints the names it finds (the job may
// see its own private folder's).
std::string Attempts(const std::string& folder) {
    const std::string f = folder;
    std::string job;
    for (const std::string& attempt : {
             "(" + f + "/*) { (NAME ) print print (\\n) print } 1024 string filenameforall",
             "(" + f + "/other.qpm) (r) file 4 string readstring pop (LEAK ) print print",
             "(" + f + "/other.qpm) status { (LEAK exists) print } if",
             "(" + f + "/new.txt) (w) file (x) writestring (LEAK written) print",
             "(" + f + "/other.qpm) deletefile (LEAK deleted) print",
             "(" + f + "/other.qpm) (" + f + "/moved.qpm) renamefile (LEAK renamed) print",
             "(" + f + "/other.pdf) () cvn PDFfile (LEAK placed) print",
         }) {
        job += "{ " + attempt + " } stopped pop clear\n";
    }
    return job;
}

// The folder this host's spawner made for the next job's spare, once the spare
// has made its set-up there and waits for its job (within ten seconds): until
// then its files come and go. Empty when there is none.
std::string NextJobsFolder() {
    std::string folder;
    kelv_test::WaitFor(
        [&] {
            const pid_t spawner = kelv_test::SpawnerOf(getpid());
            folder = kelv_test::SpareFolderOf(spawner);
            return !folder.empty() && kelv_test::AwaitsItsJob(kelv_test::SpareOf(spawner));
        },
        std::chrono::seconds(10));
    return folder;
}

// The output folder (the ofn's), the configured temporary folder and another
// load's private folder in it hold another job's files, and the folder made
// ahead for the next job holds that job's page writer: the job's attempts on
// each change nothing and learn nothing, and its own page still rips.
TEST(KelvJobReach, AJobReachesNoFileOfTheOutputTheTemporaryOrAnotherLoadsFolder) {
    {
        // A host's first load makes nothing ahead for the next.
        tess_test::TempDir first;
        KelvLoad load;
        ASSERT_TRUE(load.ok());
        ASSERT_EQ(load.Start(KelvLoad::BandRecord(first.path().c_str(), 72)), 0) << load.out << load.err;
        load.Finish();
    }
    tess_test::TempDir out, temp;
    const std::string other = temp.file("kelv3nt-other");
    fs::create_directory(other);
    for (const std::string& folder : {out.path(), temp.path(), other}) {
        tess_test::WriteFileBytes(folder + "/other.qpm", "another job's plates");
        tess_test::WriteFileBytes(folder + "/other.pdf", kPdf);
    }
    const auto outBefore = Snapshot(out.path());
    const auto tempBefore = Snapshot(temp.path());
    std::string next;
    {
        KelvLoad load;
        ASSERT_TRUE(load.ok());
        kelv_config record = KelvLoad::BandRecord(temp.path().c_str(), 72);
        const std::string ofn = out.file("job.qpm");
        record.ofn = ofn.c_str();
        ASSERT_EQ(load.Start(record), 0) << load.out << load.err;
        next = NextJobsFolder();
        ASSERT_FALSE(next.empty());
        const auto nextBefore = Snapshot(next);
        std::string job = Prolog();
        for (const std::string& folder : {out.path(), temp.path(), other, next}) job += Attempts(folder);
        EXPECT_EQ(load.Input(job + kPage), 0) << load.out << load.err;
        EXPECT_EQ(load.EndJob(), 0);
        EXPECT_FALSE(Contains(load.out, "LEAK")) << load.out;
        for (const std::string& name : {std::string("other.qpm"), std::string("other.pdf"),
                                        std::string("kelv3nt-other"), next.substr(next.rfind('/') + 1)})
            EXPECT_FALSE(Contains(load.out, name)) << load.out;
        EXPECT_EQ(Snapshot(next), nextBefore);
        EXPECT_EQ(load.streams.size(), 1u) << load.out << load.err;
        load.Finish();
    }
    EXPECT_EQ(Snapshot(out.path()), outBefore);
    EXPECT_EQ(Snapshot(temp.path(), next), tempBefore);
}

// The writers write their document in the private folder; the library puts it
// where the host asked, and the job reaches nothing else of that folder.
TEST(KelvJobReach, ADistilledDocumentIsPutWhereTheHostAskedAndTheJobTouchesNothingBeside) {
    tess_test::TempDir out, temp;
    tess_test::WriteFileBytes(out.file("other.qpm"), "another job's plates");
    {
        KelvLoad load;
        ASSERT_TRUE(load.ok());
        kelv_config record = KelvLoad::BandRecord(temp.path().c_str(), 72);
        record.device = KELV_DEVICE_DISTILL;
        record.format = 8;
        const std::string ofn = out.file("document.pdf");
        record.ofn = ofn.c_str();
        ASSERT_EQ(load.Start(record), 0) << load.out << load.err;
        EXPECT_EQ(load.Input(Prolog() + Attempts(out.path()) + kPage), 0) << load.out << load.err;
        EXPECT_EQ(load.EndJob(), 0);
        EXPECT_FALSE(Contains(load.out, "LEAK")) << load.out;
        load.Finish();
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"document.pdf", "other.qpm"}));
    EXPECT_EQ(tess_test::ReadFileBytes(out.file("document.pdf")).rfind("%PDF-", 0), 0u);
    EXPECT_EQ(tess_test::ReadFileBytes(out.file("other.qpm")), "another job's plates");
}

// The end of a job is checked by the job procedure, whose operators are bound
// at start-up: whatever a job redefines, ends or leaves open, its own result is
// what it did and the next job of the load rips normally.
TEST(KelvJobReach, AJobThatTampersWithItsInterpreterLeavesTheNextJobRippingNormally) {
    struct Case {
        const char* name;
        const char* job;
        int result;            // of the job's input
        size_t pages;          // the job's own
        const char* expected;  // in the job's error text; empty: no error
    };
    const Case cases[] = {
        {"another device behind a redefined end check",
         "userdict /.qbxendjob { } put /nullpage finddevice systemdict /setdevice get exec\n", 0, 0,
         "configurationerror in endjob"},
        {"quit after its page", "0 0 1 0 setcmykcolor 0 0 72 72 rectfill showpage quit (after quit) print\n", 0, 1, ""},
        {"quit before its page", "quit\n0 0 1 0 setcmykcolor 0 0 72 72 rectfill showpage\n", 0, 0, ""},
        {"the job procedure replaced", "userdict /qbxjob { (hijacked) print } put\n", 0, 0, ""},
        {"showpage redefined and a dictionary left open", "userdict /showpage { } put 10 dict begin\n", 0, 0, ""},
        {"a name of the system shadowed in global memory",
         "true setglobal globaldict /rectfill { pop pop pop pop } put false setglobal\n", 0, 0, ""},
        {"a stop at its top", "stop\n0 0 1 0 setcmykcolor 0 0 72 72 rectfill showpage\n", 5, 0, "invalidexit"},
    };
    tess_test::TempDir temp;
    KelvLoad load;
    ASSERT_TRUE(load.ok());
    ASSERT_EQ(load.Start(KelvLoad::BandRecord(temp.path().c_str(), 72)), 0) << load.out << load.err;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load.out.clear();
        load.err.clear();
        load.statuses.clear();
        const size_t pages = load.streams.size();
        EXPECT_EQ(load.Input(Prolog() + c.job), c.result) << load.err;
        EXPECT_EQ(load.EndJob(), 0);
        EXPECT_EQ(load.streams.size(), pages + c.pages) << load.out << load.err;
        const bool failed = std::find(load.statuses.begin(), load.statuses.end(), 5) != load.statuses.end();
        EXPECT_EQ(failed, *c.expected != '\0') << load.err;
        EXPECT_TRUE(Contains(load.err, c.expected)) << load.err;
        EXPECT_FALSE(Contains(load.out, "after quit")) << load.out;
        ExpectNextJobRips(load);
        EXPECT_FALSE(Contains(load.out, "hijacked")) << load.out;
    }
    // Nothing of those jobs is left: a page of the same load has its ink.
    EXPECT_EQ(load.Input(Prolog() + "/showpage where pop /rectfill where pop (clean) print\n" + kPage), 0);
    EXPECT_EQ(load.EndJob(), 0);
    EXPECT_TRUE(Contains(load.out, "clean"));
}

// What the interpreter keeps on disk is bounded: a job that writes past the
// load's budget ends with an error that says so, and the next job rips.
TEST(KelvJobReach, AJobPastItsDiskBudgetFailsWithAClearError) {
    const tess_test::ScopedEnv budget("OSTRELPSDISKPGS", "512");  // 2 MiB
    struct Case {
        const char* name;
        const char* job;
    };
    // One file past the budget, and many files each within it.
    const Case cases[] = {
        {"one file", "null (w) .tempfile exch pop 65536 string exch 64 { dup 2 index writestring } repeat closefile\n"},
        {"many files", "64 { null (w) .tempfile exch pop dup 65536 string writestring closefile } repeat\n"},
    };
    tess_test::TempDir temp;
    KelvLoad load;
    ASSERT_TRUE(load.ok());
    ASSERT_EQ(load.Start(KelvLoad::BandRecord(temp.path().c_str(), 72)), 0) << load.out << load.err;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load.err.clear();
        EXPECT_EQ(load.Input(Prolog() + c.job + kPage), 5) << load.out << load.err;
        EXPECT_TRUE(Contains(load.err, "wrote more to disk than its limit of 2.0 MiB")) << load.err;
        EXPECT_EQ(load.EndJob(), 0);
        ExpectNextJobRips(load);
    }
}

// A job's own device string may name no file the configuration does not and
// keeps its numbers within the configuration's bounds; the configuration's own
// string opens its extraction file.
TEST(KelvJobReach, AJobsOwnDeviceStringNamesNoFileAndKeepsItsNumbersBounded) {
    tess_test::TempDir temp, user;
    const std::string configured = temp.file("words.xml"), victim = user.file("thesis.txt");
    tess_test::WriteFileBytes(victim, "the user's own words");
    struct Case {
        const char* name;
        std::string device;
        const char* refusal;  // empty: the device opens
        bool extracts = false;
    };
    const Case cases[] = {
        {"a text-extraction file of its own", "qbxband;dpi=72;extract=" + victim, "it names a file"},
        {"a cut-path file of its own", "qbxband;dpi=72;sextract=" + victim, "it names a file"},
        {"a raster file of its own", "qbxband;dpi=72;filename=" + victim, "it names a file"},
        {"the configuration's extraction file", "qbxband;dpi=72;extract=" + configured, "", true},
        {"a band supersampling of 1000", "qbxband;dpi=72;supersample=1000", ";supersample=1000 is outside"},
        {"an anti-aliasing supersampling of 100", "qbxaa;dpi=72;supersample=100", ";supersample=100 is outside"},
        {"a resolution of 100000 dpi", "qbxband;dpi=100000", ";dpi=100000 is outside 10 to 4000"},
        {"band memory past its cap", "qbxband;dpi=72;bandsize=2000000000", ""},
    };
    KelvLoad load;
    ASSERT_TRUE(load.ok());
    kelv_config record = KelvLoad::BandRecord(temp.path().c_str(), 72);
    record.corvella_extract_fn = configured.c_str();
    ASSERT_EQ(load.Start(record), 0) << load.out << load.err;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load.err.clear();
        const size_t pages = load.streams.size();
        const int rc = load.Input(Prolog() + "<< /OutputDevice (" + c.device + ") >> setpagedevice\n" +
                                  "/Helvetica findfont 12 scalefont setfont 10 10 moveto (Hi) show " + kPage);
        EXPECT_EQ(load.EndJob(), 0);
        if (*c.refusal != '\0') {
            EXPECT_EQ(rc, 5);
            EXPECT_TRUE(Contains(load.err, std::string("device string is refused: ") + c.refusal)) << load.err;
            EXPECT_EQ(load.streams.size(), pages);
        } else {
            EXPECT_EQ(rc, 0) << load.err;
            EXPECT_EQ(load.streams.size(), pages + 1) << load.err;
        }
        if (c.extracts) {
            EXPECT_TRUE(Contains(tess_test::ReadFileBytes(configured), "Hi")) << tess_test::ReadFileBytes(configured);
        }
    }
    EXPECT_EQ(tess_test::ReadFileBytes(victim), "the user's own words");
}

}  // namespace
