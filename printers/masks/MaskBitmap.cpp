/*
 * Holds a 1-bit pattern and ANDs it, tiled in both directions, into a packed destination. Apply
 * needs pattern rows whose bits sit at the same place in their bytes as the destination's, so that
 * whole bytes can be combined. BuildRows makes such shifted copies, and two are kept between
 * calls: one for runs inside a pattern row, one repeated for runs that pass its end. Both derive
 * from the stored pattern, so SetBits must drop them.
 */
#include "printers/masks/MaskBitmap.h"

#include "printers/masks/BitBlt1.h"

#include <algorithm>
#include <new>

namespace {

// Non-negative remainder: pattern columns and rows may be given negative or past the pattern.
inline int Wrap(long long value, int period) {
    const long long r = value % period;
    return static_cast<int>(r < 0 ? r + period : r);
}

// ANDs width bits of pat into dst from bit lead of both first bytes; other bits are kept.
void AndRow(uint8_t* dst, const uint8_t* pat, int lead, int width) {
    // A lead of 5 and a width of 10 take bits 5 to 7 of the first byte and bits 0 to 6 of the
    // second.
    int from = lead;
    for (int b = 0; width > 0; ++b) {
        const int to = std::min(8, from + width);
        if (from == 0 && to == 8) dst[b] &= pat[b];
        else dst[b] &= static_cast<uint8_t>(pat[b] | ~BitRange(from, to));
        width -= to - from;
        from = 0;
    }
}

}  // namespace

bool MaskBitmap::SetBits(const uint8_t* src, int srcBit, int srcStride, int width, int height, bool invert) {
    // Refused arguments leave the previous pattern in place, while a failed allocation empties the
    // object. src must not point into m_bits, which is zeroed before the copy.
    if (width < 8 || height <= 0 || !src) return false;
    const int stride = (width + 7) / 8;
    try {
        m_bits.assign(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    }
    m_width = width;
    m_height = height;
    m_stride = stride;
    m_aligned.clear();
    // A real shift is 0 to 7, so -1 never matches and forces a rebuild.
    m_alignedShift = -1;
    m_widened.clear();
    m_widenedWidth = 0;
    return BitBlt1(m_bits.data(), 0, stride * 8, src, srcBit, srcStride, width, height, invert);
}

void MaskBitmap::Clear() {
    m_bits = {};
    m_aligned = {};
    m_widened = {};
    m_width = m_height = m_stride = 0;
    m_alignedShift = -1;
    m_alignedStride = m_widenedWidth = m_widenedShift = m_widenedStride = 0;
}

bool MaskBitmap::BuildRows(std::vector<uint8_t>& rows, int shift, int widthBits, int& stride) const {
    stride = (widthBits + 7) / 8;
    try {
        rows.assign(static_cast<size_t>(stride) * static_cast<size_t>(m_height), 0);
    } catch (const std::bad_alloc&) {
        rows.clear();
        return false;
    }
    for (int r = 0; r < m_height; ++r) {
        uint8_t* out = rows.data() + static_cast<size_t>(r) * static_cast<size_t>(stride);
        const uint8_t* in = m_bits.data() + static_cast<size_t>(r) * static_cast<size_t>(m_stride);
        // Output bit q holds pattern column q - shift, wrapped: with width 10 and shift 3 the row
        // starts with columns 7 to 9, and column 0 lands on bit 3.
        int column = Wrap(-static_cast<long long>(shift), m_width);
        for (int q = 0; q < widthBits; column = 0) {
            const int n = std::min(m_width - column, widthBits - q);
            CopyBits(out, q, in, column, n, false);
            q += n;
        }
    }
    return true;
}

MaskBitmap::ShiftedRows MaskBitmap::GetShiftedRows(int dstBit, int patternX) {
    if (m_bits.empty()) return {};
    const int column = Wrap(patternX, m_width);
    // For dstBit 2 and column 5 the shift is 5: the run starts at bit 10, which is bit 2 of byte
    // 1.
    const int shift = Wrap(static_cast<long long>(dstBit) - column, 8);
    if (shift == 0) return {m_bits.data(), column / 8, m_stride};
    // The pattern moved right by shift bits, so that the run's first pattern bit and its first
    // destination bit sit at the same place in their bytes.
    if (m_alignedShift != shift) {
        if (!BuildRows(m_aligned, shift, m_width + shift, m_alignedStride)) {
            m_alignedShift = -1;
            return {};
        }
        m_alignedShift = shift;
    }
    return {m_aligned.data(), (column + shift) / 8, m_alignedStride};
}

bool MaskBitmap::Apply(uint8_t* dst, int dstBit, int dstStride, int patternX, int patternY, int width, int rows) {
    if (dstStride % 8 != 0 || m_bits.empty() || !dst || dstBit < 0 || width < 0 || rows < 0) return false;
    if (width == 0 || rows == 0) return true;
    dst += dstBit / 8;
    dstBit %= 8;

    const int column = Wrap(patternX, m_width);
    const int shift = Wrap(static_cast<long long>(dstBit) - column, 8);
    ShiftedRows use;
    if (column + width <= m_width) {
        use = GetShiftedRows(dstBit, patternX);
        if (!use.rows) return false;
    } else {
        // The run passes the end of a pattern row: read it from the pattern repeated side by
        // side, which is kept for the following runs.
        const int needed = column + shift + width;
        if (m_widened.empty() || m_widenedWidth < needed || m_widenedShift != shift) {
            const long long span = static_cast<long long>(width) + shift;
            // Sized for the worst starting column, so later runs of this width and shift reuse the
            // rows wherever they begin. Pattern width 10, run width 20 and shift 3 give span 23
            // and 4 copies, 40 bits, where at most 9 + 23 = 32 are needed.
            const long long copies = span % m_width == 0 ? span / m_width + 1 : span / m_width + 2;
            const long long wide = copies * m_width;
            if (wide > (1LL << 30)) return false;
            if (!BuildRows(m_widened, shift, static_cast<int>(wide), m_widenedStride)) {
                m_widenedWidth = 0;
                return false;
            }
            m_widenedWidth = static_cast<int>(wide);
            m_widenedShift = shift;
        }
        use = {m_widened.data(), (column + shift) / 8, m_widenedStride};
    }

    int patternRow = Wrap(patternY, m_height);
    const std::ptrdiff_t step = dstStride / 8;
    for (int i = 0; i < rows; ++i) {
        AndRow(dst + i * step,
               use.rows + static_cast<size_t>(patternRow) * static_cast<size_t>(use.stride) + use.offset, dstBit,
               width);
        if (++patternRow == m_height) patternRow = 0;
    }
    return true;
}
