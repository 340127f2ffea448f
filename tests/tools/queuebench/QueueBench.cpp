// A queue of small jobs through libkelv3nt.so as the program's queue runs them:
// each job loads the library, starts it with a band record, feeds a one-line
// page, ends the job, finishes and unloads it. Prints for each job its wall
// time and processor time (the host's and the interpreters': the first job's,
// which the host starts itself, the spawner's own and that of the job
// interpreters it collected meanwhile; a killed one is
// collected while the next job runs), then the first job, the median wall time
// of the others with their mean processor time (to the last one's collection)
// and the best wall time among them, and the means of all, and the peak memory
// of the host and of the largest interpreter process (the spawner or a job's,
// collected when the bench ends the spawner as the host's end would).
//
//   queue-bench [--jobs N] [--dpi DPI] [--library PATH]
//       (20 jobs at 18 dpi through the built library; another library, say a
//       copy of an earlier build, reads the init files beside it)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/riplib/kit/gsbridge/ProgramPostScript.h"
#include "tests/riplib/library/KelvLoad.h"
#include "tests/riplib/library/KelvProcesses.h"
#include "tests/support/TempDir.h"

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

}  // namespace

int main(int argc, char** argv) {
    int jobs = 20;
    float dpi = 18;
    std::string library;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--jobs") == 0 && i + 1 < argc) jobs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--dpi") == 0 && i + 1 < argc) dpi = float(std::atof(argv[++i]));
        else if (std::strcmp(argv[i], "--library") == 0 && i + 1 < argc) library = argv[++i];
        else {
            std::fputs("usage: queue-bench [--jobs N] [--dpi DPI] [--library PATH]\n", stderr);
            return 2;
        }
    }
    if (jobs < 2 || dpi <= 0) return 2;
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
    // The spawner ends when the host's end of its channel closes, as at the host's end.
    ::closefrom(3);
    while (::wait(nullptr) > 0) {}
    struct rusage host, interpreters;
    ::getrusage(RUSAGE_SELF, &host);
    ::getrusage(RUSAGE_CHILDREN, &interpreters);
    std::printf("peak memory: host %ld KiB, interpreter %ld KiB\n", host.ru_maxrss, interpreters.ru_maxrss);
    return 0;
}
