// A host's cancel on every corpus file at 720 dpi: the host tool answers the
// first poll from a given moment of the input call on with an abort; the job
// ends on it. The bounds only guard against a job that never sees the cancel:
// the latency itself (a few hundredths of a second) is bench/cancel-latency.sh's.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/Corpus.h"

namespace {

struct Cancel {
    bool aborted = false;
    double latency = 0;  // from the abort answer to the input call's return
    double wait = 0;     // from the moment of the cancel to the poll that took it
};

Cancel RipWithCancel(const std::string& input, int after_ms) {
    const std::string command = std::string(RIPTOOL) + " --lib " + KELV3NT_PATH + " --libdir " + KELV_LIBDIR +
                                " --dpi 720 --discard --abort-after " + std::to_string(after_ms) + " '" + input +
                                "' 2>/dev/null";
    Cancel cancel;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return cancel;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        if (std::sscanf(line, "abort latency: %lf s (asked %lf s", &cancel.latency, &cancel.wait) == 2)
            cancel.aborted = true;
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return cancel;
}

// Ten times the worst latency measured on a loaded machine.
constexpr double kHangBound = 10.0;

TEST(RipCancel, EveryCorpusFileEndsOnTheAbort) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tess_test::CorpusDir())) {
        const std::string path = entry.path().string();
        const std::string ext = entry.path().extension().string();
        if (ext != ".ps" && ext != ".eps" && ext != ".pdf") continue;
        ++files;
        for (int after_ms : {0, 100, 250}) {
            SCOPED_TRACE(path + " cancelled after " + std::to_string(after_ms) + " ms");
            const Cancel cancel = RipWithCancel(path, after_ms);
            // The first poll of the input call takes a cancel that is there from the start.
            if (after_ms == 0) {
                EXPECT_TRUE(cancel.aborted);
            }
            if (!cancel.aborted) continue;  // the job was done before the cancel
            EXPECT_LT(cancel.latency, kHangBound);
            EXPECT_LT(cancel.wait, kHangBound);
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
