// Times the image pane over a ripped raster file: a corpus page ripped by the RIP job on the
// real libkelv3nt.so (or a ".qpm" shown as it is), in a headless pane of 1200 x 900.
//
// pan:  at 1:1, panned across the page in steps of a third of the window (tiles per second, as
//       the pane asks and shows them), then the time from a zoom in to its tile and from a fit to
//       its tile, full quality when the pane asks for it.
// zoom: STEPS rounds of zoom steps, each round on the image opened anew (no tile cached): from the
//       fit, zoom in at a point of the page, a step at a time, to 2:1, then out again to the fit's
//       zoom about a corner of the window (so that the way out shows new parts of the page), each
//       step timed from the command to its tile shown with nothing pending. The pane is hidden
//       meanwhile: a visible one draws its frame animation (0.22 s) on every step, while the tile
//       renders behind it. With VIEWER_BENCH_STEPS set, every step goes to stderr.
//
//   viewer-pan-bench LIBRARY LIBRARY_FOLDER [FILE [DPI [STEPS [pan|zoom]]]]
//       (default tiger.eps, 720 dpi, 60 steps, pan)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/base/ErrStack.h"
#include "platform/mfc/WindowStyles.h"
#include "res/TessalineResources.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/RipToQPM.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"
#include "viewer/engine/QPMZoomerSource.h"
#include "viewer/engine/ZImageInfo.h"
#include "viewer/engine/ZSubImage.h"
#include "viewer/engine/ZoomerStatusMgr.h"
#include "viewer/window/CZoomer.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Until the pane shows a tile of the zoom (full quality when asked) with nothing pending.
bool Settle(CZoomer& pane, ZoomerSource& source, double zoom, bool full, int timeoutMs = 120000) {
    return tess_test::RunEventsUntil(
        [&] {
            ZSubImage* t = pane.GetShownTile();
            return t && t->m_dZoom == zoom && (!full || !t->m_bQuick) && !pane.HasPendingRequest() &&
                   !source.HasThreads(&pane);
        },
        timeoutMs);
}

// Settle, or the end of the bench with what the pane shows instead.
void Await(CZoomer& pane, ZoomerSource& source, double zoom, bool full, const char* what) {
    if (Settle(pane, source, zoom, full)) return;
    const ZSubImage* t = pane.GetShownTile();
    std::fprintf(stderr, "%s: no %stile of zoom %.5f; shown: zoom %.5f%s, %s pending\n", what, full ? "full " : "",
                 zoom, t ? t->m_dZoom : 0.0, t && t->m_bQuick ? " quick" : "", pane.HasPendingRequest() ? "" : "none");
    std::exit(1);
}

// The processor time of every thread of the process, which a busy machine does not stretch.
double CpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void Pan(CZoomer& pane, ZoomerSource& source, int steps, const std::string& name) {
    const ZImageInfo* image = pane.GetImage();
    // Across the page at 1:1, a third of the window at a time, back at each side.
    CRect view(0, 0, 1199, 899);
    pane.SetView(view, 1.0);
    Await(pane, source, 1.0, false, "1:1");
    int tiles = 0, dx = 400, dy = 300;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < steps; ++i) {
        if (view.right + dx > image->m_rBounds.right || view.left + dx < 0) dx = -dx, view.OffsetRect(0, dy);
        if (view.bottom > image->m_rBounds.bottom) view.MoveToXY(0, 0);
        view.OffsetRect(dx, 0);
        const ZSubImage* before = pane.GetShownTile();
        pane.ShowRect(view);
        Await(pane, source, 1.0, false, "a pan step");
        if (pane.GetShownTile() != before) ++tiles;
    }
    const double panning = Seconds(start, Clock::now());

    const Clock::time_point zoomed = Clock::now();
    pane.ZoomIn(CPoint(600, 450));
    Await(pane, source, 2.0, false, "the zoom in");
    const double quick = Seconds(zoomed, Clock::now());
    // A window of another size fits at a zoom of its own, which no tile has yet.
    pane.MoveWindow(0, 0, 1000, 760);
    const Clock::time_point fitted = Clock::now();
    pane.FitInWindow();
    const double fitZoom = pane.GetReference().zoom;
    Await(pane, source, fitZoom, false, "the fit");
    const double fit = Seconds(fitted, Clock::now());
    // The pane asks for the full picture of a fit once its quick one is in, unless the view
    // changed meanwhile; a fit whose scroll bars go away changes it (its full picture never
    // comes), so the wait for it is bounded.
    const bool full = Settle(pane, source, fitZoom, true, 20000);
    const double fullSeconds = Seconds(fitted, Clock::now());
    std::printf(
        "%s, %d x %d pixels: %d pan steps at 1:1 in %.2f s, %d new tiles (%.1f tiles per second); "
        "zoom in to its tile %.0f ms; fit to its tile %.0f ms, ",
        name.c_str(), image->GetWidth(), image->GetHeight(), steps, panning, tiles, tiles / panning, quick * 1000,
        fit * 1000);
    if (full) std::printf("to its full tile %.0f ms\n", fullSeconds * 1000);
    else std::printf("no full tile asked for\n");
}

void Zoom(CZoomer& pane, ZoomerSource& source, const std::string& path, int rounds, const std::string& name) {
    std::vector<double> in, out, cpuIn, cpuOut;
    int width = 0, height = 0;
    double pss = 0;  // the most while viewing
    for (int round = 0; round < rounds; ++round) {
        ErrStack errors;
        if (!pane.OpenImage(&errors, path.c_str())) {
            std::fprintf(stderr, "%s\n", errors.Format("\n").c_str());
            std::exit(1);
        }
        pane.ShowWindow(SW_SHOW);
        const double fit = pane.GetReference().zoom;
        Await(pane, source, fit, true, "the fit");
        width = pane.GetImage()->GetWidth(), height = pane.GetImage()->GetHeight();
        pane.ShowWindow(SW_HIDE);
        // A point of the page's picture that moves from round to round.
        const CPoint at(300 + 600 * ((round * 7) % 10) / 10, 200 + 500 * ((round * 3) % 10) / 10);
        int steps = 0;
        for (double z = fit; z < 2.0; z *= 2, ++steps) {
            const double want = std::min(pane.GetReference().zoom * 2, CZoomer::kMaxZoom);
            const Clock::time_point start = Clock::now();
            const double cpuStart = CpuSeconds();
            pane.ZoomIn(at);
            Await(pane, source, want, false, "a zoom in");
            in.push_back(Seconds(start, Clock::now()));
            cpuIn.push_back(CpuSeconds() - cpuStart);
            if (std::getenv("VIEWER_BENCH_STEPS"))
                std::fprintf(stderr, "in %.4f %.0f ms (processor %.0f ms)\n", want, in.back() * 1000,
                             cpuIn.back() * 1000);
        }
        for (int i = 0; i < steps; ++i) {
            const double want = pane.GetReference().zoom / 2;
            const Clock::time_point start = Clock::now();
            const double cpuStart = CpuSeconds();
            pane.ZoomOut(CPoint(150, 100));
            if (!Settle(pane, source, want, false)) break;  // the way out may stop at the fit's zoom
            out.push_back(Seconds(start, Clock::now()));
            cpuOut.push_back(CpuSeconds() - cpuStart);
            if (std::getenv("VIEWER_BENCH_STEPS"))
                std::fprintf(stderr, "out %.4f %.0f ms (processor %.0f ms)\n", want, out.back() * 1000,
                             cpuOut.back() * 1000);
        }
        pss = std::max(pss, tess_test::PssMegabytes());
        pane.CloseImage();
    }
    const auto ms = [](const std::vector<double>& v, bool most) {
        return 1000 * (v.empty() ? 0 : most ? *std::max_element(v.begin(), v.end()) : Median(v));
    };
    std::printf(
        "%s, %d x %d pixels: %d rounds, zoom in %zu steps: median %.0f ms, most %.0f ms; zoom out %zu steps: median "
        "%.0f ms, most %.0f ms; processor time of a zoom in: median %.0f ms; PSS at most %.0f MB\n",
        name.c_str(), width, height, rounds, in.size(), ms(in, false), ms(in, true), out.size(), ms(out, false),
        ms(out, true), ms(cpuIn, false), pss);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LIBRARY LIBRARY_FOLDER [FILE [DPI [STEPS [pan|zoom]]]]\n", argv[0]);
        return 2;
    }
    const std::string file = argc > 3 ? argv[3] : "tiger.eps";
    const int dpi = argc > 4 ? std::atoi(argv[4]) : 720;
    const int steps = argc > 5 ? std::atoi(argv[5]) : 60;
    const std::string mode = argc > 6 ? argv[6] : "pan";
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tess_test::EnsureQtApp();
    tess_mfc::RegisterResources(&TessalineResources());

    tess_test::TempDir temp;
    tess_test::ScopedRegistry registry(temp.file("registry.sqlite"));
    std::string path, log;
    if (!viewer_test::RasterFileFor(argv[1], argv[2], file, dpi, temp.path(), path, log)) {
        std::fprintf(stderr, "%s\n", log.c_str());
        return 1;
    }
    const std::string name =
        file + (file.size() > 4 && file.substr(file.size() - 4) == ".qpm" ? std::string()
                                                                          : " " + std::to_string(dpi) + " dpi");
    ZoomerStatusMgr manager;
    QPMZoomerSource source;
    manager.AddStatus(&source);
    CZoomer pane(&manager);
    manager.AddRequestor(&pane);
    if (!pane.Create(nullptr, CRect(0, 0, 1200, 900), 0, WS_VISIBLE, 0)) return 1;
    pane.SetSource(&source);
    if (mode == "zoom") {
        Zoom(pane, source, path, steps, name);
        return 0;
    }
    ErrStack errors;
    if (!pane.OpenImage(&errors, path.c_str())) {
        std::fprintf(stderr, "%s\n", errors.Format("\n").c_str());
        return 1;
    }
    Await(pane, source, pane.GetReference().zoom, true, "the first fit");
    Pan(pane, source, steps, name);
    pane.CloseImage();
    return 0;
}
