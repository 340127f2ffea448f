#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_records.h"
#include "riplib/kit/raster/kit_raster.h"

namespace kit_page_test {

// Band memory whose 8-bit bands of the tests' pages (100 pixels wide) hold
// `bytes` of planes beside the raster engine's scan line of the page's width;
// on a page with images a quarter of it goes to what the engine keeps for the
// page (the colours of their samples).
inline int holding(int bytes, bool images = false) {
    kit_raster_setup page{};
    page.bits = 8;
    page.columns = 100;
    const size_t needed = size_t(bytes) + kit_raster_page_bytes(&page, 1);
    return int(images ? (needed * 4 + 2) / 3 : needed);
}

// A square sampled image of 8-bit samples: `size` samples a side in `space`
// of `components` components, put on the page by `matrix`.
inline kit_image sampled_image(int size, int components, uint32_t space, const kit_matrix& matrix) {
    kit_image image{};
    image.kind = KIT_IMAGE_SAMPLED;
    image.width = image.height = size;
    image.bits = 8;
    image.ncomponents = components;
    image.space = space;
    image.matrix = matrix;
    return image;
}

// An image down the current chain: its set-up, one row per call, its end.
inline void draw_image(kit_image image, const std::vector<uint8_t>& samples) {
    kit_chain* chain = kit_current_chain();
    int rc = kit_call(&device_procs::preimage, chain, &image);
    for (int y = 0; rc == 0 && y < image.height; ++y) {
        kit_image_row row = kit_image_rows_of(image, y, 1, samples.data());
        row.data += size_t(y) * size_t(row.length);
        rc = kit_call(&device_procs::image, chain, &image, &row);
    }
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(kit_call(&device_procs::postimage, chain, &image), 0);
}

}  // namespace kit_page_test
