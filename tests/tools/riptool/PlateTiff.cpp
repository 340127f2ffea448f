/*
 * Streams raster lines into a TIFF, holding one strip of lines per plane in memory. Open sets the
 * tags and sizes the strip buffers, WriteBand copies lines into them and has FlushStrip write them
 * out when the strip or the page is full, and Close decides whether the file stays. A fault sets
 * m_failed, which holds until the next Open: further bands are refused and Close deletes the file.
 */
#include "tests/tools/riptool/PlateTiff.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Copies n bytes turned into ink (every bit flipped: 255 - v for 8-bit
// samples, a clear bit for a set one) a word at a time.
void CopyInverted(uint8_t* to, const uint8_t* from, size_t n) {
    size_t i = 0;
    // Going through memcpy lets both pointers have any alignment. For 13 bytes this loop does 8
    // and the one below the other 5.
    for (; i + sizeof(uint64_t) <= n; i += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, from + i, sizeof word);
        word = ~word;
        std::memcpy(to + i, &word, sizeof word);
    }
    for (; i < n; ++i) to[i] = uint8_t(~from[i]);
}

}  // namespace

PlateTiff::~PlateTiff() {
    // A file still open here was never closed by its owner, so it is removed even if all its lines
    // were written.
    if (m_tif != nullptr) {
        m_failed = true;
        Close();
    }
}

bool PlateTiff::Open(const std::string& path, const Layout& layout) {
    m_tif = TIFFOpen(path.c_str(), "w");
    if (m_tif == nullptr) return false;
    m_path = path;
    m_layout = layout;
    m_failed = false;
    m_next_line = m_strip_first = 0;
    const bool composite = layout.samples > 1;
    std::string inknames;
    // Each name keeps its closing NUL, and the tag's count includes them: Cyan and Black make 11
    // bytes.
    for (const std::string& ink : layout.inks) inknames += ink + '\0';
    TIFFSetField(m_tif, TIFFTAG_IMAGEWIDTH, uint32_t(layout.width));
    TIFFSetField(m_tif, TIFFTAG_IMAGELENGTH, uint32_t(layout.height));
    TIFFSetField(m_tif, TIFFTAG_BITSPERSAMPLE, uint16_t(layout.bits));
    TIFFSetField(m_tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(composite ? layout.samples : layout.planes));
    TIFFSetField(m_tif, TIFFTAG_PLANARCONFIG, composite ? PLANARCONFIG_CONTIG : PLANARCONFIG_SEPARATE);
    TIFFSetField(m_tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(m_tif, TIFFTAG_INKSET, composite ? INKSET_CMYK : INKSET_MULTIINK);
    if (!composite) {
        TIFFSetField(m_tif, TIFFTAG_NUMBEROFINKS, uint16_t(layout.inks.size()));
        if (!inknames.empty()) TIFFSetField(m_tif, TIFFTAG_INKNAMES, int(inknames.size()), inknames.data());
    }
    TIFFSetField(m_tif, TIFFTAG_XRESOLUTION, float(layout.xres));
    TIFFSetField(m_tif, TIFFTAG_YRESOLUTION, float(layout.yres));
    TIFFSetField(m_tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // Zstandard at its fastest level codes a plate several times faster than
    // fax coding (1-bit) or deflate at any level (8-bit), and as small; a
    // libtiff built without it gets those instead.
    if (TIFFIsCODECConfigured(COMPRESSION_ZSTD)) {
        TIFFSetField(m_tif, TIFFTAG_COMPRESSION, COMPRESSION_ZSTD);
        TIFFSetField(m_tif, TIFFTAG_ZSTD_LEVEL, 1);
    } else {
        TIFFSetField(m_tif, TIFFTAG_COMPRESSION, layout.bits == 1 ? COMPRESSION_CCITTFAX4 : COMPRESSION_ADOBE_DEFLATE);
    }
    TIFFSetField(m_tif, TIFFTAG_ROWSPERSTRIP, uint32_t(kRowsPerStrip));
    // libtiff works the line size out from the tags, so this has to follow them. It is one plane's
    // line for separate plates (37 pixels of 1 bit take 5 bytes) and the whole pixel row for a
    // composite page.
    m_row_bytes = size_t(TIFFScanlineSize64(m_tif));
    m_strip.assign(size_t(composite ? 1 : layout.planes), std::vector<uint8_t>(m_row_bytes * kRowsPerStrip));
    return true;
}

bool PlateTiff::WriteBand(const uint8_t* const* planes, int nplanes, int first_line, int lines, int stride) {
    if (m_tif == nullptr || m_failed) return false;
    // Extra planes and longer lines are accepted; only the first m_strip.size() planes and
    // m_row_bytes of each line are read.
    const char* fault = nplanes < int(m_strip.size())  ? "has fewer planes than the page"
                        : size_t(stride) < m_row_bytes ? "has lines shorter than the page's"
                        : first_line != m_next_line    ? "does not follow the last line written"
                                                       : nullptr;
    if (fault != nullptr) {
        std::fprintf(stderr, "riptool: the band of lines %d to %d %s\n", first_line, first_line + lines - 1, fault);
        m_failed = true;
        return false;
    }
    const int end = std::min(first_line + lines, m_layout.height);
    for (int y = first_line; y < end;) {
        // The band's lines that go into the strip in progress.
        const int count = std::min(end, m_strip_first + kRowsPerStrip) - y;
        for (size_t i = 0; i < m_strip.size(); ++i) {
            for (int k = 0; k < count; ++k) {
                const uint8_t* from = planes[i] + size_t(y - first_line + k) * size_t(stride);
                uint8_t* to = m_strip[i].data() + size_t(y - m_strip_first + k) * m_row_bytes;
                if (m_layout.light) CopyInverted(to, from, m_row_bytes);
                else std::memcpy(to, from, m_row_bytes);
            }
        }
        y += count;
        // This has to move on before the flush, which takes the strip's length from it.
        m_next_line = y;
        if ((y - m_strip_first == kRowsPerStrip || y == m_layout.height) && !FlushStrip()) return false;
    }
    return true;
}

bool PlateTiff::FlushStrip() {
    const uint32_t strip = uint32_t(m_strip_first / kRowsPerStrip);
    // Separate planes are numbered one after another: 150 lines in 3 planes make 9 strips, 3 per
    // plane, so strip 1 of plane 2 is number 7.
    const uint32_t per_plane = TIFFNumberOfStrips(m_tif) / uint32_t(m_strip.size());
    // The page's last strip may be short, 22 lines for a page of 150, and only those are written.
    const tmsize_t bytes = tmsize_t(size_t(m_next_line - m_strip_first) * m_row_bytes);
    for (size_t i = 0; i < m_strip.size(); ++i) {
        // libtiff may code the buffer in place; the strip is refilled before its next use.
        if (TIFFWriteEncodedStrip(m_tif, strip + uint32_t(i) * per_plane, m_strip[i].data(), bytes) < 0) {
            m_failed = true;
            return false;
        }
    }
    m_strip_first = m_next_line;
    return true;
}

bool PlateTiff::Close() {
    if (m_tif == nullptr) return false;
    // Reaching the height also means the last strip went out, as WriteBand flushes there and a
    // failed flush sets m_failed.
    bool complete = !m_failed && m_next_line >= m_layout.height;
    // TIFFClose returns nothing, so a late write error has to be caught by flushing first.
    if (TIFFFlush(m_tif) != 1) complete = false;
    TIFFClose(m_tif);
    m_tif = nullptr;
    m_strip.clear();
    if (!complete) std::remove(m_path.c_str());
    return complete;
}
