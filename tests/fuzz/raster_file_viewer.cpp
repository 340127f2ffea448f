// A ripped raster file opened in the viewer is outside input: whatever its bytes, opening it,
// reading its planes into tiles (the whole image reduced, and a piece at actual size) and
// turning the samples into screen colours may not crash or leak, and a failed read says why.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/ErrStack.h"
#include "core/tiff/TIFFFile.h"
#include "tests/fuzz/FuzzInputFile.h"
#include "viewer/engine/QPMImageInfo.h"
#include "viewer/engine/QPMInkConverter.h"
#include "viewer/engine/QPMSampleReader.h"

namespace {

// Tiles of at most this many pixels a side.
constexpr int kTileSide = 48;
// Images whose planes hold more bytes than this are opened but not read: the decoding, not the
// reader's checks, would take the time.
constexpr std::int64_t kMaxPlaneBytes = std::int64_t(1) << 22;

void ReadTile(const QPMImageInfo& image, TIFF* tif, const RECT& rect, double zoom, bool quick) {
    const int width = std::max(1, int((rect.right - rect.left + 1) * zoom + 0.5));
    const int height = std::max(1, int((rect.bottom - rect.top + 1) * zoom + 0.5));
    const size_t channels = image.m_vChannels.size();
    std::vector<std::uint8_t> samples(size_t(width) * size_t(height) * std::max<size_t>(channels, 1));
    QPMSampleReader reader(image, tif, rect, zoom, width, height, quick);
    std::string error;
    if (!reader.Read(
            samples.data(), 0, 100, [](double) {}, error)) {
        if (error.empty()) std::abort();  // a failure names its reason
        return;
    }
    QPMInkConverter converter;
    converter.Init(image.m_vChannels, ~0u);
    std::uint8_t bgr[3];
    for (size_t at = 0; at + channels <= samples.size() && channels > 0; at += channels)
        converter.Convert(samples.data() + at, bgr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz_support::FuzzInputFile input("input.qpm");
    if (!input.Write(data, size)) return 0;
    ErrStack errors;
    QPMImageInfo image(&errors, input.path().c_str());
    if (!image.IsValid()) {
        if (errors.IsEmpty()) std::abort();  // a file refused says why
        return 0;
    }
    const RECT& bounds = image.m_rBounds;
    const std::int64_t width = std::int64_t(bounds.right) + 1, height = std::int64_t(bounds.bottom) + 1;
    const std::int64_t planeBytes = image.GetImpl()->scanlineSize * height;
    if (width <= 0 || height <= 0 || planeBytes > kMaxPlaneBytes ||
        planeBytes * std::int64_t(image.m_vChannels.size()) > kMaxPlaneBytes)
        return 0;
    TIFF* tif = image.GetImpl()->file->GetTIFF().get();
    // The whole image reduced to a tile, as the viewer first shows it, quick and averaged.
    const double reduce = std::min(1.0, double(kTileSide) / double(std::max(width, height)));
    ReadTile(image, tif, bounds, reduce, true);
    ReadTile(image, tif, bounds, reduce, false);
    // A piece from inside the image at actual size.
    const RECT piece = {LONG(width / 3), LONG(height / 3),
                        LONG(std::min<std::int64_t>(width - 1, width / 3 + kTileSide)),
                        LONG(std::min<std::int64_t>(height - 1, height / 3 + kTileSide))};
    ReadTile(image, tif, piece, 1.0, false);
    return 0;
}
