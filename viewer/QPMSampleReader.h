#pragma once

#include <tiffio.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/mfc/mfc_messages.h"

class QPMImageInfo;

// Reads one rectangle of every ink plane of a ripped raster file and rescales the 1-bit planes
// to 8-bit coverage at the tile's size: pixel-interleaved samples, one byte per channel in
// channel order, row by row from the top.
class QPMSampleReader {
  public:
    // percent of the whole render done so far
    using Progress = std::function<void(double percent)>;

    // rect: image pixels, inclusive corners; width x height: the tile's size in pixels.
    QPMSampleReader(const QPMImageInfo& image, TIFF* tif, const RECT& rect, double zoom, int width, int height,
                    bool quick);

    // Writes width x height x channels bytes; progress runs from start to start + share.
    // False, with the reason, when a read, the scaling or an allocation fails.
    bool Read(std::uint8_t* samples, double start, double share, const Progress& progress, std::string& error);

    // Whether a buffer of that many bytes fits into the memory and swap still free. Sizes come
    // from the file's fields and the request; filling a buffer the machine cannot hold would
    // end the program.
    static bool Affordable(std::uint64_t bytes);

  private:
    using Step = std::function<void()>;
    bool ReadWhole(std::uint8_t* samples, const Step& step, std::string& error);
    bool ReadPartial(std::uint8_t* samples, const Step& step, std::string& error);
    bool IsPartial() const;
    const char* Filter() const;

    const QPMImageInfo& m_image;
    TIFF* m_tif;
    RECT m_rect;
    double m_dZoom;
    int m_nWidth, m_nHeight;
    bool m_bQuick;
    int m_nChannels;
    std::uint32_t m_nRowsPerStrip;
    std::int64_t m_nScanline;
};
