#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One 1-bit pattern that the printer model repeats in both directions over a rectangle of its
// band rows, ANDing it in: the see-through mask of the mask library and masks taken from the
// ripped raster file.
class MaskBitmap {
  public:
    // The pattern rows to read for a run: row r starts at rows + r * stride, and the run's first
    // pattern bit lies in the byte at offset at the same bit position as the run's first
    // destination bit within its byte.
    struct ShiftedRows {
        const uint8_t* rows = nullptr;
        int offset = 0;
        int stride = 0;
    };

    MaskBitmap() = default;
    MaskBitmap(const MaskBitmap&) = delete;
    MaskBitmap& operator=(const MaskBitmap&) = delete;

    // Makes the mask a copy of a block of width bits by height rows of the source (see BitBlt1);
    // false for a width under 8, an empty block or a failed allocation.
    bool SetBits(const uint8_t* src, int srcBit, int srcStride, int width, int height, bool invert);
    // Releases the bits and both derived copies.
    void Clear();
    // The pattern rows for a run whose first destination bit lies dstBit bits into its byte and
    // which starts at pattern column patternX; rows is null when the mask is empty.
    ShiftedRows GetShiftedRows(int dstBit, int patternX);
    // ANDs the pattern, repeated, into rows rows of width bits starting dstBit bits after dst,
    // rows dstStride bits apart: destination bit (i, j) is cleared unless pattern bit
    // ((patternX + j) mod W, (patternY + i) mod H) is set. False, changing nothing, for a stride
    // that is not whole bytes or an empty mask.
    bool Apply(uint8_t* dst, int dstBit, int dstStride, int patternX, int patternY, int width, int rows);
    // Renders the named mask of the mask library and loads it; false when the mask is unknown,
    // is an imported mask whose bitmap did not load, or cannot be rendered at these sizes, with
    // the reason in failure when one is given.
    bool LoadFromLibrary(const char* source, const char* name, int w, int h, int sw, int sh, bool inverted,
                         std::string* failure = nullptr);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetStride() const { return m_stride; }
    const uint8_t* GetBits() const { return m_bits.empty() ? nullptr : m_bits.data(); }
    // The width in bits of the widened copy (0 when none was made since the last load).
    int GetWidenedWidth() const { return m_widenedWidth; }

  private:
    // Pattern rows of widthBits bits each in which bit q is pattern bit (q - shift) mod W.
    bool BuildRows(std::vector<uint8_t>& rows, int shift, int widthBits, int& stride) const;

    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    std::vector<uint8_t> m_bits;

    int m_alignedShift = -1;  // -1: no aligned copy
    int m_alignedStride = 0;
    std::vector<uint8_t> m_aligned;

    int m_widenedWidth = 0;
    int m_widenedShift = 0;
    int m_widenedStride = 0;
    std::vector<uint8_t> m_widened;
};
