/*
 * Drives KelvDLL against fake libraries that note their loads, unloads and entry point calls in a
 * shared record, so that what the binding reports can be compared with what reached the library. A
 * typical test points the program folder at a library file, picks it with UseLevel, binds it with
 * BindExports, then sets callbacks and goes through Startup, Input and Finish. The fixture clears
 * the shared record before a test; tests that loop over cases clear it again in each round. Load
 * counts include the short load UseLevel makes to read the version.
 */
#include "core/options/VersionInfo.h"
#include "jobs/rip/KelvDLL.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/ErrStack.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/tools/fakekelv/FakeKelvHost.h"

namespace {

using jobs_test::KelvFolder;

// One entry per callback call, so a test can check how a message was split up and not just its
// text.
std::vector<std::string> g_errText;
int ErrText(const char* text, int length) {
    g_errText.emplace_back(text, size_t(length));
    return 0;
}
int Text(const char*, int) { return 0; }

FakeKelvRecord& Record() { return fake_kelv_host()->record; }
FakeKelvScript& Script() { return fake_kelv_host()->script; }

// Compares by prefix, because some calls are recorded with their arguments: "kelv_input" finds
// "kelv_input 3".
bool Called(const std::string& call) {
    for (const std::string& c : Record().calls)
        if (c.rfind(call, 0) == 0) return true;
    return false;
}

class KelvDLLTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fake_kelv_host()->Reset();
        g_errText.clear();
    }
    ErrStack errors;
};

TEST_F(KelvDLLTest, LevelOutsideTwoAndThreeFailsAndLoadsNothing) {
    KelvFolder folder(FAKE_KELV);
    KelvDLL dll;
    EXPECT_EQ(dll.UseLevel(&errors, 4), -1);
    ASSERT_EQ(errors.GetCount(), 1);
    EXPECT_STREQ(errors.GetEntry(0).GetText(), "[KelvDLL::UseLevel] Error translating Level '4'.");
    EXPECT_EQ(Record().loads, 0);
    EXPECT_EQ(dll.GetLevel(), 0);
    EXPECT_EQ(dll.GetLibraryPath(), "");
}

TEST_F(KelvDLLTest, MissingLibraryFileGivesBothMessages) {
    tess_test::TempDir empty;
    // The folder is a static setting of KelvDLL and outlives this test's objects. It is cleared
    // again before the first ASSERT, which could otherwise leave the test with the setting still
    // in place.
    KelvDLL::SetProgramFolder(empty.path());
    KelvDLL dll;
    EXPECT_EQ(dll.UseLevel(&errors, 3), -1);
    KelvDLL::SetProgramFolder("");
    ASSERT_EQ(errors.GetCount(), 2);
    EXPECT_NE(std::string(errors.GetEntry(0).GetText()).find("[KelvDLL::UseLevel] A problem with your RIP DLL"),
              std::string::npos);
    EXPECT_NE(std::string(errors.GetEntry(0).GetText()).find("Error loading \"" + empty.path() + "/libkelv3nt.so\"."),
              std::string::npos);
    EXPECT_NE(std::string(errors.GetEntry(1).GetText()).find("Error loading library"), std::string::npos);
    // With no library chosen the result is 1, unlike the -1 for a library that lacks a required
    // entry point.
    EXPECT_EQ(dll.BindExports(), 1);
}

TEST_F(KelvDLLTest, UseLevelReadsPathAndVersionAndFreesTheFileAgain) {
    KelvFolder folder(FAKE_KELV);
    KelvDLL dll;
    ASSERT_EQ(dll.UseLevel(&errors, 3), 0);
    EXPECT_EQ(dll.GetLevel(), 3);
    EXPECT_EQ(dll.GetLibraryPath(), std::string(FAKE_KELV));  // the full path, past the link
    EXPECT_FLOAT_EQ(dll.GetVersionNumber(), 5.40f);
    ASSERT_NE(dll.GetVersionInfo(), nullptr);
    EXPECT_STREQ(dll.GetVersionInfo()->GetValue("APIVersion"), "1.6");
    std::string text;
    EXPECT_FLOAT_EQ(dll.GetFileVersion(text), 5.40f);
    EXPECT_EQ(text, "5.40.0.0");
    // Reading the version takes one load, undone before UseLevel returns, and calls no entry point
    // of the library.
    EXPECT_EQ(Record().loads, 1);
    EXPECT_EQ(Record().unloads, 1);
    EXPECT_TRUE(Record().calls.empty());
}

// Which names a library is bound by follows its "FileVersion": plain before 4.5, decorated from
// 4.5 on, with the QV entry point only under its decorated name.
TEST_F(KelvDLLTest, VersionChoosesPlainOrDecoratedNames) {
    // bound is the result expected from BindExports; qv tells whether SetQvRasCallbacks should
    // reach the library.
    struct Case {
        const char* library;
        float version;
        int bound;
        bool qv;
    };
    const Case cases[] = {
        {FAKE_KELV_NOVERSION_NOQV, 0.0f, 0, false},
        {FAKE_KELV_V449_NOQV, 4.49f, 0, false},
        {FAKE_KELV_V45, 4.5f, 0, true},
        {FAKE_KELV_V45_NOQV, 4.5f, -1, false},  // decorated: the QV entry point is required
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        // SetUp runs once for the whole loop, so the record is cleared here for each library.
        fake_kelv_host()->Reset();
        KelvFolder folder(c.library);
        KelvDLL dll;
        ASSERT_EQ(dll.UseLevel(&errors, 3), 0);
        EXPECT_FLOAT_EQ(dll.GetVersionNumber(), c.version);
        EXPECT_EQ(dll.BindExports(), c.bound);
        // A failed binding must name the entry point it missed; the callback checks below need a
        // bound library, so they are skipped.
        if (c.bound != 0) {
            EXPECT_NE(dll.GetLastError().find("Error getting function pointer \"_kelv_set_qvras_callbacks@28\""),
                      std::string::npos);
            continue;
        }
        // Where an undecorated library lacks this entry point, binding still succeeds and the call
        // is simply not passed on.
        dll.SetQvRasCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(Called("kelv_set_qvras_callbacks"), c.qv);
        EXPECT_EQ(dll.SetCallbacks(Text, Text, nullptr, nullptr, nullptr), 0);
        EXPECT_TRUE(Called("kelv_callbacks"));
    }
}

TEST_F(KelvDLLTest, TwoBindingsToOneFileShareOneLoadAndOneRecord) {
    KelvFolder folder(FAKE_KELV);
    {
        KelvDLL first, second;
        ASSERT_EQ(first.UseLevel(&errors, 3), 0);
        ASSERT_EQ(second.UseLevel(&errors, 3), 0);
        EXPECT_EQ(Record().loads, 1);  // the second found the record in the cache
        ASSERT_EQ(first.BindExports(), 0);
        ASSERT_EQ(second.BindExports(), 0);
        // The first load read the version and was freed again. The second is the binding's own,
        // and both objects share it, so the count is 2 and not 3.
        EXPECT_EQ(Record().loads, 2);
        first.Release();
        EXPECT_EQ(Record().unloads, 1);  // the record keeps the file loaded
        // The version record can still be reached through the first object after its Release.
        EXPECT_EQ(second.GetVersionInfo(), first.GetVersionInfo());
    }
    // One unload came after the version was read, the other when the last of the two bindings
    // went.
    EXPECT_EQ(Record().unloads, 2);
    KelvDLL later;
    ASSERT_EQ(later.UseLevel(&errors, 3), 0);
    EXPECT_EQ(Record().loads, 3);  // the record went with the last binding: loaded afresh
}

TEST_F(KelvDLLTest, JobCallsReachTheLibraryInOrderAndFinishReleases) {
    KelvFolder folder(FAKE_KELV);
    KelvDLL dll;
    ASSERT_EQ(dll.UseLevel(&errors, 3), 0);
    ASSERT_EQ(dll.BindExports(), 0);
    ASSERT_EQ(dll.SetCallbacks(Text, ErrText, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(dll.SetRasterCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    kelv_config config{};
    config.libdir = "/somewhere/lib/kelv3/";
    ASSERT_EQ(dll.Startup(&config), 0);
    EXPECT_EQ(Record().libdir, "/somewhere/lib/kelv3/");
    EXPECT_EQ(dll.Input("abc", 3), 0);
    Script().inputResult = 5;  // flushed: not success
    EXPECT_EQ(dll.Input("de", 2), 5);
    dll.Finish();
    EXPECT_EQ(Record().input, "abcde");
    // The exact list also shows that choosing and binding the library call none of its entry
    // points.
    EXPECT_EQ(Record().calls, (std::vector<std::string>{"kelv_callbacks", "kelv_set_raster_callbacks", "kelv_startup",
                                                        "kelv_input 3", "kelv_input 2", "kelv_finish"}));
    EXPECT_EQ(dll.Input("x", 1), 1);  // released: nothing is called
    EXPECT_EQ(Record().calls.size(), 6u);
    EXPECT_FALSE(dll.HasCrashed());
}

TEST_F(KelvDLLTest, FinishWithoutStartupCallsNoFinish) {
    KelvFolder folder(FAKE_KELV);
    KelvDLL dll;
    ASSERT_EQ(dll.UseLevel(&errors, 3), 0);
    ASSERT_EQ(dll.BindExports(), 0);
    // The library is bound but was never started, so there is nothing to finish and the call must
    // not be passed on.
    dll.Finish();
    EXPECT_FALSE(Called("kelv_finish"));
}

TEST_F(KelvDLLTest, MissingInitFileFailsTheStartupBeforeAnyLibraryCall) {
    // The second argument leaves out the init file, so "lib" exists but has no "kelv3" in it.
    KelvFolder folder(FAKE_KELV, false);
    KelvDLL dll;
    ASSERT_EQ(dll.UseLevel(&errors, 3), 0);
    ASSERT_EQ(dll.BindExports(), 0);
    kelv_config config{};
    EXPECT_EQ(dll.Startup(&config), 1);
    EXPECT_FALSE(Called("kelv_startup"));
    const std::string expected =
        " The required RIP library file '" + folder.path() + "/lib/kelv3/lib/init.ps' is not accessible : ";
    // Only the start is compared, since the system's error text after it can vary.
    EXPECT_EQ(dll.GetLastError().substr(0, expected.size()), expected);
    EXPECT_GT(dll.GetLastError().size(), expected.size());  // the system's text follows
    dll.Finish();
    EXPECT_FALSE(Called("kelv_finish"));
}

// The fake throws inside the named call. The exception must not leave the binding: it comes back
// as a result of 1, a fixed message and the crash flag.
TEST_F(KelvDLLTest, FaultInsideTheLibraryBecomesError127) {
    for (const char* where : {"startup", "input", "finish"}) {
        SCOPED_TRACE(where);
        fake_kelv_host()->Reset();
        g_errText.clear();
        Script().throwIn = where;
        KelvFolder folder(FAKE_KELV);
        KelvDLL dll;
        ASSERT_EQ(dll.UseLevel(&errors, 3), 0);
        ASSERT_EQ(dll.BindExports(), 0);
        ASSERT_EQ(dll.SetCallbacks(Text, ErrText, nullptr, nullptr, nullptr), 0);
        kelv_config config{};
        const int started = dll.Startup(&config);
        // Input is tried only after a good start. With "startup" the results are 1 and 1, with
        // "input" 0 and 1, with "finish" 0 and 0.
        const int input = started == 0 ? dll.Input("x", 1) : 1;
        dll.Finish();
        EXPECT_EQ(started, std::string(where) == "startup" ? 1 : 0);
        EXPECT_EQ(input, std::string(where) == "finish" ? 0 : 1);
        const std::string text = "An error occurred in the RIP DLL, therefore no correct output could be generated.";
        EXPECT_EQ(dll.GetLastError(), text);
        // The message comes once, in three callback calls, even where Finish is called after an
        // earlier fault.
        EXPECT_EQ(g_errText, (std::vector<std::string>{"\n", text, "\n"}));
        EXPECT_TRUE(dll.HasCrashed());
    }
}

}  // namespace
