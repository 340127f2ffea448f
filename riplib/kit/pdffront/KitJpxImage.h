#pragma once
// JPEG 2000 images that Poppler's reader cannot give as they are meant, decoded
// here through OpenJPEG: a file whose components have different sizes (chroma
// subsampled as 4:2:0 or 4:2:2), which Poppler refuses and paints blank, and a
// file in sYCC, whose samples Poppler passes on as RGB unconverted. Every
// other JPEG 2000 image is read through Poppler as it stands.
#include <cstdint>
#include <vector>

#include <poppler/Object.h>
#include <poppler/Stream.h>

namespace kitpdf {

// The encoded bytes under a filter stream (a JPEG 2000 file, say), read whole.
std::vector<uint8_t> encoded_bytes(Stream* str);

// The content of the first box of `type` ("cdef", "colr") in a JP2 file's
// header box; empty where there is none (and for a bare code stream).
std::vector<uint8_t> jp2_header_box(const std::vector<uint8_t>& file, const char* type);

// What a JPEG 2000 file's colour components are, once decoded.
enum class JpxSpace { Gray, RGB, CMYK };

// An image decoded here: 8 bits a component, pixels interleaved, rows from
// the top, on the grid of the image dictionary's Width and Height.
struct JpxImage {
    int width = 0, height = 0;
    int ncomponents = 0;  // colour components of a pixel in `samples`
    JpxSpace space = JpxSpace::Gray;
    std::vector<uint8_t> samples;
    std::vector<uint8_t> alpha;  // the file's opacity channel, one a pixel (empty: none, or not asked for)
};

// Decodes a JPEG 2000 file (the encoded bytes of a JPXDecode stream) onto a
// `width` x `height` grid, if it is one of those decoded here: components of
// a coarser grid are replicated over the pixels they cover, sYCC becomes RGB,
// precisions other than 8 bits are scaled to 8. The opacity channel is kept
// in `alpha` when `keep_alpha`; a channel the file does not declare its
// opacity is left out either way. False for any other file, which Poppler
// reads, and for one that cannot be decoded.
bool decode_jpx(const std::vector<uint8_t>& file, int width, int height, bool keep_alpha, JpxImage* image);

}  // namespace kitpdf
