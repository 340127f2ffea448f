#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "riplib/kit/api/kit_large_allocator.h"
#include "riplib/kit/api/kit_records.h"

// An image between its set-up and its end: the rows that fall in the band, kept
// (copied, since the display list may reuse their memory) until the end paints
// them.

namespace kitraster {

struct ImageSampler {
    // Rows of one format and geometry, one after the other.
    struct Strip {
        kit_image_row format;  // of its first row; data unused
        int rows = 0;
        size_t row_bytes = 0;
        KitLargeVector<uint8_t> samples;
    };

    kit_image image{};
    kit_gstate gs{};
    bool masked = false;  // image.mask points at `mask`
    kit_image mask{};
    KitLargeVector<uint8_t> mask_samples;
    std::vector<Strip> strips;
};

// The plate inks of sample values, kept by the engine from image to image and
// band to band while the samples keep their form.
class ImageColours;
// The memory of 2^bits remembered colours of `plates` colorants, and the bits
// (8 to 16) of as many as `bytes` holds.
size_t ImageColourBytes(int bits, int plates);
int ImageColourBits(size_t bytes, int plates);
struct ImageColoursDeleter {
    void operator()(ImageColours* colours) const;
};

}  // namespace kitraster
