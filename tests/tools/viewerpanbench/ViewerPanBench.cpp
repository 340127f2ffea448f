// Times the image pane over a ripped raster file: a corpus page ripped by the RIP job on the
// real libkelv3nt.so at 720 dpi, shown in a headless pane at 1:1 and panned across the page
// in steps of a third of the window (tiles per second, as the pane asks and shows them), then
// the time from a zoom in to its tile and from a fit to its full-quality tile.
//
//   viewer-pan-bench LIBRARY LIBRARY_FOLDER [FILE [DPI [STEPS]]]   (default tiger.eps, 720, 60)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/base/ErrStack.h"
#include "platform/mfc/WindowStyles.h"
#include "res/TessalineResources.h"
#include "tests/support/Corpus.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/viewer/RipToQPM.h"
#include "viewer/CZoomer.h"
#include "viewer/QPMZoomerSource.h"
#include "viewer/ZImageInfo.h"
#include "viewer/ZSubImage.h"
#include "viewer/ZoomerStatusMgr.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Until the pane shows a tile of the zoom (full quality when asked) with nothing pending.
bool Settle(CZoomer& pane, ZoomerSource& source, double zoom, bool full) {
    return tess_test::RunEventsUntil(
        [&] {
            ZSubImage* t = pane.GetShownTile();
            return t && t->m_dZoom == zoom && (!full || !t->m_bQuick) && !pane.HasPendingRequest() &&
                   !source.HasThreads(&pane);
        },
        600000);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LIBRARY LIBRARY_FOLDER [FILE [DPI [STEPS]]]\n", argv[0]);
        return 2;
    }
    const std::string file = argc > 3 ? argv[3] : "tiger.eps";
    const int dpi = argc > 4 ? std::atoi(argv[4]) : 720;
    const int steps = argc > 5 ? std::atoi(argv[5]) : 60;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tess_test::EnsureQtApp();
    tess_mfc::RegisterResources(&TessalineResources());

    tess_test::TempDir temp;
    tess_test::ScopedEnv registry("TESSALINE_REGISTRY_DB", temp.file("registry.sqlite"));
    std::string path = temp.file("page.qpm"), log;
    const std::string input = file.find('/') == std::string::npos ? tess_test::CorpusFile(file) : file;
    if (!viewer_test::RipToQPM(argv[1], argv[2], input, dpi, path, temp.path(), log)) {
        std::fprintf(stderr, "the rip failed:\n%s\n", log.c_str());
        return 1;
    }
    ZoomerStatusMgr manager;
    QPMZoomerSource source;
    manager.AddStatus(&source);
    CZoomer pane(&manager);
    manager.AddRequestor(&pane);
    if (!pane.Create(nullptr, CRect(0, 0, 1200, 900), 0, WS_VISIBLE, 0)) return 1;
    pane.SetSource(&source);
    ErrStack errors;
    if (!pane.OpenImage(&errors, path.c_str())) {
        std::fprintf(stderr, "%s\n", errors.Format("\n").c_str());
        return 1;
    }
    const ZImageInfo* image = pane.GetImage();
    Settle(pane, source, pane.GetReference().zoom, true);

    // Across the page at 1:1, a third of the window at a time, back at each side.
    CRect view(0, 0, 1199, 899);
    pane.SetView(view, 1.0);
    Settle(pane, source, 1.0, false);
    int tiles = 0, dx = 400, dy = 300;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < steps; ++i) {
        if (view.right + dx > image->m_rBounds.right || view.left + dx < 0) dx = -dx, view.OffsetRect(0, dy);
        if (view.bottom > image->m_rBounds.bottom) view.MoveToXY(0, 0);
        view.OffsetRect(dx, 0);
        const ZSubImage* before = pane.GetShownTile();
        pane.ShowRect(view);
        Settle(pane, source, 1.0, false);
        if (pane.GetShownTile() != before) ++tiles;
    }
    const double panning = Seconds(start, Clock::now());

    const Clock::time_point zoomed = Clock::now();
    pane.ZoomIn(CPoint(600, 450));
    Settle(pane, source, 2.0, false);
    const double quick = Seconds(zoomed, Clock::now());
    // A window of another size fits at a zoom of its own, which no tile has yet.
    pane.MoveWindow(0, 0, 1000, 760);
    const Clock::time_point fitted = Clock::now();
    pane.FitInWindow();
    const double fitZoom = pane.GetReference().zoom;
    Settle(pane, source, fitZoom, true);
    const double full = Seconds(fitted, Clock::now());
    std::printf(
        "%s %d dpi, %d x %d pixels: %d pan steps at 1:1 in %.2f s, %d new tiles (%.1f tiles per second); "
        "zoom in to its tile %.0f ms; fit to its full tile %.0f ms\n",
        file.c_str(), dpi, image->GetWidth(), image->GetHeight(), steps, panning, tiles, tiles / panning, quick * 1000,
        full * 1000);
    pane.CloseImage();
    return 0;
}
