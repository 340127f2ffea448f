#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_records.h"

namespace kit_page_test {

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
