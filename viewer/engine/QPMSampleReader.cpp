#include "viewer/engine/QPMSampleReader.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <memory>
#include <new>
#include <vector>

#include "platform/win32/win32_memory.h"
#include "viewer/engine/QPMCoverageScaler.h"
#include "viewer/engine/QPMImageInfo.h"
#include "viewer/engine/QPMPlaneRows.h"
#include "viewer/engine/RenderPieces.h"

namespace {

bool Fail(std::string& error, const char* text) {
    error = text;
    return false;
}

constexpr const char* kNoMemory = "Not enough memory to read the raster file";
// Below this much work (bytes of planes read, or samples made) a second thread is not worth it.
constexpr std::int64_t kWorkPerThread = 1 << 18;
// Bands per thread: a thread slowed by the machine's load leaves its share to the others.
constexpr int kBandsPerThread = 4;

// The filtered rows of a band whose windows are still open, oldest first; the storage of the
// rows dropped serves the next ones.
struct FilteredRows {
    std::deque<std::pair<int, std::vector<std::int32_t>>> rows;
    std::vector<std::vector<std::int32_t>> spare;

    std::int32_t* Add(int row, int width) {
        std::vector<std::int32_t> values;
        if (!spare.empty()) values = std::move(spare.back()), spare.pop_back();
        values.resize(std::size_t(width));
        rows.emplace_back(row, std::move(values));
        return rows.back().second.data();
    }
    void DropBelow(int row) {
        while (!rows.empty() && rows.front().first < row) {
            spare.push_back(std::move(rows.front().second));
            rows.pop_front();
        }
    }
};

// What one band of output rows reads and sums, plane by plane.
class Band {
  public:
    Band(const QPMCoverageScaler& scaler, QPMPlaneRows& rows, const RECT& rect, int channels)
        : m_scaler(scaler), m_rows(rows), m_rect(rect), m_channels(channels) {}

    bool Make(int firstRow, int endRow, std::uint8_t* samples, std::string& error) {
        // The input rows any window of the band takes, relative to the rectangle's top.
        int low = INT_MAX, high = 0;
        for (int r = firstRow; r < endRow; ++r) {
            low = std::min(low, m_scaler.RowWindow(r).first);
            high = std::max(high, m_scaler.RowWindow(r).end);
        }
        m_needed.assign(std::size_t(high - low), 0);
        for (int r = firstRow; r < endRow; ++r) {
            const QPMCoverageScaler::Window w = m_scaler.RowWindow(r);
            std::fill(m_needed.begin() + (w.first - low), m_needed.begin() + (w.end - low), 1);
        }
        for (int p = 0; p < m_channels; ++p)
            if (!MakePlane(p, low, high, firstRow, endRow, samples, error)) return false;
        return true;
    }

  private:
    bool MakePlane(int plane, int low, int high, int firstRow, int endRow, std::uint8_t* samples, std::string& error) {
        const int width = m_scaler.OutputWidth();
        m_filtered.DropBelow(INT_MAX);
        m_sums.assign(std::size_t(width), 0);
        int r = firstRow;
        const std::uint32_t top = std::uint32_t(m_rect.top);
        for (int j = low; j < high; ++j) {
            if (!m_needed[std::size_t(j - low)]) continue;
            int runEnd = j + 1;
            while (runEnd < high && m_needed[std::size_t(runEnd - low)]) ++runEnd;
            const std::uint8_t* row = m_rows.Row(plane, top + std::uint32_t(j), top + std::uint32_t(runEnd),
                                                 top + std::uint32_t(high), error);
            if (!row) return false;
            m_scaler.FilterRow(row, m_rect.left, m_filtered.Add(j, width));
            // Every output row whose window this row completes.
            for (; r < endRow && m_scaler.RowWindow(r).end <= j + 1; ++r) {
                const QPMCoverageScaler::Window w = m_scaler.RowWindow(r);
                m_filtered.DropBelow(w.first);
                // Windows move down the image: the rows of this one are those kept.
                if (m_filtered.rows.empty() || m_filtered.rows.front().first != w.first)
                    return Fail(error, "The tile cannot be scaled");
                std::fill(m_sums.begin(), m_sums.end(), 0);
                // The window's rows are all needed and so all at hand, from its first row on.
                for (int k = 0; k < w.end - w.first; ++k) {
                    const std::int64_t weight = w.weights[k];
                    const std::int32_t* values = m_filtered.rows[std::size_t(k)].second.data();
                    for (int c = 0; c < width; ++c) m_sums[std::size_t(c)] += weight * values[c];
                }
                std::uint8_t* out = samples + std::size_t(r) * std::size_t(width) * std::size_t(m_channels) + plane;
                // Neighbours mostly share their sum (no ink, full ink).
                std::int64_t last = -1;
                std::uint8_t coverage = 0;
                for (int c = 0; c < width; ++c) {
                    const std::int64_t sum = m_sums[std::size_t(c)];
                    if (sum != last) last = sum, coverage = QPMCoverageScaler::Coverage(sum);
                    out[std::size_t(c) * std::size_t(m_channels)] = coverage;
                }
            }
        }
        return r == endRow || Fail(error, "The tile cannot be scaled");
    }

    const QPMCoverageScaler& m_scaler;
    QPMPlaneRows& m_rows;
    const RECT& m_rect;
    int m_channels;
    std::vector<std::uint8_t> m_needed;
    FilteredRows m_filtered;
    std::vector<std::int64_t> m_sums;
};

}  // namespace

bool QPMSampleReader::Affordable(std::uint64_t bytes) {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return true;  // no figures: the allocation decides
    return bytes < status.ullAvailPageFile;
}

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

const char* QPMSampleReader::Filter() const {
    // Point sampling for the quick picture and for enlargements; reductions average.
    return m_bQuick || m_dZoom >= 1.0 ? "point" : "box";
}

bool QPMSampleReader::Read(std::uint8_t* samples, double start, double share, const Progress& progress,
                           std::string& error) {
    try {
        return ReadChecked(samples, start, share, progress, error);
    } catch (const std::bad_alloc&) {
        return Fail(error, kNoMemory);
    } catch (const std::length_error&) {
        return Fail(error, kNoMemory);
    }
}

bool QPMSampleReader::ReadChecked(std::uint8_t* samples, double start, double share, const Progress& progress,
                                  std::string& error) {
    const RECT& b = m_image.m_rBounds;
    if (m_rect.left < b.left || m_rect.top < b.top || m_rect.right > b.right || m_rect.bottom > b.bottom ||
        m_rect.left > m_rect.right || m_rect.top > m_rect.bottom)
        return Fail(error, "The tile lies outside the image");
    if (!m_tif || m_nScanline <= 0 || m_nRowsPerStrip == 0 || m_nChannels == 0)
        return Fail(error, "The raster file has no planes to read");
    // The rescaler, whose filters these are, counts bits in int.
    if (m_nScanline > INT_MAX / 8 || std::int64_t(m_nWidth) * m_nChannels * 8 > INT_MAX)
        return Fail(error, "The tile is too large");

    const int width = m_rect.right - m_rect.left + 1, height = m_rect.bottom - m_rect.top + 1;
    // The work: the bytes of planes in the rectangle, or the samples made where they are more.
    const std::int64_t work =
        std::max(std::int64_t(height) * ((width + 7) / 8), std::int64_t(m_nWidth) * m_nHeight) * m_nChannels;
    const int threads =
        m_nThreads > 0 ? m_nThreads : int(std::clamp<std::int64_t>(work / kWorkPerThread, 1, RenderThreadCount()));
    // A coded strip is decoded from its start, at most to the rectangle's last row, by each thread.
    const std::uint64_t pieceBytes =
        std::uint64_t(std::min<std::int64_t>(m_nRowsPerStrip, m_rect.bottom + 1)) * std::uint64_t(m_nScanline);
    if (!Affordable(pieceBytes * std::uint64_t(threads))) return Fail(error, kNoMemory);

    QPMCoverageScaler scaler;
    if (!scaler.Init(Filter(), width, height, m_nWidth, m_nHeight)) return Fail(error, "The tile cannot be scaled");
    QPMPlaneRows::Layout layout;
    if (!layout.Read(m_tif, m_nRowsPerStrip, m_nScanline)) return Fail(error, "Error reading the raster file");

    const int bands = std::min(m_nHeight, threads * kBandsPerThread);
    const int running = std::min(threads, bands);
    std::vector<std::unique_ptr<QPMPlaneRows>> rows;
    std::vector<std::unique_ptr<Band>> makers;
    std::vector<std::string> errors(static_cast<std::size_t>(running));
    for (int t = 0; t < running; ++t) {
        // The render's own handle serves its own thread; the others open theirs if they decode.
        rows.push_back(std::make_unique<QPMPlaneRows>(layout, t == 0 ? m_tif : nullptr, QPMCoverageScaler::kRowSlack));
        makers.push_back(std::make_unique<Band>(scaler, *rows.back(), m_rect, m_nChannels));
    }
    const auto bandRow = [&](int band) { return int(std::int64_t(m_nHeight) * band / bands); };
    const bool made = RunRenderPieces(
        bands, running,
        [&](int band, int thread) {
            return makers[std::size_t(thread)]->Make(bandRow(band), bandRow(band + 1), samples,
                                                     errors[std::size_t(thread)]);
        },
        [&](int done) { progress(start + share * done / bands); });
    if (made) return true;
    for (const std::string& reason : errors)
        if (!reason.empty()) return Fail(error, reason.c_str());
    return Fail(error, "Error reading the raster file");
}
