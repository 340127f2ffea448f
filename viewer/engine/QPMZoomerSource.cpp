/*
 * Renders a tile in two steps: coverage samples read from the TIFF file, then a 24-bit picture
 * mixed from them. RenderSubImage works out the pixel size, takes the samples of a matching base
 * tile or has RenderSamples read them, and passes the tile to RenderPicture. The finished tile is
 * then stored, announced at 100 percent and delivered, in that order. A step that fails leaves its
 * reason in the request and answers false, which ends the render with -1. Both steps report on one
 * progress scale, divided between them by conversionShare.
 */
#include "viewer/engine/QPMZoomerSource.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>
#include <new>

#include "core/tiff/TIFFFile.h"
#include "platform/mfc/GdiObjects.h"
#include "platform/win32/win32_gdi.h"
#include "viewer/engine/QPMImageInfo.h"
#include "viewer/engine/QPMInkConverter.h"
#include "viewer/engine/QPMSampleReader.h"
#include "viewer/engine/QPMSubImage.h"
#include "viewer/engine/RenderPieces.h"

namespace {

// Below this many pixels a tile's picture is converted on the render's thread alone.
constexpr std::int64_t kPixelsPerThread = 1 << 16;

// A failed step of the render: the reason goes to the requestor with the failure.
bool Refuse(ZoomerRequest* request, const char* reason) {
    request->m_sError = reason;
    // Answering false lets a step set its reason and return in one statement.
    return false;
}

}  // namespace

// Waits here because the parts of the object that belong to this class are gone once its
// destructor returns, and a render still running would need them.
QPMZoomerSource::~QPMZoomerSource() { WaitForThreads(nullptr); }

ZImageInfo* QPMZoomerSource::OpenImage(ErrStack* errors, const char* path) {
    if (!path || !*path) return nullptr;
    auto* image = new QPMImageInfo(errors, path);
    if (!image->IsValid()) {
        delete image;
        return nullptr;
    }
    return image;
}

void QPMZoomerSource::CloseImage(ZImageInfo* image) {
    // The base is handed the record, so the deletion has to come after this call.
    ZoomerSource::CloseImage(image);
    delete image;
}

int QPMZoomerSource::RenderSubImage(ZoomerRequest* request) {
    // The cast gives null for a null image as well as for a record of another type, so one test
    // covers both.
    const auto* image = dynamic_cast<const QPMImageInfo*>(request->m_pImage);
    if (!image || !image->IsValid()) return FailRender(request, "The image is not a raster file of this viewer");
    const RECT& r = request->m_rRect;
    const double zoom = request->m_dZoom;
    // The corners are inclusive, hence the + 1, and the 0.5 rounds to the nearest pixel: columns 0
    // to 9 at zoom 0.25 give 2.5 + 0.5, so 3 pixels.
    const double across = (r.right - r.left + 1) * zoom + 0.5, down = (r.bottom - r.top + 1) * zoom + 0.5;
    // A picture's rows are counted in int, three bytes a pixel.
    if (!(across < INT_MAX / 4 && down < INT_MAX / 4)) return FailRender(request, "The tile is too large");
    // The negated test above also turns away a NaN zoom before it reaches these casts, since a
    // comparison with NaN is false.
    const int width = int(across), height = int(down);
    // One image pixel at zoom 0.25 comes to 0.75 and is cut to 0, which no picture can have as a
    // side.
    if (width <= 0 || height <= 0) return FailRender(request, "The tile is too small to show");
    const int channels = int(image->m_vChannels.size());
    auto tile = std::make_unique<QPMSubImage>(request->Key(), width, height, channels);

    QPMInkConverter converter;
    converter.Init(image->m_vChannels, request->m_nChannelMask);
    // The percent of the progress kept for the conversion to colours: RenderPicture starts at 95
    // without spot channels and at 70 with them.
    const double conversionShare = converter.GetSpotCount() == 0 ? 5 : 30;

    // Only the channels differ from the base tile: its samples serve, only the colours change.
    const auto* base = dynamic_cast<const QPMSubImage*>(request->m_pBaseTile);
    // Without a base tile b merely stands in for r; the condition below tests base before it
    // compares anything.
    const RECT& b = base ? base->m_rRect : r;
    if (base && b.left == r.left && b.top == r.top && b.right == r.right && b.bottom == r.bottom &&
        base->GetWidth() == width && base->GetHeight() == height && base->GetSamples()) {
        // Both tiles now share one vector and the file is not read. This works because
        // RenderPicture only reads the samples.
        tile->SetSamples(base->GetSamples());
    } else if (!RenderSamples(request, *image, *tile, conversionShare)) {
        return -1;
    }
    if (!RenderPicture(request, *image, *tile, 100 - conversionShare)) return -1;

    // Ownership leaves the unique_ptr before the outcome is known, so tile must not be used from
    // here on; the progress call below goes through request->m_pTile.
    if (!StoreSubImage(request, tile.release())) return -1;
    SubImageProgress(request->m_pTile, 100, nullptr, request->m_pRequestor);
    DeliverSubImage(request);
    return 0;
}

bool QPMZoomerSource::RenderSamples(ZoomerRequest* request, const QPMImageInfo& image, QPMSubImage& tile,
                                    double conversionShare) {
    std::size_t bytes = 0;
    // A product that wrapped around would allocate a buffer smaller than the tile's samples, so
    // each multiplication is checked before the size is used.
    if (__builtin_mul_overflow(std::size_t(tile.GetWidth()), std::size_t(tile.GetHeight()), &bytes) ||
        __builtin_mul_overflow(bytes, std::size_t(tile.GetChannelCount()), &bytes) ||
        !QPMSampleReader::Affordable(bytes))
        return Refuse(request, "The tile is too large");
    QPMSubImage::Samples samples;
    try {
        samples = std::make_shared<std::vector<std::uint8_t>>(bytes);
    } catch (const std::bad_alloc&) {
        return Refuse(request, "Not enough memory for the tile");
    }
    SubImageProgress(&tile, 2, nullptr, request->m_pRequestor);

    // A handle is read by one render at a time; a render that finds it taken reads its own.
    const std::shared_ptr<QPMImageInfo::Impl> impl = image.GetImpl();
    // The lock is kept until the function returns and so covers the whole read. Since impl is
    // declared first, it is destroyed after the lock, and the mutex still exists when it is let
    // go.
    std::unique_lock<std::mutex> shared(impl->fileLock, std::try_to_lock);
    std::unique_ptr<Ostrel::TIFFFile> own;
    TIFF* tif = nullptr;
    if (shared.owns_lock()) {
        tif = impl->file->GetTIFF().get();
    } else {
        // Declared outside this branch so that the file stays open while the reader uses tif. In
        // libtiff's modes the m turns off memory mapping.
        own = std::make_unique<Ostrel::TIFFFile>();
        if (!own->Open(impl->file->GetPath(), "rm")) return Refuse(request, "The raster file cannot be opened");
        tif = own->GetTIFF().get();
    }
    QPMSampleReader reader(image, tif, request->m_rRect, request->m_dZoom, tile.GetWidth(), tile.GetHeight(),
                           request->m_bQuick);
    std::string error;
    const bool read = reader.Read(
        samples->data(), 2, 98 - conversionShare,
        [&](double percent) { SubImageProgress(&tile, percent, nullptr, request->m_pRequestor); }, error);
    if (!read) return Refuse(request, error.c_str());
    // Attached only after a complete read, so a tile does not carry half-read samples that a later
    // render could take over.
    tile.SetSamples(std::move(samples));
    return true;
}

bool QPMZoomerSource::RenderPicture(ZoomerRequest* request, const QPMImageInfo& image, QPMSubImage& tile,
                                    double progress) {
    const int width = tile.GetWidth(), height = tile.GetHeight(), channels = tile.GetChannelCount();
    BITMAPINFO info{};
    BITMAPINFOHEADER& header = info.bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = -height;  // top-down
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    if (!image.m_vDescriptions.empty()) {
        const ZImageDescription& d = image.m_vDescriptions.front();
        // The header counts pixels per metre: 11.811 per millimetre, which is 300 dpi, becomes
        // 11811.
        header.biXPelsPerMeter = LONG(d.m_xResolution.GetValue(PUnit_Millimeters) * 1000);
        header.biYPelsPerMeter = LONG(d.m_yResolution.GetValue(PUnit_Millimeters) * 1000);
    }
    void* bits = nullptr;
    // On the screen's context, the null one.
    HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!picture || !bits) {
        if (picture) DeleteObject(picture);
        return Refuse(request, "The tile's picture cannot be made");
    }
    auto* bitmap = new CBitmap;
    bitmap->Attach(picture);
    // The tile owns the bitmap from here, and with it the pixel memory that bits points into.
    tile.SetBitmap(bitmap);

    QPMInkConverter converter;
    // Set up from the same channels and mask as the converter in RenderSubImage, which served only
    // for its spot count.
    converter.Init(image.m_vChannels, request->m_nChannelMask);
    // The rows of a DIB are padded to four bytes, those of the samples are not: a width of 5 takes
    // 15 bytes and a stride of 16.
    const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
    const std::uint8_t* samples = tile.GetSamples()->data();
    auto* rows = static_cast<std::uint8_t*>(bits);
    // Bands of rows on a thread per core for a large tile; a small one is not worth the threads.
    const std::int64_t pixels = std::int64_t(width) * height;
    // A tile of 1000 by 1000 pixels gives 1000000 / 65536 = 15, cut to 8 on a machine with 8
    // cores. RenderThreadCount is at least 1, which keeps the clamp's bounds in order.
    const int threads = int(std::clamp<std::int64_t>(pixels / kPixelsPerThread, 1, RenderThreadCount()));
    // Four bands per thread let a fast thread take over work from a slow one; the limit of height
    // keeps bands from being empty.
    const int bands = std::min(height, threads * 4);
    // The first row of a band, which is also the end of the band before: 10 rows in 4 bands start
    // at 0, 2, 5 and 7 and end at 10, so no row is skipped or converted twice.
    const auto bandRow = [&](int band) { return int(std::int64_t(height) * band / bands); };
    const double remaining = 100 - progress;
    // The bands write to separate rows and need no lock. The lambdas may refer to locals because
    // the helpers are joined before the call returns, and its answer is not needed as the work
    // answers true for every band.
    RunRenderPieces(
        bands, threads,
        [&](int band, int) {
            for (int y = bandRow(band); y < bandRow(band + 1); ++y) {
                std::uint8_t* out = rows + stride * std::size_t(y);
                const std::uint8_t* in = samples + std::size_t(y) * std::size_t(width) * std::size_t(channels);
                for (int x = 0; x < width; ++x)
                    converter.Convert(in + std::size_t(x) * channels, out + 3 * std::size_t(x));
            }
            return true;
        },
        // Short of 100, which the stored tile announces.
        [&](int done) {
            // With 4 bands and a start of 95 the last report is 95 + 5 * 4 / 5 = 99.
            SubImageProgress(&tile, progress + remaining * done / (bands + 1), nullptr, request->m_pRequestor);
        });
    return true;
}
