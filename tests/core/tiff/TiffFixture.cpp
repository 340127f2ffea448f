/*
 * Makes the TIFF files the tests read and teaches libtiff four private tags. The tags are
 * registered during static initialization through libtiff's tag extender, which runs for each
 * handle opened later, for writing or reading. WriteTiff sets its defaults, lets the caller's
 * function override them, and then writes zeroed pixels.
 */
#include "tests/core/tiff/TiffFixture.h"

#include <stdexcept>
#include <vector>

namespace tess_test {

namespace {

// Each tag holds one value, and the 0 before the name means it is passed without a count.
const TIFFFieldInfo kTestFields[] = {
    {kTagSShort, 1, 1, TIFF_SSHORT, FIELD_CUSTOM, 1, 0, const_cast<char*>("TestSShort")},
    {kTagSRational, 1, 1, TIFF_SRATIONAL, FIELD_CUSTOM, 1, 0, const_cast<char*>("TestSRational")},
    {kTagDouble, 1, 1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 0, const_cast<char*>("TestDouble")},
    {kTagNaN, 1, 1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 0, const_cast<char*>("TestNaN")},
};

TIFFExtendProc g_parentExtender = nullptr;

void ExtendWithTestFields(TIFF* tif) {
    TIFFMergeFieldInfo(tif, kTestFields, sizeof kTestFields / sizeof kTestFields[0]);
    // Chains to the extender installed earlier, which would otherwise be lost.
    if (g_parentExtender) g_parentExtender(tif);
}

// Before any test opens a file.
const bool g_extended = [] {
    g_parentExtender = TIFFSetTagExtender(ExtendWithTestFields);
    return true;
}();

}  // namespace

void WriteTiff(const std::string& path, unsigned width, unsigned height, unsigned samples,
               const std::function<void(TIFF*)>& fields) {
    // The writer's own complaints about deliberately odd fixtures stay off the test output.
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    // Returning 1 tells libtiff the message is dealt with, so the global handlers are not called.
    auto quiet = [](TIFF*, void*, const char*, const char*, va_list) { return 1; };
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    TIFF* tif = TIFFOpenExt(path.c_str(), "w", options);
    TIFFOpenOptionsFree(options);
    if (!tif) throw std::runtime_error("cannot write " + path);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    // Runs after the defaults so it can replace them, and before the first scanline, which fixes
    // the layout.
    if (fields) fields(tif);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * samples);
    bool ok = true;
    for (unsigned y = 0; y < height && ok; ++y) ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
    // Closes before throwing, so a failed write does not leak the handle.
    TIFFClose(tif);
    if (!ok) throw std::runtime_error("cannot write the pixels of " + path);
}

}  // namespace tess_test
