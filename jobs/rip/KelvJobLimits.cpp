/*
 * Works out how much disk space and time the next RIP job may use and leaves both in the
 * environment, where the library reads them at start-up. Set does the work: it picks the folder,
 * asks the file system for its free space and turns that into pages through DiskPages.
 */
#include "jobs/rip/KelvJobLimits.h"

#include "core/options/BoundedSetting.h"
#include "core/options/QBXOptsDb.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr const char* kDiskVariable = "OSTRELPSDISKPGS";
constexpr const char* kTimeVariable = "OSTRELPSJOBSECS";

// Both variables exist before any thread starts, so that setting them for a job replaces a value
// in place and never moves the environment under a reader on another thread.
const bool kSeeded = [] {
    ::setenv(kDiskVariable, "", 0);
    ::setenv(kTimeVariable, "", 0);
    return true;
}();

}  // namespace

namespace KelvJobLimits {

// The comparison comes before the subtraction because the values are unsigned and would wrap. With
// 100 MiB free and a minimum of 20, 80 MiB remain, which is 20480 pages.
long long DiskPages(unsigned long long freeBytes, long minimumMegabytes) {
    constexpr long long kLeastPages = 256;
    const unsigned long long keep = static_cast<unsigned long long>(std::max(0L, minimumMegabytes)) << 20;
    const unsigned long long usable = freeBytes > keep ? freeBytes - keep : 0;
    return std::max(kLeastPages, static_cast<long long>(usable / 4096));
}

void Set(const std::string& tempFolder, const QBXOptsDb& prefs) {
    (void)kSeeded;
    std::string folder = tempFolder;
    if (folder.empty()) {
        const char* tmpdir = std::getenv("TMPDIR");
        folder = tmpdir && *tmpdir ? tmpdir : "/tmp";
    }
    const long minimum = BoundedSetting(prefs, "hfMinimumDiskSpace", 20, 0, 1L << 30, "the RIP preferences");
    struct statvfs info;
    // Counts the blocks open to ordinary users. A folder that cannot be queried counts as full and
    // gets 256 pages.
    const unsigned long long free =
        ::statvfs(folder.c_str(), &info) == 0 ? static_cast<unsigned long long>(info.f_bavail) * info.f_frsize : 0;
    ::setenv(kDiskVariable, std::to_string(DiskPages(free, minimum)).c_str(), 1);
    constexpr long kHour = 3600, kWeek = 7 * 24 * kHour;
    const long seconds = BoundedSetting(prefs, "ripJobTimeLimit", kHour, 0, kWeek, "the RIP preferences");
    ::setenv(kTimeVariable, seconds > 0 ? std::to_string(seconds).c_str() : "", 1);
}

}  // namespace KelvJobLimits
