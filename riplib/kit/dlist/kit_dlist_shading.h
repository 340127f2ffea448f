#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_records.h"

// Shadings kept by the display list: the record and its own copy of the samples.

namespace kitdlist {

struct RecordedShading {
    kit_shading record;
    std::vector<uint8_t> samples;
};

// The copy, and the device box of the shading's outline (empty when its record
// cannot be read, so that it is not kept). Throws std::bad_alloc.
RecordedShading CopyShading(const kit_shading& shading, kit_box* box);
size_t ShadingBytes(const RecordedShading& shading);
// Plays it into the chain through the linear or radial slot, finishing a call
// that a filter continued.
int PlayShading(const RecordedShading& shading, kit_chain* chain);

}  // namespace kitdlist
