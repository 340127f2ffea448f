#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A 1-bit device-independent bitmap, rows top first, each row padded to a multiple of 32 bits,
// most significant bit the leftmost pixel. The two palette entries say what the pixel values
// look like; masks are drawn with index 0 white and index 1 black.
class MonoBitmap {
  public:
    struct Colour {
        uint8_t red, green, blue;
    };

    // An all-zero bitmap; width and height must be above 0.
    MonoBitmap(int width, int height, Colour colour0 = {255, 255, 255}, Colour colour1 = {0, 0, 0});

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // Bytes per row: the width rounded up to a multiple of 32 bits.
    int GetStride() const { return m_stride; }
    uint8_t* GetBits() { return m_bits.data(); }
    const uint8_t* GetBits() const { return m_bits.data(); }
    const Colour& GetColour(int index) const { return m_palette[index & 1]; }

    bool GetPixel(int x, int y) const { return (Row(y)[x >> 3] >> (7 - (x & 7))) & 1; }
    void SetPixel(int x, int y, bool value);
    // Sets every pixel to value.
    void Fill(bool value);
    // True when pixel (x, y) looks dark (its palette colour is nearer black than white).
    bool IsDark(int x, int y) const;

  private:
    uint8_t* Row(int y) { return m_bits.data() + static_cast<size_t>(y) * static_cast<size_t>(m_stride); }
    const uint8_t* Row(int y) const { return m_bits.data() + static_cast<size_t>(y) * static_cast<size_t>(m_stride); }

    int m_width;
    int m_height;
    int m_stride;
    Colour m_palette[2];
    std::vector<uint8_t> m_bits;
};

using MonoBitmapPtr = std::unique_ptr<MonoBitmap>;

// Reads a monochrome (1 bit per pixel, uncompressed) Windows bitmap file; null when the file is
// missing, unreadable or not such a bitmap.
MonoBitmapPtr LoadMonoBitmapFile(const std::string& path);
