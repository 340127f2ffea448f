/*
 * Turns a rectangle of a 1-bit TIFF with separate planes into 8-bit interleaved samples by
 * decoding strips and streaming their rows through the rescaler. Read checks the request, counts
 * the progress steps and picks one of two paths: ReadWhole gathers the strips of all planes and
 * scales them together, ReadPartial runs plane after plane with a scaler for each. Both write into
 * the caller's buffer through ScaledPlane, which must be fed from top to bottom and then flushed.
 * Free memory is checked before the strip buffers are allocated, and failures come back as false
 * with a text.
 */
#include "viewer/QPMSampleReader.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <vector>

#include "platform/win32/win32_memory.h"
#include "rescaler/scale.h"
#include "viewer/QPMImageInfo.h"

namespace {

using ScalerPtr = std::unique_ptr<scaler, void (*)(scaler*)>;

// A scaler from 1-bit planes of the rectangle to 8-bit samples in the tile's pixels, where
// channel i lands in byte i.
ScalerPtr MakeScaler(const char* filter, std::int64_t scanline, int inWidth, int inHeight, int outWidth, int outHeight,
                     int channels, int planes) {
    // The rescaler takes heights before widths, and the stride of an output row in bits: 500
    // pixels of 4 channels make 16000. These int products rely on the limits that Read checks
    // first.
    return ScalerPtr(scale_create(0, 0, 1, 1, int(scanline * 8), 0, SCALE_INPUT_PACKED, inHeight, inWidth, outHeight,
                                  outWidth, 0.0f, 0.0f, filter, 0, 0, 8, channels * 8, outWidth * channels * 8, planes),
                     scale_free);
}

// Feeds rows to a scaler and keeps the place where its next output row goes.
struct ScaledPlane {
    // Null when the rescaler refuses the job, so callers test it before the first Feed.
    ScalerPtr scaler;
    std::uint8_t* next;
    std::size_t rowBytes;
    // For a single plane the bit offset of its channel within a pixel, for several planes the
    // distance between their channels.
    int outputBits;

    // A call may yield no output row yet or several at once, so next moves by the count the
    // rescaler reports.
    bool Feed(const std::uint8_t* input, int inputBits, int firstRow, int rows) {
        int first = 0, produced = 0;
        if (!scale_rows(scaler.get(), input, inputBits, firstRow, rows, &next, outputBits, &first, &produced))
            return false;
        next += std::size_t(produced) * rowBytes;
        return true;
    }
    bool Flush() {
        int first = 0, produced = 0;
        if (!scale_flush(scaler.get(), &next, outputBits, &first, &produced)) return false;
        next += std::size_t(produced) * rowBytes;
        return true;
    }
};

bool Fail(std::string& error, const char* text) {
    error = text;
    return false;
}

constexpr const char* kNoMemory = "Not enough memory to read the raster file";

}  // namespace

bool QPMSampleReader::Affordable(std::uint64_t bytes) {
    MEMORYSTATUSEX status{};
    // Windows requires the structure's size to be set before the call, which otherwise fails.
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return true;  // no figures: the allocation decides
    return bytes < status.ullAvailPageFile;
}

// The image is kept by reference and tif as a plain pointer, so both must outlive the reader.
QPMSampleReader::QPMSampleReader(const QPMImageInfo& image, TIFF* tif, const RECT& rect, double zoom, int width,
                                 int height, bool quick)
    : m_image(image),
      m_tif(tif),
      m_rect(rect),
      m_dZoom(zoom),
      m_nWidth(width),
      m_nHeight(height),
      m_bQuick(quick),
      m_nChannels(int(image.m_vChannels.size())),
      m_nRowsPerStrip(image.GetImpl()->rowsPerStrip),
      m_nScanline(image.GetImpl()->scanlineSize) {}

// ReadWhole starts at row 0 and passes no column offset, so it suits the full bounds alone; a
// rectangle short by one pixel on one side already counts as partial.
bool QPMSampleReader::IsPartial() const {
    const RECT& b = m_image.m_rBounds;
    return m_rect.left != 0 || m_rect.top != 0 || m_rect.right != b.right || m_rect.bottom != b.bottom;
}

const char* QPMSampleReader::Filter() const {
    // Point sampling for the quick picture and for enlargements; reductions average.
    return m_bQuick || m_dZoom >= 1.0 ? "point" : "box";
}

bool QPMSampleReader::Read(std::uint8_t* samples, double start, double share, const Progress& progress,
                           std::string& error) {
    const RECT& b = m_image.m_rBounds;
    // Corners are inclusive, so a rectangle whose left equals its right is one column wide and
    // passes.
    if (m_rect.left < b.left || m_rect.top < b.top || m_rect.right > b.right || m_rect.bottom > b.bottom ||
        m_rect.left > m_rect.right || m_rect.top > m_rect.bottom)
        return Fail(error, "The tile lies outside the image");
    // A strip height of zero would divide by zero in the strip arithmetic below.
    if (!m_tif || m_nScanline <= 0 || m_nRowsPerStrip == 0 || m_nChannels == 0)
        return Fail(error, "The raster file has no planes to read");
    // The rescaler counts bits in int.
    if (m_nScanline > INT_MAX / 8 || std::int64_t(m_nWidth) * m_nChannels * 8 > INT_MAX)
        return Fail(error, "The tile is too large");
    try {
        // The whole image goes through one scaler over all planes, whose strips then lie one
        // plane apart in one buffer; when that distance does not fit the rescaler, plane by plane.
        const bool planeByPlane =
            IsPartial() || std::int64_t(m_nRowsPerStrip) * m_nScanline * 8 > std::int64_t(INT_MAX);
        // Rounded up so that a short last strip counts: 100 rows in strips of 16 make 7.
        const int stripsPerPlane = int((m_image.GetHeight() + m_nRowsPerStrip - 1) / m_nRowsPerStrip);
        int steps = 0;
        if (planeByPlane) {
            // Walks the strip boundaries as ReadPartial does: rows 10 to 40 with 16 rows per strip
            // split into 10-15, 16-31 and 32-40. These three pieces make 24 steps for 4 channels,
            // since each is read and then scaled.
            int pieces = 0;
            for (int row = m_rect.top; row <= m_rect.bottom; ++pieces)
                row = std::min<int>(int((row / m_nRowsPerStrip + 1) * m_nRowsPerStrip), m_rect.bottom + 1);
            steps = 2 * pieces * m_nChannels;
        } else {
            // One read per channel and one scaling for all of them: 7 strips of 4 channels make 35
            // steps.
            steps = stripsPerPlane * (m_nChannels + 1);
        }
        int done = 0;
        // With start 10, share 40 and 24 steps, the sixth call reports 20. The lambda refers to
        // locals of Read, so it must not be kept beyond this call.
        const Step step = [&] { progress(start + share * ++done / std::max(steps, 1)); };
        return planeByPlane ? ReadPartial(samples, step, error) : ReadWhole(samples, step, error);
    } catch (const std::bad_alloc&) {
        return Fail(error, kNoMemory);
    } catch (const std::length_error&) {
        // A vector throws this instead of bad_alloc when the size asked for exceeds its maximum.
        return Fail(error, kNoMemory);
    }
}

bool QPMSampleReader::ReadWhole(std::uint8_t* samples, const Step& step, std::string& error) {
    const std::size_t stripBytes = std::size_t(m_nRowsPerStrip) * std::size_t(m_nScanline);
    if (!Affordable(std::uint64_t(stripBytes) * std::uint64_t(m_nChannels))) return Fail(error, kNoMemory);
    const int width = m_rect.right - m_rect.left + 1, height = m_rect.bottom - m_rect.top + 1;
    // With one plane the rescaler takes the offsets as bit offsets in the rows and the pixels,
    // with several as the distances between the planes.
    const bool several = m_nChannels > 1;
    ScaledPlane plane{MakeScaler(Filter(), m_nScanline, width, height, m_nWidth, m_nHeight, m_nChannels, m_nChannels),
                      samples, std::size_t(m_nWidth) * std::size_t(m_nChannels), several ? 8 : 0};
    if (!plane.scaler) return Fail(error, "The tile cannot be scaled");
    // Plane p starts at stripBytes * p, a fixed distance that also holds for a short last strip.
    std::vector<std::uint8_t> strips(stripBytes * std::size_t(m_nChannels));
    for (std::uint32_t top = 0; top < std::uint32_t(height); top += m_nRowsPerStrip) {
        const std::uint32_t rows = std::min<std::uint32_t>(m_nRowsPerStrip, std::uint32_t(height) - top);
        for (int p = 0; p < m_nChannels; ++p) {
            const tstrip_t strip = TIFFComputeStrip(m_tif, top, tsample_t(p));
            if (TIFFReadEncodedStrip(m_tif, strip, strips.data() + stripBytes * std::size_t(p),
                                     tmsize_t(rows) * m_nScanline) <= 0)
                return Fail(error, "Error reading the raster file");
            step();
        }
        // With 16 rows of 1000 bytes the planes lie 128000 bits apart; Read has already sent
        // distances beyond INT_MAX to ReadPartial.
        if (!plane.Feed(strips.data(), several ? int(stripBytes * 8) : 0, int(top), int(rows)))
            return Fail(error, "The tile cannot be scaled");
        step();
    }
    // The scaler may still hold rows whose filter windows reach the end of the image; without this
    // call the bottom of the tile could stay unwritten.
    if (!plane.Flush()) return Fail(error, "The tile cannot be scaled");
    return true;
}

bool QPMSampleReader::ReadPartial(std::uint8_t* samples, const Step& step, std::string& error) {
    // A piece reaches at most from its strip's start to the rectangle's last row.
    const std::uint64_t pieceBytes =
        std::uint64_t(std::min<std::int64_t>(m_nRowsPerStrip, m_rect.bottom + 1)) * std::uint64_t(m_nScanline);
    if (!Affordable(pieceBytes)) return Fail(error, kNoMemory);

    const int width = m_rect.right - m_rect.left + 1, height = m_rect.bottom - m_rect.top + 1;
    std::vector<ScaledPlane> planes;
    for (int c = 0; c < m_nChannels; ++c) {
        // All scalers share one output buffer, shifted by channel: with 4 channels, channel 2 of
        // pixel 5 goes to byte 5 * 4 + 2 = 22.
        planes.push_back({MakeScaler(Filter(), m_nScanline, width, height, m_nWidth, m_nHeight, m_nChannels, 1),
                          samples, std::size_t(m_nWidth) * std::size_t(m_nChannels), c * 8});
        if (!planes.back().scaler) return Fail(error, "The tile cannot be scaled");
    }
    // One plane is finished before the next begins, so a single piece buffer serves them all, and
    // a failure can leave samples partly filled.
    std::vector<std::uint8_t> piece(pieceBytes);
    for (int c = 0; c < m_nChannels; ++c) {
        for (int row = m_rect.top; row <= m_rect.bottom;) {
            const int stripEnd = int((row / m_nRowsPerStrip + 1) * m_nRowsPerStrip);
            const int rows = std::min(stripEnd, m_rect.bottom + 1) - row;
            // A piece that starts inside a strip is decoded from the strip's start: most codecs
            // cannot seek to a line.
            const int stripStart = int(row / m_nRowsPerStrip * m_nRowsPerStrip);
            // For rows 10 to 15 of a strip that starts at 0 this asks for 16 scanlines, the ten
            // skipped ones included. A shorter result is an error, as the rows fed next would not
            // have been filled.
            const tmsize_t bytes = tmsize_t(row - stripStart + rows) * m_nScanline;
            const tstrip_t strip = TIFFComputeStrip(m_tif, std::uint32_t(row), tsample_t(c));
            if (TIFFReadEncodedStrip(m_tif, strip, piece.data(), bytes) < bytes)
                return Fail(error, "Error reading the raster file");
            step();
            const std::uint8_t* first = piece.data() + std::size_t(row - stripStart) * std::size_t(m_nScanline);
            // The left edge goes in as a bit offset, so a rectangle starting at column 13 needs no
            // shifted copy. Rows count from the rectangle's top because the scaler was made for
            // the rectangle's size.
            if (!planes[std::size_t(c)].Feed(first, m_rect.left, row - m_rect.top, rows))
                return Fail(error, "The tile cannot be scaled");
            step();
            // Lands on a strip boundary or just past the rectangle, so pieces after the first
            // begin at their strip's first row.
            row += rows;
        }
        if (!planes[std::size_t(c)].Flush()) return Fail(error, "The tile cannot be scaled");
    }
    return true;
}
