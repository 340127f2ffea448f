/*
 * Packs eight pixels to a byte in rows of whole 32-bit words, and judges darkness by the palette
 * colour a pixel selects.
 */
#include "printers/masks/MonoBitmap.h"

#include <cstring>

MonoBitmap::MonoBitmap(int width, int height, Colour colour0, Colour colour1)
    : m_width(width),
      m_height(height),
      m_stride((width + 31) / 32 * 4),
      m_palette{colour0, colour1},
      m_bits(static_cast<size_t>(m_stride) * static_cast<size_t>(height), 0) {}

void MonoBitmap::SetPixel(int x, int y, bool value) {
    uint8_t& byte = Row(y)[x >> 3];
    // x = 10 lands in byte 1 under bit 0x20.
    const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
    byte = static_cast<uint8_t>(value ? byte | bit : byte & ~bit);
}

void MonoBitmap::Fill(bool value) { std::memset(m_bits.data(), value ? 0xFF : 0x00, m_bits.size()); }

bool MonoBitmap::IsDark(int x, int y) const {
    const Colour& c = m_palette[GetPixel(x, y)];
    // The weights add up to 1000, so a grey of 127 is dark and 128 is not.
    return c.red * 299 + c.green * 587 + c.blue * 114 < 128 * 1000;
}
