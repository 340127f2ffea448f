/*
 * Finds the library's processes from outside by reading /proc. The path runs from a host to its
 * spawner and on to the spawner's children, which are split into the spare and the job
 * interpreters. Each answer is a snapshot: a process may go between two reads, so the lookups give
 * an empty value or -1 for it and callers poll where timing matters.
 */
#include "tests/riplib/library/KelvProcesses.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace kelv_test {

namespace {

// The text of /proc/PID/<name>; empty for a process that has gone, even while
// the file is read (a stream's read then throws, so the file is read plainly).
std::string ProcText(pid_t pid, const char* name) {
    std::string text;
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char chunk[512];
        for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, size_t(n));
        ::close(fd);
    }
    return text;
}

// The fields of /proc/PID/stat after the program's name (field 3 on); none for a process that has gone.
std::vector<std::string> StatFields(pid_t pid) {
    const std::string text = ProcText(pid, "stat");
    // The name may itself hold spaces and parentheses, so the split starts at the last one: "42
    // (a) b) S 7" gives "S" (the state) and "7" (the parent), and field n of the file lands at
    // index n - 3.
    const size_t close = text.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos) return fields;
    std::istringstream rest(text.substr(close + 1));
    for (std::string field; rest >> field;) fields.push_back(field);
    return fields;
}

}  // namespace

std::vector<pid_t> ChildrenOf(pid_t parent, bool zombies) {
    std::vector<pid_t> children;
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) return children;
    while (const dirent* entry = ::readdir(processes)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Skips entries that are not wholly a number, such as "self" or "meminfo".
        if (end == entry->d_name || *end != '\0') continue;
        const std::vector<std::string> fields = StatFields(pid_t(pid));
        if (fields.size() > 1 && (zombies || fields[0] != "Z") && std::atol(fields[1].c_str()) == parent)
            children.push_back(pid_t(pid));
    }
    ::closedir(processes);
    return children;
}

namespace {

// A spare is named so once it runs; before, it is still in "/", where no job is.
bool IsSpare(pid_t pid) { return ProcText(pid, "comm") == "kelv3nt-spare\n" || WorkingFolderOf(pid) == "/"; }

}  // namespace

pid_t SpareOf(pid_t spawner) {
    for (pid_t child : ChildrenOf(spawner)) {
        if (IsSpare(child)) return child;
    }
    return -1;
}

std::string SpareFolderOf(pid_t spawner) {
    const pid_t spare = SpareOf(spawner);
    const std::string folder = spare > 0 ? WorkingFolderOf(spare) : std::string();
    return folder == "/" ? std::string() : folder;
}

// The file starts with the number of the system call the process is blocked in; for a running
// process it holds the word "running", which atol reads as 0.
bool AwaitsItsJob(pid_t spare) {
    const std::string call = ProcText(spare, "syscall");
    return !call.empty() && std::atol(call.c_str()) == SYS_recvmsg;
}

// Waits for surplus interpreters to go, not for one to appear: it returns at once with `most` or
// fewer, even none. Zombies count until they are reaped. After ten seconds it returns the list as
// it is, so callers must check the size.
std::vector<pid_t> JobInterpretersOf(pid_t spawner, size_t most) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        std::vector<pid_t> jobs = ChildrenOf(spawner, true);
        std::erase_if(jobs, IsSpare);
        if (jobs.size() <= most || std::chrono::steady_clock::now() >= deadline) return jobs;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string WorkingFolderOf(pid_t pid) {
    char target[PATH_MAX];
    // readlink adds no terminating null, so the string is built from the returned length.
    const ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/cwd").c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, size_t(n)) : std::string();
}

std::string ProgramOf(pid_t pid) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, sizeof target - 1);
    if (n <= 0) return {};
    const std::string path(target, size_t(n));
    return path.substr(path.rfind('/') + 1);
}

bool Alive(pid_t pid) {
    const std::vector<std::string> fields = StatFields(pid);
    return !fields.empty() && fields[0] != "Z";
}

pid_t SpawnerOf(pid_t host) {
    pid_t spawner = -1;
    for (pid_t child : ChildrenOf(host)) {
        if (ProgramOf(child) != "kelv3nt-gs") continue;
        // Two matching children make the answer ambiguous, so it is -1, the same as for none.
        if (spawner != -1) return -1;
        spawner = child;
    }
    return spawner;
}

double ProcessorSeconds(pid_t pid) {
    // utime, stime, cutime, cstime are fields 14 to 17.
    const std::vector<std::string> fields = StatFields(pid);
    // Index 14 is read below, so 15 fields are needed; a process that has gone counts as 0
    // seconds.
    if (fields.size() < 15) return 0;
    double ticks = 0;
    for (size_t i = 11; i <= 14; ++i) ticks += std::atof(fields[i].c_str());
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

// The condition is tested before the clock, so it runs at least once even with a limit of zero,
// and a change during the last sleep still counts.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The child runs `host` with the pipe's write end and leaves by _exit, so the parent's exit
// handlers and buffered output are not run twice. The parent closes its own write end, or its
// reads would never see the end of the pipe. The caller has to reap the pid and close the read
// end.
ForkedHost ForkHost(const std::function<int(int report)>& host) {
    int report[2];
    if (::pipe(report) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        ::_exit(host(report[1]));
    }
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        return {};
    }
    return {pid, report[0]};
}

}  // namespace kelv_test
