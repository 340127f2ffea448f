#pragma once

#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel {
class TIFFFile;
}

// The rows of a ripped raster file's planes as the threads of one render read them, only those
// asked for: uncompressed strips are read row by row from the file itself (no handle's state, so
// any number of threads at once), coded strips are decoded from their start through a handle of
// the reading thread's own. Nothing of the file is mapped: what the viewer holds is its buffers.
class QPMPlaneRows {
  public:
    // Where the strips lie, read once from a handle by the render's own thread.
    struct Layout {
        std::string path;
        int descriptor = -1;  // the handle's file, read with pread
        bool raw = false;     // uncompressed, first pixel in the high bit: rows are read in place
        std::uint32_t height = 0, rowsPerStrip = 0, stripsPerPlane = 0;
        std::int64_t scanline = 0;  // bytes of one row of one plane
        std::vector<std::uint64_t> offsets, sizes;

        // False when the handle gives no strips to read.
        bool Read(TIFF* tif, std::uint32_t rowsPerStrip, std::int64_t scanline);
    };

    // tif: a handle this thread may use, or null to open one of its own when a strip is coded.
    QPMPlaneRows(const Layout& layout, TIFF* tif, int slack);
    ~QPMPlaneRows();

    // Row row of the plane, or null with the reason in error; it stays readable for slack bytes
    // (the constructor's) past its end. The rows up to runEnd are asked
    // for next (read with it from an uncompressed strip), those up to lastEnd later (decoded
    // with it from a coded strip).
    const std::uint8_t* Row(int plane, std::uint32_t row, std::uint32_t runEnd, std::uint32_t lastEnd,
                            std::string& error);

  private:
    bool ReadRaw(std::uint32_t strip, std::uint32_t row, std::uint32_t end, std::string& error);
    bool Decode(std::uint32_t strip, std::uint32_t end, std::string& error);

    const Layout& m_layout;
    TIFF* m_tif;
    int m_nSlack;
    std::unique_ptr<Ostrel::TIFFFile> m_own;
    std::vector<std::uint8_t> m_buffer;
    // What the buffer holds: rows first to end of the strip.
    std::int64_t m_strip = -1;
    std::uint32_t m_first = 0, m_end = 0;
};
