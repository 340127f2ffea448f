// Raster rows to print-head columns, and the PackBits form of a band.
#include "printers/models/VeltoEG.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Band byte that holds band row `row` of head column `column`, and the row's bit in it.
inline uint8_t* ColumnByte(uint8_t* band, int column, int row) {
    return band + static_cast<size_t>(column) * VeltoEG::kColumnBytes + (row >> 3);
}

// The eight dots of source byte in[t] of rows t = 0..7, as eight column bytes: bit t of out[d]
// is dot d (most significant first) of row t. An 8 x 8 bit transpose in one word, row 7 in the
// top byte, so that column d comes out as byte 7 - d with row t at bit t.
inline void Transpose8(const uint8_t in[8], uint8_t out[8]) {
    uint64_t x = 0;
    for (int t = 7; t >= 0; --t) x = x << 8 | in[t];
    if (x == 0) {
        std::memset(out, 0, 8);
        return;
    }
    uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x = x ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x = x ^ t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x = x ^ t ^ (t << 28);
    for (int d = 0; d < 8; ++d) out[d] = static_cast<uint8_t>(x >> (56 - 8 * d));
}

}  // namespace

int VeltoEG::ArrangeBand(const uint8_t* source, int bitOffset, int firstRow, int width, int rows, int stride,
                         bool reverse) {
    if (rows <= 0) return -1;
    uint8_t* band = m_bandBuffer.data();
    // Whole blocks of 8 rows by 8 dots turn at once; anything else goes dot by dot.
    const int lastRow = firstRow + rows;
    const bool aligned = bitOffset == 0 && rows % 8 == 0 && (reverse ? lastRow : firstRow) % 8 == 0;
    if (aligned) {
        const int wholeBytes = width / 8;
        for (int r0 = 0; r0 < rows; r0 += 8) {
            uint8_t in[8], out[8];
            // Reversed, source row r0 + t is band row lastRow - 1 - r0 - t: bit 7 - t of its block.
            const int block = reverse ? lastRow - 8 - r0 : firstRow + r0;
            for (int j = 0; j < wholeBytes; ++j) {
                for (int t = 0; t < 8; ++t)
                    in[reverse ? 7 - t : t] = source[static_cast<size_t>(r0 + t) * static_cast<size_t>(stride) + j];
                Transpose8(in, out);
                for (int d = 0; d < 8; ++d) {
                    const int dot = j * 8 + d;
                    *ColumnByte(band, reverse ? dot : width - 1 - dot, block) = out[d];
                }
            }
            for (int r = r0; r < r0 + 8; ++r) {
                const uint8_t* row = source + static_cast<size_t>(r) * static_cast<size_t>(stride);
                const int bandRow = reverse ? lastRow - 1 - r : firstRow + r;
                const uint8_t bit = static_cast<uint8_t>(1u << (bandRow & 7));
                for (int dot = wholeBytes * 8; dot < width; ++dot) {
                    uint8_t* at = ColumnByte(band, reverse ? dot : width - 1 - dot, bandRow);
                    if ((row[dot >> 3] >> (7 - (dot & 7))) & 1) *at |= bit;
                    else *at &= static_cast<uint8_t>(~bit);
                }
            }
        }
        return 0;
    }
    for (int r = 0; r < rows; ++r) {
        const uint8_t* row = source + static_cast<size_t>(r) * static_cast<size_t>(stride);
        const int bandRow = reverse ? lastRow - 1 - r : firstRow + r;
        const uint8_t bit = static_cast<uint8_t>(1u << (bandRow & 7));
        for (int i = 0; i < width; ++i) {
            const int at = bitOffset + i;
            uint8_t* dst = ColumnByte(band, reverse ? i : width - 1 - i, bandRow);
            if ((row[at >> 3] >> (7 - (at & 7))) & 1) *dst |= bit;
            else *dst &= static_cast<uint8_t>(~bit);
        }
    }
    return 0;
}

int VeltoEG::CompressBand(int length) {
    if (length <= 0) return 0;
    const uint8_t* in = m_bandBuffer.data();
    int capacity = static_cast<int>(m_packedBuffer.size());
    int used = 0;
    // Makes room for a run of needed bytes that leaves following input bytes; false when the
    // packed form would be no shorter than the band (or cannot be held).
    auto grow = [&](int needed, int following) {
        int wanted = static_cast<int>((static_cast<double>(following) / length + 1) * capacity);
        if (wanted - capacity <= needed) wanted = capacity + needed + 10;
        if (wanted > length) return false;
        try {
            m_packedBuffer.resize(static_cast<size_t>(wanted));
        } catch (const std::bad_alloc&) {
            Fail("Error allocating memory", true);
            return false;
        }
        capacity = wanted;
        return true;
    };
    int p = 0;
    while (p < length) {
        if (capacity - used <= 0) return -1;
        const int remaining = length - p;
        int literal = remaining > 2 ? remaining - 2 : 0;
        for (int j = p; j < p + remaining - 2; ++j) {
            if (in[j] == in[j + 1] && in[j] == in[j + 2]) {
                literal = j - p;
                break;
            }
        }
        if (literal > 0) {
            const int needed = (literal + 127) / 128 + literal;
            if (needed >= capacity - used && !grow(needed, length - p - literal)) return -1;
            for (int done = 0; done < literal;) {
                const int piece = std::min(128, literal - done);
                m_packedBuffer[static_cast<size_t>(used++)] = static_cast<uint8_t>(piece - 1);
                std::copy(in + p + done, in + p + done + piece, m_packedBuffer.begin() + used);
                used += piece;
                done += piece;
            }
            p += literal;
        }
        if (p >= length) break;
        int repeat = 1;
        while (p + repeat < length && in[p + repeat] == in[p]) ++repeat;
        const int needed = 2 * ((repeat + 127) / 128);
        if (needed >= capacity - used && !grow(needed, length - p - repeat)) return -1;
        for (int done = 0; done < repeat;) {
            const int piece = std::min(128, repeat - done);
            m_packedBuffer[static_cast<size_t>(used++)] = static_cast<uint8_t>(1 - piece);
            m_packedBuffer[static_cast<size_t>(used++)] = in[p];
            done += piece;
        }
        p += repeat;
    }
    return used;
}
