/*
 * Holds a processor fault as an exception object and turns it into a crash report on disk.
 * WriteMiniDump opens the report folder, creates the report file relative to that descriptor, has
 * WriteReport fill it and then ends the process. When the folder or the file cannot be opened,
 * control goes back to the caller.
 */
#include "core/base/SE_Exception.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/win32/win32.h"

namespace Ostrel {
namespace {

constexpr char kReportFolder[] = "Tessaline";

// The private report folder, made 0700 when missing; -1 when it cannot be made or is not a
// folder of ours (it may hold other users' reports, or be a trap laid in the shared folder).
int OpenReportFolder(std::string& path) {
    char temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof temp, temp);
    // A result of 0 is a failure, and one of sizeof temp or more is the size needed, not a length
    // written. The folder name is appended directly because the path ends in a separator.
    if (length == 0 || length >= sizeof temp) return -1;
    path = std::string(temp) + kReportFolder;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    // O_NOFOLLOW refuses a link in place of the folder. Owner and mode are then checked on the
    // open descriptor, so they belong to the very folder the report goes into.
    const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return -1;
    struct stat info;
    // Any group or other permission is taken away: mode 0755 & 077 leaves 055, so the folder is
    // set to 0700.
    if (fstat(folder, &info) != 0 || info.st_uid != geteuid() ||
        ((info.st_mode & 077) != 0 && fchmod(folder, 0700) != 0)) {
        close(folder);
        return -1;
    }
    return folder;
}

void WriteMemoryMap(int fd) {
    const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) return;
    dprintf(fd, "\nMemory map:\n");
    char buffer[4096];
    ssize_t got;
    while ((got = read(maps, buffer, sizeof buffer)) > 0)
        if (write(fd, buffer, static_cast<std::size_t>(got)) != got) break;
    close(maps);
}

bool WriteReport(int fd, unsigned code, const FaultRecord* record, int level) {
    dprintf(fd, "Tessaline crash report\nException code: 0x%08X\nProcess: %ld\nThread: %ld\nLevel: %d\n", code,
            static_cast<long>(getpid()), static_cast<long>(gettid()), level);
    // Used only without a record; the stack is then the one leading to this report, not one saved
    // at a fault.
    void* here[FaultRecord::kMaxFrames];
    void* const* frames = here;
    int count = 0;
    if (record) {
        dprintf(fd, "Signal: %d (%s), code %d\nAddress: %p\n", record->signal, strsignal(record->signal),
                record->signalCode, record->address);
        frames = record->frames;
        count = record->frameCount;
    } else {
        count = backtrace(here, FaultRecord::kMaxFrames);
    }
    dprintf(fd, "\nStack:\n");
    backtrace_symbols_fd(frames, count, fd);
    if (level >= 2) WriteMemoryMap(fd);
    // EINVAL means the target cannot be synced, which does not count as a failed report.
    return fsync(fd) == 0 || errno == EINVAL;
}

}  // namespace

SE_Exception::SE_Exception(unsigned code, const FaultRecord* record)
    : m_code(code), m_hasRecord(record != nullptr), m_record(record ? *record : FaultRecord()) {}

void SE_Exception::WriteMiniDump(int level) const {
    std::string folderPath;
    const int folder = OpenReportFolder(folderPath);
    if (folder < 0) return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%04d%02d%02d-%02d%02d%02d-%ld-%ld.dmp", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<long>(getpid()),
                  static_cast<long>(gettid()));
    const int fd = openat(folder, name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    close(folder);
    if (fd < 0) return;
    fchmod(fd, 0600);  // a report left by an earlier run may have had another mode

    if (WriteReport(fd, m_code, GetRecord(), level)) std::printf("Minidump created.\n");
    else std::printf("MiniDumpWriteDump failed. Error: %u \n", static_cast<unsigned>(Win32ErrorFromErrno(errno)));
    std::fflush(stdout);
    close(fd);

    const std::string message = "An unrecoverable error occurred.\nWrote dump to:\n\t" + folderPath + "/" + name;
    MessageBoxA(nullptr, message.c_str(), "Tessaline", MB_OK);
    // _Exit runs no destructors or exit handlers, so stdout is flushed and the report closed
    // before this point.
    std::_Exit(-1);
}

}  // namespace Ostrel
