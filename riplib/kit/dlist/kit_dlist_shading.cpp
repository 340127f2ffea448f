/*
 * Deep-copies a shading's record and samples so that it can outlive the caller's buffer, works out
 * its bounding box, and replays the copy into a device chain.
 */
#include "riplib/kit/dlist/kit_dlist_shading.h"

#include <algorithm>
#include <cstring>

namespace kitdlist {

RecordedShading CopyShading(const kit_shading& shading, kit_box* box) {
    RecordedShading copy{shading, {}};
    *box = {1, 1, 0, 0};
    kit_point outline[4];
    const bool sampled = shading.samples != nullptr && shading.nsamples > 0 && shading.ncomponents > 0 &&
                         (shading.bits == 8 || shading.bits == 16);
    // On this return the record still points at the caller's samples; the inverted box (x0 > x1)
    // marks the copy as not to be kept.
    if (!sampled || kit_shading_outline(&shading, outline) != 0) return copy;
    // For example, 256 samples of 4 components at 16 bits take 256 * 4 * 2 = 2048 bytes.
    const size_t bytes = size_t(shading.nsamples) * size_t(shading.ncomponents) * size_t(shading.bits / 8);
    copy.samples.assign(static_cast<const uint8_t*>(shading.samples),
                        static_cast<const uint8_t*>(shading.samples) + bytes);
    // Moving the struct keeps this pointer good, as the vector's buffer moves along; a plain copy
    // would still point into the source's buffer.
    copy.record.samples = copy.samples.data();
    *box = {outline[0].x, outline[0].y, outline[0].x, outline[0].y};
    for (const kit_point& p : outline) {
        *box = {std::min(box->x0, p.x), std::min(box->y0, p.y), std::max(box->x1, p.x), std::max(box->y1, p.y)};
    }
    return copy;
}

size_t ShadingBytes(const RecordedShading& shading) { return sizeof(RecordedShading) + shading.samples.size(); }

int PlayShading(const RecordedShading& shading, kit_chain* chain) {
    // Each band gets a fresh copy of the record: the filters may change it.
    kit_shading record = shading.record;
    // Any type other than radial goes to the linear slot.
    const int reply = record.type == KIT_SHADING_RADIAL ? kit_call(&device_procs::radial, chain, &record)
                                                        : kit_call(&device_procs::linear, chain, &record);
    return kit_complete_call(reply);
}

}  // namespace kitdlist
