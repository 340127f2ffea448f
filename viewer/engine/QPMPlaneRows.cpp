/*
 * Hands out single rows of a file's planes from a buffer that is refilled when the wanted row is
 * not in it. Layout::Read collects the strip table from a handle first; Row then picks ReadRaw for
 * strips readable in place and Decode for the others. The layout is shared and only read here,
 * while the buffer and its bounds change with the calls, so each thread needs an object of its
 * own.
 */
#include "viewer/engine/QPMPlaneRows.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/tiff/TIFFFile.h"

namespace {

constexpr const char* kRowsUnread = "Error reading the raster file";
// The most an uncompressed read takes in at once.
constexpr std::int64_t kRawReadBytes = 1 << 20;

bool NoRows(std::string& error, const char* text) {
    error = text;
    return false;
}

// Reads count bytes at offset, across short reads; false at the file's end or on an error.
bool ReadAt(int descriptor, std::uint8_t* to, std::size_t count, std::uint64_t offset) {
    while (count > 0) {
        const ssize_t got = pread(descriptor, to, count, off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        // Zero means the file ended before count bytes arrived.
        if (got <= 0) return false;
        to += got, count -= std::size_t(got), offset += std::uint64_t(got);
    }
    return true;
}

}  // namespace

bool QPMPlaneRows::Layout::Read(TIFF* tif, std::uint32_t rows, std::int64_t line) {
    // Rows are found by strips; a tiled file has none.
    if (!tif || rows == 0 || line <= 0 || TIFFIsTiled(tif)) return false;
    path = TIFFFileName(tif);
    descriptor = TIFFFileno(tif);
    std::uint32_t length = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_IMAGELENGTH, &length);
    std::uint16_t compression = COMPRESSION_NONE, fill = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fill);
    height = length;
    rowsPerStrip = rows;
    scanline = line;
    // Rounds up for a shorter last strip: 100 rows at 30 per strip make 129 / 30 = 4. The 64-bit
    // sum cannot wrap.
    stripsPerPlane = std::uint32_t((std::uint64_t(height) + rows - 1) / rows);
    const std::uint32_t strips = TIFFNumberOfStrips(tif);
    offsets.resize(strips);
    sizes.resize(strips);
    for (std::uint32_t s = 0; s < strips; ++s) {
        offsets[s] = TIFFGetStrileOffset(tif, s);
        sizes[s] = TIFFGetStrileByteCount(tif, s);
    }
    raw = compression == COMPRESSION_NONE && fill == FILLORDER_MSB2LSB && descriptor >= 0;
    return strips > 0;
}

// The layout is kept by reference and must outlive this object.
QPMPlaneRows::QPMPlaneRows(const Layout& layout, TIFF* tif, int slack)
    : m_layout(layout), m_tif(tif), m_nSlack(slack) {}

// Defined here because unique_ptr needs the complete TIFFFile to delete it, and the header only
// declares that class.
QPMPlaneRows::~QPMPlaneRows() = default;

// The result points into the buffer and holds until a later call refills it.
const std::uint8_t* QPMPlaneRows::Row(int plane, std::uint32_t row, std::uint32_t runEnd, std::uint32_t lastEnd,
                                      std::string& error) {
    const Layout& l = m_layout;
    if (row >= l.height || plane < 0) return NoRows(error, kRowsUnread), nullptr;
    const std::uint32_t stripInPlane = row / l.rowsPerStrip;
    // Strips are numbered plane after plane: with 4 strips of 30 rows per plane, row 70 of plane 2
    // lies in strip 2 * 4 + 2 = 10.
    const std::uint64_t strip = std::uint64_t(plane) * l.stripsPerPlane + stripInPlane;
    if (strip >= l.offsets.size()) return NoRows(error, kRowsUnread), nullptr;
    const std::uint32_t stripFirst = stripInPlane * l.rowsPerStrip;
    const std::uint32_t stripEnd =
        std::uint32_t(std::min<std::uint64_t>(std::uint64_t(stripFirst) + l.rowsPerStrip, l.height));
    if (std::int64_t(strip) != m_strip || row < m_first || row >= m_end) {
        // Both ends are kept inside the strip, and the lower bound row + 1 makes sure the asked
        // row is included.
        const bool read = l.raw ? ReadRaw(std::uint32_t(strip), row, std::clamp(runEnd, row + 1, stripEnd), error)
                                : Decode(std::uint32_t(strip), std::clamp(lastEnd, row + 1, stripEnd), error);
        if (!read) return nullptr;
    }
    return m_buffer.data() + std::size_t(row - m_first) * std::size_t(l.scanline);
}

bool QPMPlaneRows::ReadRaw(std::uint32_t strip, std::uint32_t row, std::uint32_t end, std::string& error) {
    const Layout& l = m_layout;
    const std::uint32_t stripFirst = row / l.rowsPerStrip * l.rowsPerStrip;
    // At least one row is read even when it exceeds the limit; rows of 1000 bytes come at most
    // 1048 at a time.
    const std::uint32_t most = std::uint32_t(std::max<std::int64_t>(1, kRawReadBytes / l.scanline));
    end = std::min(end, row + most);
    // A strip stored shorter than its rows holds only the rows it has.
    const std::uint64_t stored = l.sizes[strip] / std::uint64_t(l.scanline);
    end = std::uint32_t(std::min<std::uint64_t>(end, stripFirst + stored));
    // Nothing counts as held while the buffer is overwritten, so a failed read cannot leave the
    // old bounds over new bytes.
    m_strip = -1;
    // With 5000 bytes stored at 1000 per row, row 5 of the strip, counted from 0, has no data and
    // the call fails.
    if (end <= row) return NoRows(error, kRowsUnread);
    const std::size_t bytes = std::size_t(end - row) * std::size_t(l.scanline);
    if (m_buffer.size() < bytes + std::size_t(m_nSlack)) m_buffer.resize(bytes + std::size_t(m_nSlack));
    if (!ReadAt(l.descriptor, m_buffer.data(), bytes,
                l.offsets[strip] + std::uint64_t(row - stripFirst) * std::uint64_t(l.scanline)))
        return NoRows(error, kRowsUnread);
    m_strip = strip, m_first = row, m_end = end;
    return true;
}

bool QPMPlaneRows::Decode(std::uint32_t strip, std::uint32_t end, std::string& error) {
    const Layout& l = m_layout;
    m_strip = -1;
    // Opened at the first coded strip and kept for later ones; the m in the mode turns off
    // libtiff's memory mapping.
    if (!m_tif) {
        m_own = std::make_unique<Ostrel::TIFFFile>();
        if (!m_own->Open(l.path, "rm")) return NoRows(error, "The raster file cannot be opened");
        m_tif = m_own->GetTIFF().get();
    }
    // Codecs cannot seek to a row: the strip is decoded from its start.
    const std::uint32_t stripFirst = (strip % l.stripsPerPlane) * l.rowsPerStrip;
    const std::size_t bytes = std::size_t(end - stripFirst) * std::size_t(l.scanline);
    if (m_buffer.size() < bytes + std::size_t(m_nSlack)) m_buffer.resize(bytes + std::size_t(m_nSlack));
    if (TIFFReadEncodedStrip(m_tif, strip, m_buffer.data(), tmsize_t(bytes)) < tmsize_t(bytes))
        return NoRows(error, kRowsUnread);
    // The rows before the asked one are held too, but a later row past end decodes the strip from
    // its start again, which is why Row passes lastEnd here.
    m_strip = strip, m_first = stripFirst, m_end = end;
    return true;
}
