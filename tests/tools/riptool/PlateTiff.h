#pragma once
#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

// A page's plates written into a TIFF strip by strip as its bands arrive, so
// that no plate is held whole: one plane per plate (separate planes), or one
// composite plane of chunky pixels, each strip coded by the fastest codec
// libtiff has here.
class PlateTiff {
  public:
    struct Layout {
        int width = 0, height = 0;
        int bits = 1;        // per sample: 1 or 8
        int samples = 1;     // per pixel of a plane: more than one for a composite page
        int planes = 1;      // planes of a separated page (1 for a composite one)
        bool light = false;  // 255 (or a set bit) is no ink: the samples are turned into ink
        double xres = 0, yres = 0;
        std::vector<std::string> inks;
    };

    PlateTiff() = default;
    PlateTiff(const PlateTiff&) = delete;
    PlateTiff& operator=(const PlateTiff&) = delete;
    ~PlateTiff();

    // Creates `path` with the page's tags; false when it cannot be created.
    bool Open(const std::string& path, const Layout& layout);
    // Lines first_line .. first_line + lines - 1 of every plane, `stride` bytes
    // apart in planes[i]. Bands come in page order; lines past the page are
    // dropped. False on a band out of order or a failed write.
    bool WriteBand(const uint8_t* const* planes, int nplanes, int first_line, int lines, int stride);
    // Ends the file. A page that did not get all its lines, or whose writing
    // failed, is removed and false returned.
    bool Close();

  private:
    bool FlushStrip();

    static constexpr int kRowsPerStrip = 64;

    TIFF* m_tif = nullptr;
    std::string m_path;
    Layout m_layout;
    size_t m_row_bytes = 0;                     // one line of a plane in the file
    std::vector<std::vector<uint8_t>> m_strip;  // the strip in progress, per plane
    int m_strip_first = 0;                      // its first line
    int m_next_line = 0;                        // lines of the page written or in the strip
    bool m_failed = false;
};
