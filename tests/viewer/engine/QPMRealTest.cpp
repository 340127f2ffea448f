// A ripped raster file that the RIP job wrote from a corpus file with the real libkelv3nt.so,
// shown through the raster-file source at three zooms, whole and in part: every pixel agrees
// with the plates read straight with libtiff, mixed as process inks.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "core/base/ErrStack.h"
#include "platform/mfc/GdiObjects.h"
#include "platform/win32/win32_gdi.h"
#include "tests/support/Corpus.h"
#include "tests/support/QPMReference.h"
#include "tests/support/RipToQPM.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"
#include "tests/viewer/engine/FakeWindow.h"
#include "viewer/engine/QPMSubImage.h"
#include "viewer/engine/QPMZoomerSource.h"
#include "viewer/engine/ZImageInfo.h"
#include "viewer/engine/ZoomerStatusMgr.h"

namespace {

using viewer_test::Plates;

// The screen colour of process coverages, blue, green, red.
std::array<double, 3> ProcessColour(double c, double m, double y, double k) {
    return {(255 - y) * (255 - k) / 255, (255 - m) * (255 - k) / 255, (255 - c) * (255 - k) / 255};
}

TEST(QPMReal, TigerShowsItsPlatesAtEveryZoom) {
    const std::string input = tess_test::CorpusFile("tiger.eps");
    if (!std::ifstream(input)) GTEST_SKIP() << "no tiger.eps in the corpus";
    tess_test::TempDir temp;
    tess_test::ScopedRegistry registry(temp.file("registry.sqlite"));
    std::string path = temp.file("tiger.qpm"), log;
    ASSERT_TRUE(viewer_test::RipToQPM(KELV3NT_PATH, KELV3NT_FOLDER, input, 150, path, temp.path(), log)) << log;
    Plates plates;
    ASSERT_TRUE(plates.Read(path));
    ASSERT_EQ(plates.planes.size(), 4u);

    ZoomerStatusMgr manager;
    QPMZoomerSource source;
    manager.AddStatus(&source);
    viewer_test::FakeWindow window(source);
    manager.AddRequestor(&window);
    ErrStack errors;
    ZImageInfo* image = source.OpenImage(&errors, path.c_str());
    ASSERT_NE(image, nullptr) << errors.Format("\n");
    ASSERT_EQ(image->GetWidth(), int(plates.width));
    ASSERT_EQ(image->GetHeight(), int(plates.height));
    const LONG w = image->GetWidth(), h = image->GetHeight();

    // The part first: the whole tile would answer it from the cache.
    const RECT rects[] = {{w / 5, h / 7 + 3, w * 3 / 4, h * 2 / 3}, image->m_rBounds};
    for (double zoom : {1.0, 0.5, 0.333}) {
        for (const RECT& rect : rects) {
            const std::string what = "zoom " + std::to_string(zoom) + (rect.left ? " part" : " whole");
            window.Request(image, rect, zoom, 0xF, false);
            source.WaitForThreads(&window);
            window.Pump();
            auto* tile = dynamic_cast<QPMSubImage*>(window.Shown());
            ASSERT_NE(tile, nullptr) << what;
            ASSERT_EQ(tile->m_rRect.left, rect.left) << what;
            const int width = int((rect.right - rect.left + 1) * zoom + 0.5);
            const int height = int((rect.bottom - rect.top + 1) * zoom + 0.5);
            ASSERT_EQ(tile->GetWidth(), width) << what;
            ASSERT_EQ(tile->GetHeight(), height) << what;

            DIBSECTION dib{};
            ASSERT_EQ(GetObjectA(static_cast<HBITMAP>(*tile->GetBitmap()), sizeof dib, &dib), int(sizeof dib));
            ASSERT_EQ(dib.dsBmih.biBitCount, 24);
            ASSERT_EQ(dib.dsBmih.biHeight, -height);  // top-down
            const auto* bits = static_cast<const uint8_t*>(dib.dsBm.bmBits);
            const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
            const bool point = zoom >= 1;
            double worst = 0, total = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    // The colour is falling in every ink: the most ink gives its lowest value.
                    double low[4], high[4];
                    for (int p = 0; p < 4; ++p) {
                        const viewer_test::Coverage ink =
                            viewer_test::ReferenceCoverage(plates, size_t(p), rect, width, height, point, x, y);
                        low[p] = point && ink.low > 0 ? 254 : ink.low;  // a set bit is copied as 254
                        high[p] = point && ink.high > 0 ? 254 : ink.high;
                    }
                    const auto darkest = ProcessColour(high[0], high[1], high[2], high[3]);
                    const auto lightest = ProcessColour(low[0], low[1], low[2], low[3]);
                    for (int c = 0; c < 3; ++c) {
                        const double got = bits[stride * size_t(y) + 3 * size_t(x) + size_t(c)];
                        const double error = got < darkest[c]    ? darkest[c] - got
                                             : got > lightest[c] ? got - lightest[c]
                                                                 : 0;
                        worst = std::max(worst, error);
                        total += error;
                    }
                }
            }
            // At actual size the colours are exact but for integer rounding; averages of the
            // rescaler's fixed point lie within a few levels.
            EXPECT_LE(worst, point ? 1 : 8) << what;
            EXPECT_LE(total / (3.0 * width * height), point ? 0.5 : 1.0) << what;
        }
    }
    window.LetGo();
    source.CloseImage(image);
}

}  // namespace
