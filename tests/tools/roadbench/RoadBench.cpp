// The window thread's time from a file that reaches the program (dropped, handed over by a later
// start, or on the command line) to its print-option sheet: the drop road with the program's
// plug-ins on the real libkelv3nt.so, the sheet cancelled as soon as it is asked for. The first
// round makes the plug-ins' first-use state (the spot-cassette table in the registry); the
// figures of each round, then the median and the best of the others.
//
//   road-bench [--rounds N] [FILE]     (10 rounds, the corpus's golfer.eps)
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/road/DropRoad.h"
#include "core/base/ErrStack.h"
#include "core/options/QBXOptsDb.h"
#include "printing/PluginPrint.h"
#include "printing/PrintOptionSheet.h"
#include "tests/app/RoadHost.h"
#include "tests/app/queue/PrintPrefsFixture.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/support/Corpus.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

// Notes when it is asked for and cancels.
class TimedSheet : public PrintOptionSheet {
  public:
    int Run(const Setup&) override {
        shown = Clock::now();
        ++count;
        return 2;
    }
    Clock::time_point shown;
    int count = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int rounds = 10;
    std::string file = tess_test::CorpusFile("golfer.eps");
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::max(2, std::atoi(argv[++i]));
        else file = argv[i];
    }
    tess_test::TempDir dir;
    tess_test::ScopedEnv resources{"QPMResDir", dir.path()};
    tess_test::ScopedRegistry registry{dir.file("registry.sqlite")};
    tess_test::ScopedEnv cups{"CUPS_SERVER", dir.file("no-cups.sock")};
    jobs_test::KelvFolder kelv{KELV3NT_PATH, true, KELV3NT_FOLDER};
    for (const char* d : {"out", "tmp"}) ::mkdir(dir.file(d).c_str(), 0700);
    QBXOptsDb prefs;
    prefs.Create();
    prefs.SetString("dropRIP", "print");
    if (prefs.SaveRes("Main.prf") != 0) return 1;
    {
        PluginPrint print;
        if (queue_test::SavePrintPrefs(print, dir.file("tmp"), dir.file("out"), "file", dir.file("job.prn")) != 0)
            return 1;
    }
    app_test::RoadHost host;
    ErrStack errors;
    if (host.plugins.CreateBuiltins(&errors) != 0) {
        std::fprintf(stderr, "road-bench: %s\n", errors.Format("|").c_str());
        return 1;
    }
    auto sheet = std::make_shared<TimedSheet>();
    PluginPrint::SetOptionSheet(sheet);
    DropRoad road{host};
    std::vector<double> later;
    for (int round = 0; round < rounds; ++round) {
        const int before = sheet->count;
        const Clock::time_point start = Clock::now();
        road.ProcessFileList({file});
        if (sheet->count != before + 1) {
            std::fprintf(stderr, "road-bench: no sheet for %s:\n", file.c_str());
            for (const std::string& box : host.boxes) std::fprintf(stderr, "  %s\n", box.c_str());
            return 1;
        }
        const double seconds = std::chrono::duration<double>(sheet->shown - start).count();
        std::printf("round %d: %.3f s\n", round + 1, seconds);
        if (round > 0) later.push_back(seconds);
    }
    std::sort(later.begin(), later.end());
    std::printf("file to sheet, rounds 2 to %d: median %.3f s, best %.3f s\n", rounds, later[later.size() / 2],
                later.front());
    PluginPrint::SetOptionSheet(nullptr);
    return 0;
}
