#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/base/SETranslator.h"
#include "core/base/SE_Exception.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

// A real access violation: a store to an address no process has mapped. Kept out of the
// sanitizers' sight, which would report it before the processor does.
#if defined(__clang__)
__attribute__((noinline, optnone, no_sanitize("address", "undefined")))
#else
__attribute__((noipa, no_sanitize("address", "undefined")))
#endif
void StoreToUnmappedAddress() {
    volatile std::uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 1;
}

// Called through a pointer the compiler cannot see through: clang would otherwise know the store
// cannot throw and leave the call outside the handler's reach.
void (*volatile g_storeToUnmappedAddress)() = StoreToUnmappedAddress;

// The thread's faults become exceptions; the catcher writes the report and ends the process.
void FaultAndCatch() {
    SETranslator translator;
    try {
        g_storeToUnmappedAddress();
    } catch (const Ostrel::SE_Exception& fault) {
        if (fault.GetCode() == 0xC0000005u && fault.GetRecord() && fault.GetRecord()->signal == SIGSEGV)
            fault.WriteMiniDump(3);
    }
    std::_Exit(3);  // not reached when the report was written
}

// Nobody catches the translated fault (on a thread of its own, out of the test framework's
// reach, as on a job's worker thread).
void FaultUncaught() {
    std::thread([] {
        SETranslator translator;
        StoreToUnmappedAddress();
    }).join();
    std::_Exit(3);
}

// A thread without a translator: the fault handler writes the report itself.
void FaultWithoutTranslator() {
    { SETranslator installsTheHandler; }
    StoreToUnmappedAddress();
    std::_Exit(3);
}

std::vector<std::filesystem::path> Reports(const std::string& folder) {
    std::vector<std::filesystem::path> reports;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".dmp") reports.push_back(entry.path());
    return reports;
}

mode_t Mode(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(CrashReport, AFaultInAChildWritesAPrivateReportAndEndsIt) {
    struct Case {
        const char* name;
        void (*fault)();
    };
    const Case cases[] = {
        {"caught", FaultAndCatch},
        {"uncaught", FaultUncaught},
        {"without translator", FaultWithoutTranslator},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tess_test::TempDir temp;
        tess_test::ScopedEnv tmpdir("TMPDIR", temp.path());
        EXPECT_EXIT(c.fault(), ::testing::ExitedWithCode(255), "An unrecoverable error occurred.\nWrote dump to:");
        const std::string folder = temp.file("Tessaline");
        EXPECT_EQ(Mode(folder), 0700u);
        const auto reports = Reports(folder);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(Mode(reports[0]), 0600u);
        const std::string report = tess_test::ReadFileBytes(reports[0]);
        EXPECT_NE(report.find("Exception code: 0xC0000005"), std::string::npos) << report;
        EXPECT_NE(report.find("Signal: 11"), std::string::npos) << report;
        EXPECT_NE(report.find("Address: 0x10"), std::string::npos) << report;
        EXPECT_NE(report.find("Memory map:"), std::string::npos);
    }
}

TEST(CrashReport, AnExistingFolderOpenToOthersIsMadePrivate) {
    tess_test::TempDir temp;
    tess_test::ScopedEnv tmpdir("TMPDIR", temp.path());
    const std::string folder = temp.file("Tessaline");
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    chmod(folder.c_str(), 0777);
    EXPECT_EXIT(Ostrel::SE_Exception(0xC0000094u, nullptr).WriteMiniDump(0), ::testing::ExitedWithCode(255), "");
    EXPECT_EQ(Mode(folder), 0700u);
    ASSERT_EQ(Reports(folder).size(), 1u);
    EXPECT_EQ(Mode(Reports(folder)[0]), 0600u);
}

TEST(CrashReport, ALinkInPlaceOfTheFolderGetsNoReport) {
    tess_test::TempDir temp;
    tess_test::TempDir elsewhere;
    tess_test::ScopedEnv tmpdir("TMPDIR", temp.path());
    std::filesystem::create_directory_symlink(elsewhere.path(), temp.file("Tessaline"));
    // The report cannot be written safely, so WriteMiniDump returns to its caller.
    Ostrel::SE_Exception(0xC0000005u, nullptr).WriteMiniDump(3);
    EXPECT_TRUE(Reports(elsewhere.path()).empty());
}

}  // namespace
