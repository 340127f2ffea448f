// The band of the mask cassettes: the see-through pattern, cut by the raster's shape and by the
// union of its inks, and the masking of the inks' own rows.
#include "core/tiff/TIFFFile.h"
#include "printers/models/VeltoEG.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Prepares the masks of one band and prints the band of the mask cassettes. BuildBandMasks comes
// first for each band and fills m_colourMask and m_cutoutMask from the raster's planes. MaskRows
// then applies the shape and the see-through pattern to ink rows, while PrintMaskBand applies the
// masks to solid rows, turns them into head columns and sends them. Shape and colour masks are
// addressed by row within the band, the see-through pattern by position in the whole raster.
constexpr uint8_t ESC = 0x1B;
constexpr uint8_t CR = 0x0D;
constexpr int kSliceRows = 64;

std::string AtLine(const char* format, int row) {
    char message[96];
    std::snprintf(message, sizeof message, format, row);
    return message;
}

}  // namespace

bool VeltoEG::ReadPlaneRow(int plane, int row, std::vector<uint8_t>& line) {
    // libtiff writes a whole scanline whatever part the tile uses, so the line needs the full
    // scanline size.
    line.resize(static_cast<size_t>(m_scanlineSize));
    return TIFFReadScanline(m_input->GetTIFF().get(), line.data(), static_cast<uint32_t>(row),
                            static_cast<uint16_t>(plane)) >= 0;
}

bool VeltoEG::BuildBandMasks(int x, int first, int rows, int w) {
    // Masks keep the tile's bit offset in its first byte, so rows can be copied without shifting.
    // For x = 13 and w = 20, bits is 25 and stride 4; copying starts at source byte 1, and dot 13
    // sits at bit 5.
    const int bits = x % 8 + w;
    const size_t stride = (static_cast<size_t>(bits) + 7) / 8;
    // Band rows below the raster's end are not read and stay zero in the region.
    const int readable = std::max(0, std::min(rows, m_rasterHeight - first));
    std::vector<uint8_t> region, line;
    if (m_maskHalftone) {
        region.assign(stride * static_cast<size_t>(rows), 0);
        for (int position = 0; position < m_inkCount && position < kMaxChannels; ++position) {
            const int c = m_printSequence[position];
            if (c < 0 || c >= m_channelCount || m_channels[c].cassetteId == -1) continue;
            ProgressSteps(1);
            // A cancel is not a failure: true goes back, and the callers stop on m_cancelled
            // without sending this band.
            if (m_cancelled) return true;
            for (int r = 0; r < readable; ++r) {
                if (!ReadPlaneRow(c, first + r, line)) {
                    Fail(AtLine("Error reading starting at line %d", first + r).c_str(), true);
                    return false;
                }
                uint8_t* to = region.data() + stride * static_cast<size_t>(r);
                const uint8_t* from = line.data() + x / 8;
                // OR joins the planes, so a dot set in one ink or more is set in the union.
                for (size_t i = 0; i < stride; ++i) to[i] |= from[i];
            }
        }
        if (!m_colourMask.SetBits(region.data(), 0, static_cast<int>(stride) * 8, bits, rows, false)) {
            Fail(AtLine("Error setting color mask starting at line %d", first).c_str(), true);
            return false;
        }
    }
    if (m_maskCutout) {
        region.assign(stride * static_cast<size_t>(rows), 0);
        for (int r = 0; r < readable; ++r) {
            // The ink planes are 0 to m_inkCount - 1, and the shape mask is read from the plane
            // right after them.
            if (!ReadPlaneRow(m_inkCount, first + r, line)) {
                Fail(AtLine("Error reading shape mask starting at line %d", first + r).c_str(), true);
                return false;
            }
            std::memcpy(region.data() + stride * static_cast<size_t>(r), line.data() + x / 8, stride);
        }
        if (!m_cutoutMask.SetBits(region.data(), 0, static_cast<int>(stride) * 8, bits, rows, true)) {
            Fail(AtLine("Error setting shape mask starting at line %d", first).c_str(), true);
            return false;
        }
        ProgressSteps(1);
    }
    return true;
}

bool VeltoEG::MaskRows(uint8_t* rows, int stride, int x, int w, int count, int bandRow, int rasterRow) {
    // The shape mask was built for this band alone, so it is addressed by x % 8 and the band row.
    // The pattern below takes x and the raster row instead, which keeps it continuous from band to
    // band and tile to tile.
    if (m_maskCutout && !m_cutoutMask.Apply(rows + x / 8, x % 8, stride * 8, x % 8, bandRow, w, count)) {
        Fail("Problem applying file mask", true);
        return false;
    }
    if (m_seeThroughMask.GetBits() &&
        !m_seeThroughMask.Apply(rows + x / 8, x % 8, stride * 8, x, rasterRow, w, count)) {
        Fail("Problem applying mask", true);
        return false;
    }
    return true;
}

bool VeltoEG::PrintMaskBand(int x, int first, int rows, int w, bool reverse) {
    const bool seeThrough = m_seeThroughMask.GetBits() != nullptr;
    if (!seeThrough && !m_maskCutout && !m_maskHalftone) return true;
    // The extra byte holds the shift of up to 7 bits: w = 16 at bit 7 needs 23 bits, and 3 bytes
    // give 24.
    const int lineBytes = (w + 7) / 8 + 1;
    const int bit = x % 8;
    auto applyBandMasks = [&](uint8_t* region, int dstBit, int patternX, int patternY, int width, int count,
                              const char* cutoutFailure, const char* colourFailure) {
        if (m_maskCutout && !m_cutoutMask.Apply(region, dstBit, lineBytes * 8, patternX, patternY, width, count)) {
            Fail(cutoutFailure, true);
            return false;
        }
        if (m_maskHalftone && !m_colourMask.Apply(region, dstBit, lineBytes * 8, patternX, patternY, width, count)) {
            Fail(colourFailure, true);
            return false;
        }
        return true;
    };
    std::fill(m_bandBuffer.begin(), m_bandBuffer.end(), 0);
    if (seeThrough) {
        // In slices, so the pattern is applied to a small buffer whatever the band's height.
        for (int r0 = 0; r0 < rows; r0 += kSliceRows) {
            const int t = std::min(kSliceRows, rows - r0);
            std::fill(m_maskBuffer.begin(), m_maskBuffer.end(), 0);
            // The slice starts with its dots all set, and the masks are applied on top of that.
            std::fill_n(m_maskBuffer.begin(), static_cast<size_t>(lineBytes) * static_cast<size_t>(t), 0xFF);
            if (!m_seeThroughMask.Apply(m_maskBuffer.data(), bit, lineBytes * 8, x, first + r0, w, t)) {
                Fail("Problem applying mask", true);
                return false;
            }
            if (!applyBandMasks(m_maskBuffer.data(), bit, bit, r0, w, t,
                                "Problem applying cutout mask to see-through mask",
                                "Problem applying color mask to see-through mask"))
                return false;
            // Reversed, the slices fill the band from its far end. A band of 150 rows has slices
            // of 64, 64 and 22 rows, which go to band rows 86, 22 and 0.
            if (ArrangeBand(m_maskBuffer.data(), bit, reverse ? rows - r0 - t : r0, w, t, lineBytes, reverse) != 0) {
                Fail("Problem re-arranging data for output to printer", true);
                return false;
            }
        }
    } else {
        // Without a pattern the band is masked in one go. PrintRaster makes m_maskBuffer a full
        // band high when a shape or colour mask is on, and only 64 rows high for the pattern
        // alone.
        std::fill_n(m_maskBuffer.begin(), static_cast<size_t>(lineBytes) * static_cast<size_t>(rows), 0xFF);
        if (!applyBandMasks(m_maskBuffer.data(), 0, 0, 0, bit + w, rows,
                            "Problem applying cutout mask to background cartridge",
                            "Problem applying color mask to background cartridge"))
            return false;
        if (ArrangeBand(m_maskBuffer.data(), bit, 0, w, rows, lineBytes, reverse) != 0) {
            Fail("Problem re-arranging data for output to printer", true);
            return false;
        }
    }
    const int length = w * kColumnBytes;
    // The band is packed once and reused for each cassette and pass. A result of 0 or less means
    // it is sent unpacked.
    const int packed = m_compression ? CompressBand(length) : -1;
    for (int v = 0; v < m_maskCount && !m_cancelled; ++v) {
        // A reversed table lists the mask cassettes backwards after the channels: the band
        // written to an entry prints as often as that entry's cassette asks.
        const int entry = m_reverse ? m_cassetteChannels + v : v;
        // With three masks and m_reverse set, v = 0 writes to entry m_cassetteChannels and takes
        // the passes of mask 2, in step with the table from WriteCassetteTable.
        const int passes = m_maskPasses[m_reverse ? m_maskCount - 1 - v : v];
        for (int k = 1; k <= passes && !m_cancelled; ++k) {
            const uint8_t select[3] = {ESC, '2', static_cast<uint8_t>(SelectEntry(entry, k))};
            Write(select, 3, false);
            // An unpacked band has a 6-byte header, since its length follows from the width; a
            // packed one adds its length in three bytes.
            uint8_t header[9] = {ESC,
                                 static_cast<uint8_t>(packed > 0 ? '1' : '0'),
                                 static_cast<uint8_t>(m_offsetDots >> 8),
                                 static_cast<uint8_t>(m_offsetDots),
                                 static_cast<uint8_t>(w >> 8),
                                 static_cast<uint8_t>(w)};
            if (packed > 0) {
                header[6] = static_cast<uint8_t>(packed >> 16);
                header[7] = static_cast<uint8_t>(packed >> 8);
                header[8] = static_cast<uint8_t>(packed);
            }
            Write(header, packed > 0 ? 9 : 6, false);
            // SendData flushes, so the queued select and header bytes leave just ahead of the
            // band.
            if (!SendData(packed > 0 ? m_packedBuffer.data() : m_bandBuffer.data(), packed > 0 ? packed : length))
                return false;
            Write(&CR, 1, false);
        }
    }
    // ReadRows fills only the rows the raster has, so mask dots left here would show up in the
    // next channel.
    std::fill(m_bandBuffer.begin(), m_bandBuffer.end(), 0);
    return true;
}
