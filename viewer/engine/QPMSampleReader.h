#pragma once

#include <tiffio.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/mfc/mfc_messages.h"

class QPMImageInfo;

// Reads one rectangle of every ink plane of a ripped raster file and rescales the 1-bit planes
// to 8-bit coverage at the tile's size: pixel-interleaved samples, one byte per channel in
// channel order, row by row from the top. The samples are those of the rescaler's filters
// (QPMCoverageScaler), computed in bands of output rows on a thread per core; each band reads
// only the rows of the file its filter windows cover.
class QPMSampleReader {
  public:
    // percent of the whole render done so far
    using Progress = std::function<void(double percent)>;

    // rect: image pixels, inclusive corners; width x height: the tile's size in pixels. tif:
    // the render's handle, used by the render's own thread.
    QPMSampleReader(const QPMImageInfo& image, TIFF* tif, const RECT& rect, double zoom, int width, int height,
                    bool quick);

    // Exactly that many threads (at least 1); unless set, as many as the work is worth, at most
    // one per core.
    void SetThreads(int threads) { m_nThreads = threads < 1 ? 1 : threads; }

    // Writes width x height x channels bytes; progress runs from start to start + share and is
    // reported on the calling thread. False, with the reason, when a read, the scaling or an
    // allocation fails.
    bool Read(std::uint8_t* samples, double start, double share, const Progress& progress, std::string& error);

    // Whether a buffer of that many bytes fits into the memory and swap still free. Sizes come
    // from the file's fields and the request; filling a buffer the machine cannot hold would
    // end the program.
    static bool Affordable(std::uint64_t bytes);

  private:
    const char* Filter() const;
    bool ReadChecked(std::uint8_t* samples, double start, double share, const Progress& progress, std::string& error);

    const QPMImageInfo& m_image;
    TIFF* m_tif;
    RECT m_rect;
    double m_dZoom;
    int m_nWidth, m_nHeight;
    bool m_bQuick;
    int m_nChannels;
    std::uint32_t m_nRowsPerStrip;
    std::int64_t m_nScanline;
    int m_nThreads = 0;  // 0: by the work
};
