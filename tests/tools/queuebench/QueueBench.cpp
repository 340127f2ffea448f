// A queue of jobs through libkelv3nt.so as the program's queue runs them: each
// job loads the library, starts it with a band record, feeds its page or file,
// ends the job, finishes and unloads it.
//
// With --jobs, N small jobs (a one-line page): prints for each job its wall
// time and processor time (the host's and the interpreters': the first job's,
// which the host starts itself, the spawner's own and that of the job
// interpreters it collected meanwhile; a killed one is
// collected while the next job runs), then the first job, the median wall time
// of the others with their mean processor time (to the last one's collection)
// and the best wall time among them, and the means of all, and the peak memory
// of the host and of the largest interpreter process (the spawner or a job's,
// collected when the bench ends the spawner as the host's end would).
//
// With --serve, the host of a running queue: two one-line jobs first (the
// host's first job starts its interpreter alone, the second comes through the
// spawner, which has made its start-up by then), then "ready", then a job of
// each file named on a line of standard input, and for each a line
// "job FILE wall_ms cpu_ms start end" (start and end on the boot-time clock of
// /proc/uptime, in seconds), or "failed FILE". The job's processor time is
// counted to its interpreter's collection, which the bench waits for after the
// job's end.
//
//   queue-bench [--jobs N] [--dpi DPI] [--library PATH]
//       (20 jobs at 18 dpi through the built library; another library, say a
//       copy of an earlier build, reads the init files beside it)
//   queue-bench --serve [--dpi DPI] [--bits 1|8] [--library PATH]   (300 dpi, 1-bit)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "tests/riplib/kit/gsbridge/ProgramPostScript.h"
#include "tests/riplib/library/KelvLoad.h"
#include "tests/riplib/library/KelvProcesses.h"
#include "tests/support/TempDir.h"
#include "tests/tools/queuebench/QueueJobText.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(int who) {
    struct rusage usage;
    ::getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The host's own processor time and that of the interpreters it collected: a
// first job's, which it started itself (the spawner is collected at the end).
double HostSeconds() { return Seconds(RUSAGE_SELF) + Seconds(RUSAGE_CHILDREN); }

// The spawner's own processor time and that of the interpreters it collected.
double InterpreterSeconds(pid_t spawner) { return spawner > 0 ? kelv_test::ProcessorSeconds(spawner) : 0; }

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v;
    return values.empty() ? 0 : sum / double(values.size());
}

struct Job {
    double wall = 0, host = 0, interpreter = 0;
    double cpu() const { return host + interpreter; }
};

// One job through its own load; false with the library's text when it failed.
bool RunJob(const std::string& library, const std::string& folder, float dpi, const std::string& page) {
    kelv_test::KelvLoad load = library.empty() ? kelv_test::KelvLoad() : kelv_test::KelvLoad(library);
    kelv_config record = kelv_test::KelvLoad::BandRecord(folder.c_str(), dpi);
    const std::string libdir = library.substr(0, library.rfind('/') + 1);
    if (!library.empty()) record.libdir = libdir.c_str();
    if (!load.ok() || load.Start(record) != 0 || load.Input(page) != 0 || load.EndJob() != 0 || load.Finish() != 0 ||
        load.streams.size() != 1) {
        std::fprintf(stderr, "queue-bench: the job failed: %s%s\n", load.out.c_str(), load.err.c_str());
        return false;
    }
    return true;
}

// Seconds on the clock /proc/uptime reads, which the bench's memory samples carry.
double BootSeconds() {
    timespec now;
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A job of a file, the file's text made within it as the program's feed does;
// false with the library's text when it failed or a page came out short.
bool RunFileJob(const std::string& library, const std::string& folder, float dpi, int bits, const std::string& path) {
    // The program's pieces of a file: 1 MiB and 4 bytes through an input call each.
    constexpr size_t kPiece = 1048580;
    queue_bench::JobText text;
    std::string error;
    if (!queue_bench::MakeJobText(path, &text, &error)) {
        std::fprintf(stderr, "queue-bench: %s\n", error.c_str());
        return false;
    }
    kelv_test::KelvLoad load = library.empty() ? kelv_test::KelvLoad() : kelv_test::KelvLoad(library);
    kelv_config record = kelv_test::KelvLoad::BandRecord(folder.c_str(), dpi);
    record.bits = uint8_t(bits);
    if (text.pdf) record.psfile = path.c_str();
    const std::string libdir = library.substr(0, library.rfind('/') + 1);
    if (!library.empty()) record.libdir = libdir.c_str();
    bool ok = load.ok() && load.Start(record) == 0 && load.Input(text.before) == 0;
    for (size_t at = 0; ok && at < text.file.size(); at += kPiece) ok = load.Input(text.file.substr(at, kPiece)) == 0;
    ok = ok && (text.after.empty() || load.Input(text.after) == 0) && load.EndJob() == 0;
    ok = load.Finish() == 0 && ok && !load.streams.empty();
    for (const kelv_test::StreamRecord& stream : load.streams)
        ok = ok && stream.closed && stream.received >= stream.lines;
    if (!ok)
        std::fprintf(stderr, "queue-bench: the job of %s failed: %s%s\n", path.c_str(), load.out.c_str(),
                     load.err.c_str());
    return ok;
}

// The spawner ends when the host's end of its channel closes, as at the host's end.
void EndInterpreters() {
    ::closefrom(3);
    while (::wait(nullptr) > 0) {}
}

// The running queue of --serve: the files named on standard input, a job each.
int Serve(const std::string& library, float dpi, int bits) {
    tess_test::TempDir temp;
    const std::string page = gsbridge_test::PostScriptProlog(612, 792, 1, 1, 0, 0) +
                             "/Helvetica findfont 24 scalefont setfont 72 700 moveto (Hello) show showpage\n";
    pid_t spawner = -1;
    for (int i = 0; i < 2; ++i) {
        if (!RunJob(library, temp.path(), dpi, page)) return 1;
        if (spawner < 0) spawner = kelv_test::SpawnerOf(::getpid());
        kelv_test::JobInterpretersOf(spawner, 0);
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (std::string path; std::getline(std::cin, path);) {
        if (path.empty()) continue;
        const double host = HostSeconds(), interpreter = InterpreterSeconds(spawner);
        const double start = BootSeconds();
        const Clock::time_point begun = Clock::now();
        const bool ok = RunFileJob(library, temp.path(), dpi, bits, path);
        const double wall = std::chrono::duration<double>(Clock::now() - begun).count();
        const double end = BootSeconds();
        kelv_test::JobInterpretersOf(spawner, 0);
        const double cpu = HostSeconds() - host + InterpreterSeconds(spawner) - interpreter;
        if (ok) std::printf("job %s %.1f %.1f %.3f %.3f\n", path.c_str(), wall * 1e3, cpu * 1e3, start, end);
        else std::printf("failed %s\n", path.c_str());
        std::fflush(stdout);
    }
    EndInterpreters();
    return 0;
}

// The queue of --jobs: N one-line pages.
int SmallJobs(const std::string& library, float dpi, int jobs) {
    tess_test::TempDir temp;
    const std::string page = gsbridge_test::PostScriptProlog(612, 792, 1, 1, 0, 0) +
                             "/Helvetica findfont 24 scalefont setfont 72 700 moveto (Hello) show showpage\n";
    std::vector<Job> done;
    pid_t spawner = -1;  // found after the first job, which starts it
    // Processor time from the second job's start to the last interpreter's collection.
    double laterHost = 0, laterInterpreter = 0;
    std::printf("%4s %9s %9s %9s %9s\n", "job", "wall_ms", "cpu_ms", "host_ms", "interp_ms");
    for (int i = 0; i < jobs; ++i) {
        const Clock::time_point start = Clock::now();
        const double host = HostSeconds(), interpreter = InterpreterSeconds(spawner);
        if (i == 1) {
            laterHost = host;
            laterInterpreter = interpreter;
        }
        if (!RunJob(library, temp.path(), dpi, page)) return 1;
        Job job;
        job.wall = std::chrono::duration<double>(Clock::now() - start).count();
        if (spawner < 0) spawner = kelv_test::SpawnerOf(::getpid());
        // A killed interpreter is collected while the next job starts: the first
        // job's is waited for, so that the later jobs count theirs alone.
        if (i == 0) kelv_test::JobInterpretersOf(spawner, 0);
        job.host = HostSeconds() - host;
        job.interpreter = InterpreterSeconds(spawner) - interpreter;
        done.push_back(job);
        std::printf("%4d %9.1f %9.1f %9.1f %9.1f\n", i + 1, job.wall * 1e3, job.cpu() * 1e3, job.host * 1e3,
                    job.interpreter * 1e3);
    }
    kelv_test::JobInterpretersOf(spawner, 0);
    const double laterCpu = HostSeconds() - laterHost + InterpreterSeconds(spawner) - laterInterpreter;
    std::vector<double> wall, laterWall;
    for (size_t i = 0; i < done.size(); ++i) {
        wall.push_back(done[i].wall);
        if (i > 0) laterWall.push_back(done[i].wall);
    }
    const double allCpu = done[0].cpu() + laterCpu;
    std::printf("first job: wall %.1f ms, cpu %.1f ms\n", done[0].wall * 1e3, done[0].cpu() * 1e3);
    std::printf("jobs 2-%d: median wall %.1f ms, mean cpu %.1f ms, best wall %.1f ms\n", jobs, Median(laterWall) * 1e3,
                laterCpu / double(jobs - 1) * 1e3, *std::min_element(laterWall.begin(), laterWall.end()) * 1e3);
    std::printf("all %d: mean wall %.1f ms, mean cpu %.1f ms\n", jobs, Mean(wall) * 1e3, allCpu / double(jobs) * 1e3);
    std::fflush(stdout);
    EndInterpreters();
    struct rusage host, interpreters;
    ::getrusage(RUSAGE_SELF, &host);
    ::getrusage(RUSAGE_CHILDREN, &interpreters);
    std::printf("peak memory: host %ld KiB, interpreter %ld KiB\n", host.ru_maxrss, interpreters.ru_maxrss);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int jobs = 20, bits = 1;
    float dpi = 0;
    bool serve = false;
    std::string library;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--jobs") == 0 && i + 1 < argc) jobs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--dpi") == 0 && i + 1 < argc) dpi = float(std::atof(argv[++i]));
        else if (std::strcmp(argv[i], "--bits") == 0 && i + 1 < argc) bits = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--library") == 0 && i + 1 < argc) library = argv[++i];
        else if (std::strcmp(argv[i], "--serve") == 0) serve = true;
        else {
            std::fputs("usage: queue-bench [--jobs N | --serve [--bits 1|8]] [--dpi DPI] [--library PATH]\n", stderr);
            return 2;
        }
    }
    if (dpi == 0) dpi = serve ? 300 : 18;
    if (jobs < 2 || dpi <= 0 || (bits != 1 && bits != 8)) return 2;
    return serve ? Serve(library, dpi, bits) : SmallJobs(library, dpi, jobs);
}
