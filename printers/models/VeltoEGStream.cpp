// The print loop: the ripped raster file cut into tiles and bands, each band of each channel
// sent as head columns with the commands around it.
#include "core/base/ErrStack.h"
#include "core/base/StringResource.h"
#include "core/base/VirtualLog.h"
#include "core/tiff/TIFFFile.h"
#include "jobs/PIProgress.h"
#include "printers/models/ComputeTiling.h"
#include "printers/models/VeltoEG.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Prints a raster file tile by tile and turns each tile into a stream of printer commands.
// PrintRaster checks the job, sizes the shared buffers and walks the tiles, calling BeginTile,
// BandLoop and EndTile for each selected one. In BandLoop each channel's rows pass through
// ReadRows into m_bandBuffer and leave through SendChannelBand, so that buffer must be clear again
// before the next channel. Small commands collect in m_queue until a flushing Write sends them
// ahead of its own bytes. Cancellation is noted in m_cancelled, which the loops test between
// steps.
constexpr uint8_t ESC = 0x1B;
constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;
constexpr uint8_t FF = 0x0C;
// Matches the 19-byte table of WriteCassetteTable, whose first 4 bytes are not entries.
constexpr int kCassetteTableEntries = 15;
constexpr int kReadBytes = 2500000;
constexpr int kPiecedData = 1000000;
constexpr unsigned kPrintingCaption = 209;

// High byte first: 300 becomes 1, 44.
void Put16(uint8_t* at, int value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

void Put24(uint8_t* at, int value) {
    at[0] = static_cast<uint8_t>(value >> 16);
    Put16(at + 1, value);
}

bool IsHandling(const std::string& handling, const char* name) { return strcasecmp(handling.c_str(), name) == 0; }

}  // namespace

bool VeltoEG::CheckJobSetup() {
    char message[160];
    const int multiple = m_twoPass ? 2 : 1;
    // Two-pass jobs list each cassette twice. Two masks and six channels make 8 entries in one
    // pass but 16 in two, which is refused.
    if ((m_maskCount + m_cassetteChannels) * multiple > kCassetteTableEntries) {
        std::snprintf(message, sizeof message, "The job needs %d cassette entries; the printer takes at most %d",
                      (m_maskCount + m_cassetteChannels) * multiple, kCassetteTableEntries);
        Fail(message, true);
        return false;
    }
    for (int position = 0; position < kMaxChannels; ++position) {
        const int c = m_printSequence[position];
        // The same test as in BandLoop, so only channels that would print are checked.
        if (c < 0 || c >= m_channelCount || m_channels[c].cassetteId == -1) continue;
        // Plane m_inkCount is where BuildBandMasks reads the shape mask, so a channel must lie
        // below it.
        if (c >= m_inkCount) {
            std::snprintf(message, sizeof message, "Channel %d has no ink plane in the input file (it has %d)", c + 1,
                          m_inkCount);
            Fail(message, true);
            return false;
        }
        if (m_channels[c].passes < 1 || m_channels[c].passes > 2) {
            std::snprintf(message, sizeof message, "Channel %d has %d passes; the printer makes 1 or 2", c + 1,
                          m_channels[c].passes);
            Fail(message, true);
            return false;
        }
    }
    for (int i = 0; i < m_maskCount; ++i) {
        if (m_maskPasses[i] < 1 || m_maskPasses[i] > 2) {
            std::snprintf(message, sizeof message, "Mask cassette %d has %d passes; the printer makes 1 or 2",
                          m_maskIds[i], m_maskPasses[i]);
            Fail(message, true);
            return false;
        }
    }
    return true;
}

int VeltoEG::PrintRaster() {
    m_cancelled = false;
    if (m_printerName.empty() && m_printerType.empty()) {
        Fail("Need an output destination", true);
        return -1;
    }
    if (m_inkCount == 0) {
        Fail("Problem with input file or input file not specified", true);
        return -1;
    }
    if (!CheckJobSetup()) return -1;
    // An input still open from an earlier step, such as a check of its tags, is dropped before the
    // file is opened afresh below.
    CloseInput();
    // A per-tile file template is no file of its own: each tile opens its own connection.
    if (!m_printer) {
        Fail("Unable to open output", true);
        return -1;
    }
    if (!IsFileTemplate() && !m_printer->IsOpen() && !m_printer->Open(m_printerLock)) {
        FailUnlessCancelled("Unable to open output");
        return -1;
    }
    m_input = std::make_unique<Ostrel::TIFFFile>();
    if (!m_input->Open(m_inputPath, "r")) {
        Fail(("Problem opening input file '" + m_inputPath + "'").c_str(), true);
        return -1;
    }
    TIFF* tif = m_input->GetTIFF().get();
    m_scanlineSize = static_cast<int>(TIFFScanlineSize(tif));

    // Bit 1 stands for process inks and bit 2 for spots or masks, so a job with masks and process
    // inks gets 3. The base WriteJobHeader sends the value.
    m_jobFlags = m_maskCount > 0 ? 2 : 0;
    int spots = 0, process = 0;
    for (int position = 0; position < kMaxChannels; ++position) {
        const int c = m_printSequence[position];
        if (c < 0 || c >= m_channelCount || m_channels[c].cassetteId == -1) continue;
        if (IsHandling(m_channels[c].handling, "spot")) {
            m_jobFlags |= 2;
            ++spots;
        } else if (IsHandling(m_channels[c].handling, "process")) {
            m_jobFlags |= 1;
            ++process;
        }
    }
    // With no spot or process channel the shape and colour masks are switched off, before the
    // buffers and the progress total are worked out from them.
    if (spots == 0 && process == 0) m_maskCutout = m_maskHalftone = false;

    Ostrel::Dimension actualTile;
    int across = 0, down = 0;
    ::ComputeTiling(m_tileSize, m_tileOverlap, m_resolution, m_rasterWidth, m_rasterHeight, actualTile, across, down);
    const int tileW = ToDots(actualTile.GetWidth(), GetXResolution());
    const int tileH = ToDots(actualTile.GetHeight(), GetYResolution());
    const int ox = ToDots(m_tileOverlap, GetXResolution());
    const int oy = ToDots(m_tileOverlap, GetYResolution());
    m_offsetDots = ToDots(m_horizontalOffset, GetXResolution());
    m_tileGapDots = ToDots(m_tileGap, GetYResolution());
    // A tile without width or height would keep the loop below from moving on.
    if (across < 1 || down < 1 || tileW < 1 || tileH < 1) {
        Fail("Tiling error -- attempting to go past end of file", true);
        return -1;
    }
    long long totalRows = 0, bands = 0;
    if (m_rasterHeight > tileH || m_rasterWidth > tileW) {
        // Overlapped rows are printed twice and so count twice. A raster of 1000 rows in 3 tiles
        // down with 10 rows of overlap, 2 tiles across, gives (1000 + 20) * 2 = 2040. The tile
        // loop ends on this number, while bands only feeds the progress total.
        totalRows = (static_cast<long long>(m_rasterHeight) + (down - 1LL) * oy) * across;
        bands = ((m_rasterHeight - static_cast<long long>(tileH) * (down - 1) + kBandRows - 1) / kBandRows +
                 (down - 1LL) * ((tileH + kBandRows - 1) / kBandRows)) *
                across;
    } else {
        totalRows = m_rasterHeight;
        bands = (m_rasterHeight + kBandRows - 1) / kBandRows;
    }
    const int tiles = across * down;
    // Selections count from 1, and 0 prints every tile.
    if (m_tileSelection > tiles) {
        Fail("Bad tile selection", true);
        return -1;
    }

    m_rowsPerRead = kReadBytes / std::max(1, GetMaxWidthDots() / 8);
    // Kept between 8 and kBandRows and rounded down to a multiple of 8, which suits ArrangeBand's
    // block path. A widest line of 30000 dots takes 3750 bytes, so 666 rows fit and, if kBandRows
    // is larger, 664 are used.
    m_rowsPerRead = m_rowsPerRead < 8 ? 8 : m_rowsPerRead > kBandRows ? kBandRows : m_rowsPerRead / 8 * 8;
    try {
        // Eight columns of kBandRows dots take kBandRows bytes, so the tile width is rounded up to
        // groups of eight.
        const size_t columnGroups = (static_cast<size_t>(tileW) + 7) / 8;
        m_readBuffer.assign(static_cast<size_t>(m_rowsPerRead) * static_cast<size_t>(m_scanlineSize), 0);
        m_bandBuffer.assign(columnGroups * kBandRows, 0);
        // Only a starting size: CompressBand enlarges the buffer when a run does not fit.
        m_packedBuffer.assign(m_bandBuffer.size() / 10, 0);
        // PrintMaskBand uses lines of columnGroups + 1 bytes at most, so two spare bytes cover
        // them. The 64 rows of the other case must stay equal to its kSliceRows.
        if (m_maskCutout || m_maskHalftone) m_maskBuffer.assign((columnGroups + 2) * kBandRows, 0);
        else if (m_seeThroughMask.GetBits()) m_maskBuffer.assign((columnGroups + 2) * 64, 0);
    } catch (const std::bad_alloc&) {
        Fail("Error allocating memory", true);
        return -1;
    }

    if (m_progress && m_progressRow) {
        int passes = 0;
        for (int position = 0; position < kMaxChannels; ++position) {
            const int c = m_printSequence[position];
            if (c >= 0 && c < m_channelCount && c < m_inkCount) passes += m_channels[c].passes;
        }
        for (int i = 0; i < m_maskCount; ++i) passes += m_maskPasses[i];
        m_progressRow->done = 0;
        // Each band counts one step per ink read, one more per ink for the colour mask, one for
        // the shape mask and ten per pass. Four inks with both masks and five passes make 4 + 4 +
        // 1 + 50 = 59.
        m_progressRow->total = static_cast<int>(
            bands * (m_inkCount + (m_maskHalftone ? m_inkCount : 0) + (m_maskCutout ? 1 : 0) + 10 * passes));
        m_progressRow->caption = LoadStringText(kPrintingCaption, "Printing");
        m_progressRow->text.clear();
        m_progress->PostRowUpdate(*m_progressRow);
    }

    int x = 0, y = 0, w = tileW, th = tileH, number = 0;
    bool reverse = false;
    long long rowsDone = 0;
    while (rowsDone < totalRows) {
        if (!IsNotCancelled()) {
            if (!m_cancelled) Warn("Cancelled");
            m_cancelled = true;
            return -1;
        }
        // Row counting alone does not stop a tile that starts below the raster; its height then
        // comes out as zero or less.
        if (th <= 0) {
            Fail("Tiling error -- attempting to go past end of file", true);
            return -1;
        }
        ++number;
        const bool selected = m_tileSelection == 0 || m_tileSelection == number;
        if (selected) {
            if (!BeginTile(number - 1, tiles, x, y, w, th, reverse)) return -1;
            int tileRows = 0;
            if (BandLoop(x, y, w, th, reverse, tileRows) != 0) return -1;
            // Only printed tiles add rows. With a single tile selected, the break further down
            // ends the loop.
            rowsDone += tileRows;
        }
        if (x + tileW < m_rasterWidth) {
            // Neighbouring tiles run in opposite directions, and each new row of tiles starts
            // forwards. With tileW 1000, ox 50 and a raster 2000 wide, tiles start at 0, 950 and
            // 1900, the last one 100 dots wide.
            reverse = !reverse;
            x = x + tileW - ox;
            w = std::min(tileW, m_rasterWidth - x);
        } else {
            w = tileW;
            y = y + tileH - oy;
            reverse = false;
            x = 0;
            th = std::min(tileH, m_rasterHeight - y);
        }
        if (selected) {
            // An EndTile that fails because of a cancel falls through to the checks that follow.
            if (!EndTile(number, tiles) && !m_cancelled) return -1;
            if (m_tileSelection == number) break;
        }
        if (m_cancelled) return -1;
    }
    // The break after a selected tile skips the cancel check in the loop, so it is made up for
    // here.
    return m_cancelled ? -1 : 0;
}

int VeltoEG::BandLoop(int x, int y, int w, int th, bool reverse, int& rowsDone) {
    int o = 0;
    while (o < th && !m_cancelled) {
        // A reversed tile is taken from its last rows upwards. If kBandRows were 200, a tile at y
        // = 100 with 500 rows would give bands starting at 400, 200 and 100, the last with 100
        // rows.
        const int first = reverse ? std::max(y, y + th - o - kBandRows) : y + o;
        const int rows = reverse ? y + th - o - first : std::min(th - o, kBandRows);
        if (!BuildBandMasks(x, first, rows, w)) return -1;
        // m_reverse is the cassette order and reverse the direction of this tile. Masks go before
        // the channels normally and after them when m_reverse is set.
        if (!m_reverse && !PrintMaskBand(x, first, rows, w, reverse)) return -1;
        int bandHeight = -1;
        for (int position = 0; position < kMaxChannels && !m_cancelled; ++position) {
            const int c = m_printSequence[position];
            if (c < 0 || c >= m_channelCount || m_channels[c].cassetteId == -1) continue;
            // A tile may reach below the raster; rows that cannot be read stay blank in the band.
            const int read = std::max(0, std::min(rows, m_rasterHeight - first));
            if (read > 0 && !ReadRows(c, first, read, x, w, reverse, rows)) return -1;
            ProgressSteps(1);
            if (!SendChannelBand(m_channels[c], w)) return -1;
            // ReadRows does not touch rows it has no data for, so dots of this channel would
            // otherwise carry over to the next.
            std::fill(m_bandBuffer.begin(), m_bandBuffer.end(), 0);
            bandHeight = read;
        }
        if (m_cancelled) break;
        // Only mask cassettes: the band is as high as the tile lets it be.
        if (bandHeight < 0) bandHeight = std::min(th - o, kBandRows);
        // A band that covers no row would never end the tile.
        if (bandHeight <= 0) {
            Fail("Tiling error -- attempting to go past end of file", true);
            return -1;
        }
        if (m_reverse && !PrintMaskBand(x, first, rows, w, reverse)) return -1;
        // One LF closes the band after its last pass. It is flushed, which also sends the CR that
        // PrintMaskBand leaves in the queue.
        if (PrintsCassettes() && Write(&LF, 1, true) <= 0) return -1;
        rowsDone += bandHeight;
        o += bandHeight;
    }
    return 0;
}

bool VeltoEG::ReadRows(int plane, int firstRow, int rows, int x, int width, bool reverse, int bandRows) {
    TIFF* tif = m_input->GetTIFF().get();
    int placed = 0;
    while (placed < rows) {
        int chunk = std::min(rows - placed, m_rowsPerRead);
        // Whole groups of eight rows go first and the odd rest last. With 150 rows and 64 per
        // read, the chunks are 64, 64, 16 and 6.
        if (chunk > 8) chunk -= chunk % 8;
        for (int r = 0; r < chunk; ++r) {
            uint8_t* line = m_readBuffer.data() + static_cast<size_t>(r) * static_cast<size_t>(m_scanlineSize);
            if (TIFFReadScanline(tif, line, static_cast<uint32_t>(firstRow + placed + r),
                                 static_cast<uint16_t>(plane)) < 0) {
                char message[80];
                std::snprintf(message, sizeof message, "Error reading starting at line %d", firstRow + placed);
                Fail(message, true);
                return false;
            }
        }
        // The band's masks are stored in raster order, so they are addressed by placed and not by
        // the reversed row worked out next.
        if (!MaskRows(m_readBuffer.data(), m_scanlineSize, x, width, chunk, placed, firstRow + placed)) return false;
        // Reversed, chunks fill the band from its end, counted from bandRows, the band's full
        // height. In a band of 200 rows the first chunk of 64 goes to row 136, and ArrangeBand
        // turns the rows inside it.
        const int bandRow = reverse ? bandRows - chunk - placed : placed;
        if (ArrangeBand(m_readBuffer.data() + x / 8, x % 8, bandRow, width, chunk, m_scanlineSize, reverse) != 0) {
            Fail("Problem re-arranging data for output to printer", true);
            return false;
        }
        placed += chunk;
    }
    return true;
}

bool VeltoEG::SendChannelBand(const Channel& channel, int width) {
    const int length = width * kColumnBytes;
    const uint8_t* band = m_bandBuffer.data();
    // A blank channel sends nothing for any of its passes; only the progress moves on.
    if (std::all_of(band, band + length, [](uint8_t b) { return b == 0; })) {
        ProgressSteps(10);
        return true;
    }
    const int packed = m_compression ? CompressBand(length) : -1;
    for (int k = 1; k <= channel.passes; ++k) {
        // The slot is the one WriteCassetteTable gave the channel in BeginTile, so the table must
        // be built before a band is sent.
        const uint8_t select[3] = {ESC, '2', static_cast<uint8_t>(SelectEntry(channel.slot, k))};
        Write(select, 3, false);
        uint8_t header[9] = {ESC, static_cast<uint8_t>(packed > 0 ? '1' : '0')};
        Put16(header + 2, m_offsetDots);
        Put16(header + 4, width);
        // Only a packed band carries its length; the printer gets the width alone for an unpacked
        // one.
        if (packed > 0) Put24(header + 6, packed);
        Write(header, packed > 0 ? 9 : 6, false);
        if (!SendData(packed > 0 ? m_packedBuffer.data() : band, packed > 0 ? packed : length)) return false;
        if (PrintsCassettes() && Write(&CR, 1, true) <= 0) return false;
    }
    ProgressSteps(1);
    return true;
}

bool VeltoEG::SendData(const uint8_t* data, int length) {
    if (length < kPiecedData) {
        if (Write(data, length, true) <= 0) return false;
        ProgressSteps(10);
        return true;
    }
    // Large bands go in tenths, so that progress and cancellation are asked in between.
    const int piece = length / 10;
    for (int i = 0; i < 10; ++i) {
        // The last piece takes the remainder: 1000005 bytes go as nine pieces of 100000 and one of
        // 100005. A cancel noticed in between does not break off the loop, so the data keeps the
        // length its header implies.
        const int size = i == 9 ? length - piece * 9 : piece;
        if (Write(data + piece * i, size, true) <= 0) return false;
        ProgressSteps(1);
    }
    return true;
}

void VeltoEG::ProgressSteps(int steps) {
    if (m_progress && m_progressRow) {
        m_progressRow->done += steps;
        m_progress->PostRowUpdate(*m_progressRow);
    }
    // Cancellation is polled here even when no progress is shown, and m_cancelled keeps the
    // warning to one.
    if (!m_cancelled && !IsNotCancelled()) {
        m_cancelled = true;
        Warn("Cancelled");
    }
}

int VeltoEG::Write(const void* data, int length, bool flush) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!flush) {
        m_queue.insert(m_queue.end(), bytes, bytes + length);
        // For queued bytes the result only says they were accepted; a transmission error surfaces
        // at a later flushing call.
        return length;
    }
    if (!m_printer) {
        Fail(nullptr, true);
        return -1;
    }
    if (!m_queue.empty()) {
        // The queue goes out before the new bytes, which keeps commands in the order they were
        // written.
        const int sent =
            m_printer->WriteAll(reinterpret_cast<const char*>(m_queue.data()), static_cast<int>(m_queue.size()));
        // Cleared before the result is looked at, so bytes of a failed write are not sent again
        // with a later one.
        m_queue.clear();
        if (sent < 0) {
            FailUnlessCancelled(nullptr);
            return sent;
        }
    }
    const int sent = m_printer->WriteAll(reinterpret_cast<const char*>(bytes), length);
    if (sent <= 0) FailUnlessCancelled(nullptr);
    return sent;
}

void VeltoEG::FailUnlessCancelled(const char* message) {
    // The connection gives up a write when the job is cancelled: that is the job's end, not a
    // fault of the printer.
    if (!m_cancelled && !IsNotCancelled()) {
        m_cancelled = true;
        Fail("Cancelled", true);
        return;
    }
    Fail(message, true);
}

std::string VeltoEG::TileName(int index, int tiles) const {
    if (tiles == 1) return m_jobName;
    const int n = index + 1;
    const bool shortName = m_jobName.size() < 6;
    char name[64];
    // Tile 3 of job "ab" becomes "ab_03" and of job "poster" becomes "poster03". From tile 100 on
    // two letters replace the digits: 100 gives AA and 127 gives BB.
    if (n < 100) std::snprintf(name, sizeof name, shortName ? "%s_%02d" : "%6s%02d", m_jobName.c_str(), n);
    else
        std::snprintf(name, sizeof name, shortName ? "%s_%c%c" : "%6s%c%c", m_jobName.c_str(), 'A' + (n - 100) / 26,
                      'A' + (n - 100) % 26);
    return name;
}

bool VeltoEG::BeginTile(int index, int tiles, int x, int y, int width, int height, bool reverse) {
    (void)x, (void)y, (void)reverse;
    const std::string name = TileName(index, tiles);
    if (m_log && tiles > 1) {
        if (index > 0) m_log->Write("\n", false);
        m_log->Write(("Printing tile \"" + name + "\"").c_str(), false);
    }
    if (IsFileTemplate()) {
        // The printer name is a file name, never a format: only its first "%d" takes the index.
        std::string path = m_printerName;
        // The index counts from 0, so the first tile of "out%d.prn" goes to "out0.prn".
        // IsFileTemplate must hold only for names with "%d" after their first character, or
        // replace throws.
        path.replace(path.find("%d", 1), 2, std::to_string(index));
        VeltoPrinterPtr printer = GetPrinter(m_errStack, m_printerType, path);
        if (!printer) {
            Fail(nullptr, true);
            return false;
        }
        // The old connection is closed and detached before m_printer changes, since those calls
        // work on the current printer.
        if (printer != m_printer) {
            ClosePrinter();
            DetachPrinter();
            m_printer = printer;
            AttachPrinter(m_printer);
        }
        if (!m_printer->IsOpen() && !m_printer->Open(m_printerLock)) {
            FailUnlessCancelled(nullptr);
            return false;
        }
    }
    if (!m_printer->BeginDocument(m_documentName.c_str(), name.c_str())) {
        FailUnlessCancelled(nullptr);
        return false;
    }
    if (PrintsCassettes() && !WriteJobHeader(width, height, name.c_str())) return false;
    if (m_progress && m_progressRow) {
        m_progressRow->text = name;
        m_progress->PostRowUpdate(*m_progressRow);
        if (!IsNotCancelled()) {
            m_cancelled = true;
            // The job header is already queued by now; ending the job sends it together with its
            // end command, so the printer is not left inside an open job.
            if (PrintsCassettes()) WriteJobEnd();
            Fail("Cancelled", true);
            return false;
        }
    }
    // The table must come before the first band, as it also assigns the channel slots. The last
    // tile is told apart for its gap.
    return WriteCassetteTable() && (!PrintsCassettes() || WriteGaps(index == tiles - 1));
}

bool VeltoEG::WriteCassetteTable() {
    const int multiple = m_twoPass ? 2 : 1;
    int spots = 0;
    for (int c = 0; c < m_channelCount; ++c)
        if (m_channels[c].order != -1 && m_channels[c].cassetteId != -1 && IsHandling(m_channels[c].handling, "spot"))
            ++spots;
    uint8_t table[19] = {ESC, 'o'};
    if (m_offsetCMYK) {
        // Two-pass jobs double both counts. With inverted see-through and no pattern, two masks,
        // one spot among five channels and m_reverse off, the bytes are 4 and 8.
        table[2] = static_cast<uint8_t>(
            m_seeThroughMask.GetBits() || !m_seeThroughInverted ? 15 : (m_reverse ? spots : m_maskCount) * multiple);
        table[3] = static_cast<uint8_t>((m_cassetteChannels - spots) * multiple);
    }
    std::vector<int> entries;
    if (!m_reverse) entries.assign(m_maskIds, m_maskIds + m_maskCount);
    for (int c = 0; c < m_channelCount; ++c) m_channels[c].slot = -1;
    for (int position = 0; position < kMaxChannels; ++position) {
        const int c = m_printSequence[position];
        if (c < 0 || c >= m_channelCount || m_channels[c].cassetteId == -1) continue;
        // A slot counts cassettes, not table bytes: after one mask the first channel gets slot 1,
        // even if each id is listed twice. SelectEntry is given the pass separately.
        m_channels[c].slot = static_cast<int>(entries.size());
        entries.push_back(m_channels[c].cassetteId);
    }
    // Masks follow the channels in backward order here, which is the order PrintMaskBand counts on
    // when m_reverse is set.
    if (m_reverse)
        entries.insert(entries.end(), std::make_reverse_iterator(m_maskIds + m_maskCount),
                       std::make_reverse_iterator(m_maskIds));
    // CheckJobSetup has refused jobs beyond 15 entries, so the bound of 19 drops nothing. Unused
    // entries stay 0.
    int at = 4;
    for (int id : entries)
        for (int copy = 0; copy < multiple && at < 19; ++copy) table[at++] = static_cast<uint8_t>(id);
    // This return comes after the slots are set, because SendChannelBand needs them even when no
    // cassette commands are written.
    if (!PrintsCassettes()) return true;
    Write(table, sizeof table, false);
    return true;
}

bool VeltoEG::WriteGaps(bool lastTile) {
    uint8_t gaps[6] = {ESC, '6'};
    Put16(gaps + 2, m_tileGapDots);
    // The gap after the last tile is the job's own; the other tiles use the tile gap for both
    // values.
    Put16(gaps + 4, lastTile ? m_jobGapDots : m_tileGapDots);
    Write(gaps, sizeof gaps, false);
    const uint8_t height[4] = {ESC, '4', kBandRows >> 8, kBandRows & 0xFF};
    Write(height, sizeof height, false);
    return true;
}

bool VeltoEG::EndTile(int number, int tiles) {
    // With no open connection there is nothing to end, and that counts as success.
    if (!m_printer || !m_printer->IsOpen()) return true;
    if (number == tiles) {
        // The form feed belongs to the last tile only and must precede the job end.
        if (PrintsCassettes() && Write(&FF, 1, true) <= 0) return false;
        if (tiles > 1 && m_log) m_log->Write("\n", false);
    }
    if (PrintsCassettes() && !WriteJobEnd()) return false;
    // A cancelled tile's document stays open: closing the connection abandons it, so that a
    // print queue cancels it and a print file is removed, while the printer's own job ended.
    if (m_cancelled) return true;
    if (!m_printer->EndDocument()) {
        Fail(nullptr, true);
        return false;
    }
    return true;
}

bool VeltoEG::WriteJobHeader(int width, int height, const char* name) {
    // The 17 bytes are 2 of command, 2 of width, 2 of height, one each for copies, cassettes and
    // flags, and 8 of name. The width includes the horizontal offset.
    uint8_t header[17] = {ESC, 'F'};
    Put16(header + 2, width + m_offsetDots);
    Put16(header + 4, height);
    header[6] = static_cast<uint8_t>(m_copies);
    header[7] = static_cast<uint8_t>(m_maskCount + m_cassetteChannels);
    header[8] = static_cast<uint8_t>(m_jobFlags);
    PutName(header + 9, name, 8);
    Write(header, sizeof header, false);
    return true;
}

void VeltoEG::PutName(uint8_t* field, const char* name, size_t size) {
    const size_t length = std::min(std::strlen(name), size);
    // The field has a fixed size and needs no terminator. In 8 bytes "poster03" fills it, while
    // "ab_03" is followed by three zeros.
    std::memcpy(field, name, length);
    std::memset(field + length, 0, size - length);
}

bool VeltoEG::WriteJobEnd() {
    const uint8_t end[2] = {ESC, ':'};
    // Flushed, so commands still waiting in the queue reach the printer before the job's end.
    return Write(end, sizeof end, true) > 0;
}

void VeltoEG::FreeBuffers() {
    // The buffers are left empty, so no band can be built until PrintRaster has sized them again.
    m_readBuffer = {};
    m_bandBuffer = {};
    m_packedBuffer = {};
    m_maskBuffer = {};
}
