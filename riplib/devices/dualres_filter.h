#pragma once
#include <algorithm>
#include <cmath>

#include "riplib/devices/dualres.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_queries.h"

// What the dual-resolution filters share: the device record, which each
// reaches through the page-device query, and the contone box they grow.

// The record of the device the filter serves (NULL when the query fails) and,
// while a band plays back, its rasters.
inline dualres_state* dualres_state_of(kit_device* self, const kit_band_rasters** bands = nullptr) {
    kit_page_device_reply reply{};
    if (kit_forward_message(KIT_MSG_PAGE_DEVICE, &reply, int(sizeof reply), self) != 0) return nullptr;
    if (bands != nullptr) *bands = reply.bands;
    return static_cast<dualres_state*>(reply.priv);
}

// How far an image's box reaches out in the contone box: as far as the
// anti-alias ramps of an image, else a pixel.
inline double dualres_image_margin(const dualres_state& s) { return s.act != 0 ? s.acw2 : 1; }

// The contone box grown by a device box, rounded outward; an empty box adds nothing.
inline void dualres_grow_ct_box(dualres_ct_box& ct, const kit_box& box) {
    if (!(box.x0 < box.x1 && box.y0 < box.y1)) return;
    const dualres_ct_box b = {int32_t(std::floor(box.x0)), int32_t(std::ceil(box.x1)), int32_t(std::floor(box.y0)),
                              int32_t(std::ceil(box.y1))};
    ct = ct.x1 < ct.x0 ? b
                       : dualres_ct_box{std::min(ct.x0, b.x0), std::max(ct.x1, b.x1), std::min(ct.y0, b.y0),
                                        std::max(ct.y1, b.y1)};
}
