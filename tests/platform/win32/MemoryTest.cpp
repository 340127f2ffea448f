// The memory status: the page file counts memory and swap together, on machines with and
// without swap.
#include <gtest/gtest.h>

#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_memory.h"

namespace {

constexpr unsigned long long kKiB = 1024;

TEST(MemoryStatus, PageFileIsMemoryAndSwap) {
    struct Case {
        const char* meminfo;
        unsigned long long totalPhys, availPhys, totalPage, availPage;  // in kB
        unsigned load;
    };
    const Case cases[] = {
        {"MemTotal:       16000 kB\nMemFree:  1000 kB\nMemAvailable:    4000 kB\nSwapTotal:  8000 kB\n"
         "SwapFree:  6000 kB\n",
         16000, 4000, 24000, 10000, 75},
        // Without swap the page file is the memory alone, never zero.
        {"MemTotal: 8000 kB\nMemAvailable: 8000 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n", 8000, 8000, 8000, 8000, 0},
        // An old kernel without the estimate: free memory and the caches.
        {"MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 250 kB\n", 1000, 400, 1000, 400, 60},
    };
    for (const Case& c : cases) {
        MEMORYSTATUSEX status{};
        ASSERT_TRUE(Win32MemoryStatusFromMeminfo(c.meminfo, &status)) << c.meminfo;
        EXPECT_EQ(status.ullTotalPhys, c.totalPhys * kKiB) << c.meminfo;
        EXPECT_EQ(status.ullAvailPhys, c.availPhys * kKiB) << c.meminfo;
        EXPECT_EQ(status.ullTotalPageFile, c.totalPage * kKiB) << c.meminfo;
        EXPECT_EQ(status.ullAvailPageFile, c.availPage * kKiB) << c.meminfo;
        EXPECT_EQ(status.dwMemoryLoad, c.load) << c.meminfo;
    }
    MEMORYSTATUSEX status{};
    EXPECT_FALSE(Win32MemoryStatusFromMeminfo("SwapTotal: 10 kB\n", &status));
}

TEST(MemoryStatus, ReadsThisMachine) {
    MEMORYSTATUSEX status{};
    EXPECT_FALSE(GlobalMemoryStatusEx(&status));  // no length set
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    status.dwLength = sizeof status;
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    EXPECT_GT(status.ullTotalPhys, 0u);
    EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
    EXPECT_GE(status.ullTotalPageFile, status.ullTotalPhys);
    EXPECT_LE(status.ullAvailPageFile, status.ullTotalPageFile);
}

}  // namespace
