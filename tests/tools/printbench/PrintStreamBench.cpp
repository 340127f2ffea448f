// Times the printer command stream of one long page against a plain copy of as many bytes.
//
//   print-stream-bench [FOLDER]   writes its raster, stream and copy into FOLDER (default: a
//                                 temporary folder), prints bytes per second of each and removes them
#include "core/base/ErrStack.h"
#include "printers/models/VeltoEG.h"

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <boost/make_shared.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Writes a synthetic four-plate raster, has the printer model turn it into a command stream in a
// file, then writes a plain file of exactly the stream's length, timing the last two. The size of
// the finished stream links the halves: the copy cannot start before it is known. Making the
// raster and setting up the model stay outside both timings.
constexpr int kWidthDots = 15300;   // 1275 mm at 12 dots per millimetre
constexpr int kHeightDots = 18000;  // 1.5 m
constexpr int kPlates = 4;

// Each plate: large solid shapes, empty stretches and a band of noise, as a poster has.
bool WriteRaster(const std::string& path) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(kWidthDots));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(kHeightDots));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(kPlates));
    // With separate planes a scanline holds one plate only, 1913 bytes for 15300 one-bit dots, and
    // the plate number passed to TIFFWriteScanline picks the plane. The tags must be set before
    // TIFFScanlineSize, which computes from them.
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tif, TIFFTAG_INKSET, uint16_t(INKSET_CMYK));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(1280));
    std::vector<uint8_t> line(size_t(TIFFScanlineSize(tif)));
    // The fixed seed gives the same noise on each run, so timings of different runs compare the
    // same page.
    std::mt19937 random(1);
    bool ok = true;
    for (int p = 0; p < kPlates && ok; ++p) {
        for (int y = 0; y < kHeightDots && ok; ++y) {
            for (size_t i = 0; i < line.size(); ++i) {
                const int x = int(i) * 8;
                // Blocks of 2000 by 3000 dots, shifted by one step per plate. At x = 6000, y = 0
                // the sum is 3 + p, so plates 0 and 3 are solid there and plates 1 and 2 empty.
                const bool solid = ((x / 2000 + y / 3000 + p) % 3) == 0;
                const bool noise = y % 6000 < 1500 && x < 6000;
                // Noise wins over solid: it fills the first 750 bytes of a line in the top 1500
                // lines of every 6000.
                line[i] = noise ? uint8_t(random()) : solid ? 0xFF : 0;
            }
            ok = TIFFWriteScanline(tif, line.data(), uint32_t(y), uint16_t(p)) >= 0;
        }
    }
    TIFFClose(tif);
    return ok;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long FileSize(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return -1;
    const long size = lseek(fd, 0, SEEK_END);
    close(fd);
    return size;
}

// Writes size bytes in pieces of 1 MiB, as fast as the file takes them.
bool PlainCopy(const std::string& path, long size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    std::vector<char> block(1 << 20, 'x');
    for (long done = 0; done < size;) {
        // The last piece is cut to what is left: 2500000 bytes go out as two full blocks and one
        // of 402848.
        const long n = std::min<long>(long(block.size()), size - done);
        if (write(fd, block.data(), size_t(n)) != n) {
            close(fd);
            return false;
        }
        done += n;
    }
    // An error in writing may show only at close, so its result counts too.
    return close(fd) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : "";
    if (folder.empty()) {
        // A writable array, since mkdtemp replaces the X's in place.
        char name[] = "/tmp/print-stream-bench-XXXXXX";
        if (!mkdtemp(name)) return 1;
        folder = name;
    }
    const std::string raster = folder + "/page.qpm", stream = folder + "/page.prn", copy = folder + "/copy.bin";
    if (!WriteRaster(raster)) {
        std::fprintf(stderr, "cannot write %s\n", raster.c_str());
        return 1;
    }
    VeltoEG3 model;
    ErrStack errs;
    model.SetErrStack(&errs);
    model.SetPrinterLock(boost::make_shared<PluginResources::Lock>(nullptr, PluginResources::ResourcePtr()));
    // One entry per plate in each array, matching kPlates and the count given to SetCassettes.
    const int ids[] = {1, 2, 3, 4}, orders[] = {3, 2, 1, 4}, passes[] = {1, 1, 1, 1};
    const char* handling[] = {"process", "process", "process", "process"};
    if (!model.OpenInput(raster.c_str()) || !model.SetCassettes(4, ids, handling, orders, passes, false) ||
        !model.SetPrinter(stream.c_str(), "file")) {
        std::fprintf(stderr, "set-up failed: %s\n", errs.Format("; ").c_str());
        return 1;
    }
    auto start = std::chrono::steady_clock::now();
    const int result = model.Print();
    // Reset counts towards the stream's time, and the file is measured only after it.
    model.Reset();
    const double streamSeconds = Seconds(start);
    const long bytes = FileSize(stream);
    // An absent stream gives -1 and an empty one 0; stopping here also keeps a zero length out of
    // the copy.
    if (result != 0 || bytes <= 0) {
        std::fprintf(stderr, "print failed: %s\n", errs.Format("; ").c_str());
        return 1;
    }
    start = std::chrono::steady_clock::now();
    if (!PlainCopy(copy, bytes)) return 1;
    const double copySeconds = Seconds(start);
    const double rasterBytes = double(kWidthDots + 7) / 8 * kHeightDots * kPlates;
    // Both stream rates share one time, over bytes written and raster bytes taken in. The ratio is
    // stream time over copy time: 3 s against 0.5 s prints 6.0.
    std::printf(
        "stream %ld bytes (raster %.0f) in %.3f s: %.1f MB/s written, %.1f MB/s of raster; plain copy "
        "%.3f s: %.1f MB/s; ratio %.1f\n",
        bytes, rasterBytes, streamSeconds, bytes / streamSeconds / 1e6, rasterBytes / streamSeconds / 1e6, copySeconds,
        bytes / copySeconds / 1e6, streamSeconds / copySeconds);
    for (const std::string& f : {raster, stream, copy}) unlink(f.c_str());
    // Comes after the unlinks because rmdir takes only an empty folder; one named by the caller
    // stays.
    if (argc <= 1) rmdir(folder.c_str());
    return 0;
}
