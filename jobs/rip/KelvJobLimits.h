#pragma once
#include <string>

class QBXOptsDb;

// The limits the program sets for each job of the RIP library, which the library reads from the
// environment when the job starts: what its interpreter may keep on disk (OSTRELPSDISKPGS, pages
// of 4096 bytes), the temporary folder's free space less the hot folders' minimum
// ("hfMinimumDiskSpace", MB), and how long it may take (OSTRELPSJOBSECS), the preference
// "ripJobTimeLimit" (seconds; 0: no limit; an hour when unset).
namespace KelvJobLimits {

// The disk budget in pages for that free space; never below the library's least (256 pages):
// a budget the library would not take would be its default of 4 GiB.
long long DiskPages(unsigned long long freeBytes, long minimumMegabytes);
// Sets both for the job about to start in that temporary folder (empty: $TMPDIR, else /tmp),
// with the job's preferences. The RIP resource is held, so no other job sets them meanwhile.
void Set(const std::string& tempFolder, const QBXOptsDb& prefs);

}  // namespace KelvJobLimits
