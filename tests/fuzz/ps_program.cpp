// A job's PostScript is outside input to the whole library: whatever a small
// program does, libkelv3nt.so ripping it at a low resolution must end the job
// (with its error, within its time) without crashing, hanging or leaking, and
// take the next job.
//
// The library is built to be loaded once for its jobs and then unloaded; the
// fuzzer cannot unload it (its coverage counters would go with it), so one load
// takes input after input as job after job. A job that leaves the load unable to
// take another (it ended the interpreter) gets a new load from a fresh copy of
// the library, which stays mapped beside the old one.
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/riplib/kit/gsbridge/ProgramPostScript.h"
#include "tests/riplib/library/KelvLoad.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The host's abort ends a job that does not end by itself.
constexpr auto kJobTime = std::chrono::seconds(3);
constexpr int kMaxFailedLoads = 5;

struct Fuzzer {
    std::string folder;  // the loads' temporary folder and the library's copies
    int copies = 0;
    int failedLoads = 0;  // new loads since the last job a load took
    std::unique_ptr<kelv_test::KelvLoad> load;
    std::vector<std::unique_ptr<kelv_test::KelvLoad>> retired;  // loads that can take no more jobs
    Clock::time_point jobStart;
    bool inJob = false;

    ~Fuzzer() {
        EndLoads();
        if (!folder.empty()) fs::remove_all(folder);
    }

    void EndLoads() {
        load.reset();
        retired.clear();
    }

    // The next copy of the library, with the interpreter program beside it.
    std::string Copy() {
        const std::string copy = folder + "/lib" + std::to_string(++copies);
        fs::create_directory(copy);
        const fs::path library(KELV3NT_PATH);
        fs::copy_file(library, copy + "/libkelv3nt.so");
        fs::create_symlink(library.parent_path() / "kelv3nt-gs", copy + "/kelv3nt-gs");
        return copy + "/libkelv3nt.so";
    }

    bool NewLoad() {
        // A library that cannot start a load again and again is a fault of its own.
        if (++failedLoads > kMaxFailedLoads) {
            std::fprintf(stderr, "%d loads of libkelv3nt.so in a row could not take a job:\n%s%s\n", kMaxFailedLoads,
                         load ? load->out.c_str() : "", load ? load->err.c_str() : "");
            std::abort();
        }
        if (load) retired.push_back(std::move(load));
        const std::string path = retired.empty() ? std::string(KELV3NT_PATH) : Copy();
        // Its coverage counters stay mapped when the load ends.
        dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        load = std::make_unique<kelv_test::KelvLoad>(path);
        if (!load->ok()) return false;
        // Only a job is stopped: starting the interpreter takes what it takes.
        load->status_reply = [this](int code) {
            return inJob && code == 3 && Clock::now() - jobStart > kJobTime ? 1 : 0;
        };
        return load->Start(kelv_test::KelvLoad::BandRecord(folder.c_str(), 18)) == 0;
    }

    // One job; false when the load could not take it.
    bool Job(const std::string& text) {
        load->err.clear();
        load->out.clear();
        load->streams.clear();
        load->statuses.clear();
        jobStart = Clock::now();
        inJob = true;
        // The program's own set-up opens the output device first, as for every job.
        const int result = load->Input(gsbridge_test::PostScriptProlog(612, 792, 1, 1, 0, 0) + text);
        load->EndJob();
        inJob = false;
        // 1: the call came out of sequence (the load panicked); its message may
        // have been held back by the host's abort.
        if (result == 1) return false;
        failedLoads = 0;
        return true;
    }

    // A load that says nothing of a job may have lost its interpreter without a
    // word: a page must still come out of the next job.
    void CheckStillRips() {
        if (!load->statuses.empty() || !load->streams.empty()) return;
        Job("showpage\n");
        if (load->streams.empty() && !load->statuses.empty()) return;  // it reported why
        if (load->streams.empty()) {
            std::fprintf(stderr, "the load takes jobs but rips no page:\n%s%s\n", load->out.c_str(), load->err.c_str());
            std::abort();
        }
    }
};

Fuzzer g_fuzzer;

// The fuzzer ends by calling exit, which destroys each library's objects in the
// reverse order they were made; this fuzzer's own were made first, so their
// destructors would end the loads after the libraries' objects are gone. The
// loads end in an exit handler instead, registered again after every job so that
// it runs before whatever a library made during that job is destroyed.
void EndLoadsAtExit() { g_fuzzer.EndLoads(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The interpreter's memory: 32768 pages of 4 KiB (128 MiB).
    setenv("OSTRELPSMALLOCPGS", "32768", 1);
    char pattern[] = "/tmp/ps_program-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) g_fuzzer.folder = pattern;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_fuzzer.folder.empty()) return 0;
    if (!g_fuzzer.load && !g_fuzzer.NewLoad()) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!g_fuzzer.Job(text) && g_fuzzer.NewLoad()) g_fuzzer.Job(text);
    g_fuzzer.CheckStillRips();
    std::atexit(EndLoadsAtExit);

    return 0;
}
