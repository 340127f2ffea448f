// Windows bitmap files (BMP) read into DIB sections of their own format. The bytes come from
// files the user picks, so every size and offset is checked against what was read.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_gdi_objects.h"
#include "platform/win32/win32_gdi_pixels.h"

namespace {

// Turns the bytes of a BMP file into a registered DIB section with the file's depth, colour table
// and masks. LoadBitmapFile reads the whole file and passes it to LoadBitmapBytes, which checks
// the header, builds the surface, reads the table and then copies the pixels or has DecodeRle
// unpack them. Numbers are assembled byte by byte, which works at any alignment and on any byte
// order. Bad data ends in Fail, which sets the last error and returns null.
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Decodes run-length coded pixels (8 or 4 bits) into the surface, bottom row first.
bool DecodeRle(const uint8_t* p, size_t n, tess_gdi::Surface& s, bool four) {
    int x = 0, y = s.height - 1;  // rows are counted from the bottom of the image
    size_t i = 0;
    auto put = [&](int value) {
        // Pixels beyond the right edge are dropped while x still advances, so an overlong run
        // cannot spill into another row.
        if (x < s.width && y >= 0) tess_gdi::SetRaw(s, x, s.height - 1 - y, static_cast<uint32_t>(value));
        ++x;
    };
    while (i + 1 < n) {
        uint8_t count = p[i], value = p[i + 1];
        i += 2;
        if (count) {
            // In 4-bit runs the two halves of value alternate, high half first: count 3 with value
            // 0x12 gives 1, 2, 1.
            for (int k = 0; k < count; ++k) put(four ? ((k & 1) ? value & 0xF : value >> 4) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            --y;
        } else if (value == 1) {  // end of bitmap
            return true;
        } else if (value == 2) {  // delta
            if (i + 1 >= n) return false;
            x += p[i];
            y -= p[i + 1];
            i += 2;
        } else {  // a literal run, padded to a word
            size_t bytes = four ? (value + 1u) / 2u : value;
            if (i + bytes > n) return false;
            for (int k = 0; k < value; ++k) put(four ? ((k & 1) ? p[i + k / 2] & 0xF : p[i + k / 2] >> 4) : p[i + k]);
            // A 4-bit literal of 5 pixels takes 3 bytes, and one more is skipped to reach an even
            // length.
            i += bytes + (bytes & 1u);
        }
        if (y < 0) return true;
    }
    return true;
}

HBITMAP Fail() {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
}

}  // namespace

namespace tess_gdi {

HBITMAP LoadBitmapBytes(const void* bytes, size_t size) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    // 14 bytes of file header and the smallest info header, 12 bytes, must be there before any
    // field is read.
    if (!p || size < 14 + 12 || p[0] != 'B' || p[1] != 'M') return Fail();
    uint32_t offBits = U32(p + 10);
    const uint8_t* h = p + 14;
    size_t left = size - 14;
    uint32_t headerSize = U32(h);
    if (headerSize < 12 || headerSize > left) return Fail();
    int32_t width, height;
    int bpp;
    uint32_t compression = BI_RGB, used = 0;
    size_t entrySize = 4;
    DWORD masks[3] = {0, 0, 0};
    if (headerSize == 12) {  // the old core header: 16-bit sizes, three-byte colour entries
        width = U16(h + 4);
        height = static_cast<int16_t>(U16(h + 6));
        bpp = U16(h + 10);
        entrySize = 3;
    } else {
        if (headerSize < 40) return Fail();
        width = static_cast<int32_t>(U32(h + 4));
        height = static_cast<int32_t>(U32(h + 8));
        bpp = U16(h + 14);
        compression = U32(h + 16);
        used = U32(h + 32);
    }
    // INT32_MIN is refused before std::abs, which has no result for it.
    if (width <= 0 || height == 0 || height == INT32_MIN || width > 65536 || std::abs(height) > 65536) return Fail();
    bool valid = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    if (!valid || (compression == BI_RLE8 && bpp != 8) || (compression == BI_RLE4 && bpp != 4) ||
        (compression == BI_BITFIELDS && bpp != 16 && bpp != 32) ||
        (compression != BI_RGB && !rle && compression != BI_BITFIELDS) || (rle && height < 0))
        return Fail();
    const uint8_t* table = h + headerSize;
    if (compression == BI_BITFIELDS) {
        // The masks sit in the later headers, or right after a plain one.
        const uint8_t* m = headerSize >= 52 ? h + 40 : table;
        if (headerSize < 52) {
            if (left < headerSize + 12) return Fail();
            // Masks after a plain header push the colour table, and so the earliest place for
            // pixels, 12 bytes further on.
            table += 12;
        }
        for (int i = 0; i < 3; ++i) masks[i] = U32(m + 4 * i);
    }
    auto s = MakeSurface(width, std::abs(height), bpp, true);
    s->topDown = height < 0;
    // Run-length data is unpacked on loading, so the surface itself is plain.
    s->compression = compression == BI_BITFIELDS ? BI_BITFIELDS : BI_RGB;
    std::memcpy(s->masks, masks, sizeof(masks));
    if (headerSize >= 40) {
        s->xPelsPerMeter = static_cast<LONG>(U32(h + 24));
        s->yPelsPerMeter = static_cast<LONG>(U32(h + 28));
    }
    if (bpp <= 8) {
        // A count of 0, or one too large for the depth, means a full table.
        size_t count = used && used < (1u << bpp) ? used : (1u << bpp);
        if (static_cast<size_t>(table - p) + count * entrySize > size) return Fail();
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* e = table + i * entrySize;
            s->colours.push_back({e[0], e[1], e[2], 0});
        }
        table += count * entrySize;
    }
    // An offset that points into the headers or past the end is replaced by the first byte after
    // the table. Either way start is at most size, so the subtraction below cannot wrap.
    size_t start =
        offBits >= static_cast<size_t>(table - p) && offBits < size ? offBits : static_cast<size_t>(table - p);
    size_t available = size - start;
    if (rle) {
        if (!DecodeRle(p + start, available, *s, compression == BI_RLE4)) return Fail();
    } else {
        size_t need = static_cast<size_t>(s->stride) * s->height;
        // Uncompressed pixels must be complete, as the copy below takes them in one piece.
        if (available < need) return Fail();
        std::memcpy(s->bits, p + start, need);
    }
    return static_cast<HBITMAP>(Register(s));
}

HBITMAP LoadBitmapFile(const char* path) {
    std::ifstream in(path ? path : "", std::ios::binary);
    if (!in) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // An empty file gives a size of 0, which LoadBitmapBytes rejects as invalid data.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return LoadBitmapBytes(bytes.data(), bytes.size());
}

}  // namespace tess_gdi
