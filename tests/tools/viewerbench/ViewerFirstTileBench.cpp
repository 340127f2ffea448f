// Times the viewer's first pictures of a ripped raster file: a corpus page ripped by the RIP job
// on the real libkelv3nt.so, opened by the raster-file source and shown whole at the zoom that
// fits a window, as the viewer window asks: the quick tile first, then the full one. A FILE ending
// in ".qpm" is shown as it is. Each run also gives the process's proportional set size (PSS) after
// opening and once the full tile is shown: what viewing the file costs in memory, which must not
// follow the file's size. A run whose PSS grows by more than a quarter of a file over 64 MB fails the
// bench (exit 3).
//
//   viewer-first-tile-bench LIBRARY LIBRARY_FOLDER [FILE [DPI [RUNS [WIDTHxHEIGHT]]]]
//       (default tiger.eps of the corpus, 720 dpi, 3 runs, a 1200 x 900 window)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "core/base/ErrStack.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/RipToQPM.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"
#include "tests/viewer/engine/FakeWindow.h"
#include "viewer/engine/QPMSubImage.h"
#include "viewer/engine/QPMZoomerSource.h"
#include "viewer/engine/ZImageInfo.h"
#include "viewer/engine/ZoomerStatusMgr.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The processor time of every thread of the process, which a busy machine does not stretch.
double CpuMilliseconds() { return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC; }

// A checksum (FNV-1a) of a tile's coverage samples: the same picture gives the same sum.
unsigned long long SamplesChecksum(const ZSubImage* tile) {
    const auto* qpm = dynamic_cast<const QPMSubImage*>(tile);
    unsigned long long sum = 14695981039346656037ull;
    if (!qpm || !qpm->GetSamples()) return 0;
    for (std::uint8_t v : *qpm->GetSamples()) sum = (sum ^ v) * 1099511628211ull;
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LIBRARY LIBRARY_FOLDER [FILE [DPI [RUNS [WIDTHxHEIGHT]]]]\n", argv[0]);
        return 2;
    }
    const std::string file = argc > 3 ? argv[3] : "tiger.eps";
    const int dpi = argc > 4 ? std::atoi(argv[4]) : 720;
    const int runs = argc > 5 ? std::atoi(argv[5]) : 3;
    int clientWidth = 1200, clientHeight = 900;
    if (argc > 6) std::sscanf(argv[6], "%dx%d", &clientWidth, &clientHeight);

    tess_test::TempDir temp;
    tess_test::ScopedRegistry registry(temp.file("registry.sqlite"));
    std::string path, log;
    if (!viewer_test::RasterFileFor(argv[1], argv[2], file, dpi, temp.path(), path, log)) {
        std::fprintf(stderr, "%s\n", log.c_str());
        return 1;
    }
    for (int run = 0; run < runs; ++run) {
        ZoomerStatusMgr manager;
        QPMZoomerSource source;
        manager.AddStatus(&source);
        viewer_test::FakeWindow window(source);
        manager.AddRequestor(&window);

        const Clock::time_point start = Clock::now();
        const double cpuStart = CpuMilliseconds();
        ErrStack errors;
        ZImageInfo* image = source.OpenImage(&errors, path.c_str());
        if (!image) {
            std::fprintf(stderr, "%s\n", errors.Format("\n").c_str());
            return 1;
        }
        const Clock::time_point opened = Clock::now();
        const double pssOpened = tess_test::PssMegabytes();
        // The fit of the viewer window: the side that fills the window first, at most 1:1.
        const double w = image->GetWidth(), h = image->GetHeight();
        double zoom = w / h > double(clientWidth) / clientHeight ? clientWidth / w : clientHeight / h;
        zoom = std::min(zoom, 1.0);
        window.Request(image, image->m_rBounds, zoom, 0xFFFFFFFFu, true);
        source.WaitForThreads(&window);
        window.Pump();
        const Clock::time_point quick = Clock::now();
        window.Request(image, image->m_rBounds, zoom, 0xFFFFFFFFu, false);
        source.WaitForThreads(&window);
        window.Pump();
        const Clock::time_point full = Clock::now();
        const double cpu = CpuMilliseconds() - cpuStart;
        const double pssShown = tess_test::PssMegabytes();
        if (!window.Shown() || window.Shown()->m_bQuick) {
            std::fprintf(stderr, "no full tile\n");
            return 1;
        }
        std::printf(
            "%s %d dpi, %d x %d pixels, zoom %.4f: opened %.1f ms, quick tile %.1f ms, first full tile "
            "%.1f ms (processor time %.1f ms); PSS %.0f MB opened, %.0f MB shown; samples %016llx\n",
            file.c_str(), dpi, image->GetWidth(), image->GetHeight(), zoom, Milliseconds(start, opened),
            Milliseconds(start, quick), Milliseconds(start, full), cpu, pssOpened, pssShown,
            SamplesChecksum(window.Shown()));
        window.LetGo();
        source.CloseImage(image);
        const double fileMegabytes = double(std::filesystem::file_size(path)) / (1024 * 1024);
        if (fileMegabytes > 64 && pssShown - pssOpened > fileMegabytes / 4) {
            std::fprintf(stderr, "viewing the %.0f MB file took %.0f MB of PSS: the file is held, not tiles\n",
                         fileMegabytes, pssShown - pssOpened);
            return 3;
        }
    }
    return 0;
}
