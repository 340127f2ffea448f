// Contone bands of a 1-bit page: a device may read the 8-bit planes the engine
// paints before it screens them, screen part of a band itself, and have the
// band's screening keep its bits.
#include <algorithm>
#include <cstring>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/raster/kit_raster_state.h"

namespace {

// The colorant screened into `plane`, or -1. Chunky 1-bit pixels hold every
// colorant in one plane and have no contone band of their own; a page screened
// as it is painted has no 8-bit planes.
int plate_colorant(const kit_raster& r, const kit_plane* plane) {
    if (!r.ContonePlanes() || r.band == nullptr || plane == nullptr || (r.setup.composite && r.setup.samples > 1))
        return -1;
    for (size_t c = 0; c < r.plates.size(); ++c) {
        if (r.plates[c] == plane && r.targets[c].origin != nullptr) return int(c);
    }
    return -1;
}

}  // namespace

int kit_raster_contone_plane(kit_raster* r, const kit_plane* plane, uint8_t** data, size_t* stride) {
    if (r == nullptr || data == nullptr || stride == nullptr) return KIT_E_rangecheck;
    const int c = plate_colorant(*r, plane);
    if (c < 0) return KIT_E_rangecheck;
    // Whoever has the plane may paint it.
    r->Paints(c);
    *data = r->targets[size_t(c)].origin;
    *stride = r->targets[size_t(c)].stride;
    return 0;
}

int kit_raster_keep_screened(kit_raster* r, const kit_shape* region) {
    if (r == nullptr || r->band == nullptr) return KIT_E_rangecheck;
    // Plates screened as painted keep their bits until something paints over them.
    if (region == nullptr || region->nspans <= 0 || !r->ContonePlanes() || (r->setup.composite && r->setup.samples > 1))
        return 0;
    if (region->spans == nullptr) return KIT_E_rangecheck;
    for (size_t c = 0; c < r->plates.size(); ++c) {
        const kit_plane* plate = r->plates[c];
        const kitraster::Target& t = r->targets[c];
        if (plate == nullptr || t.origin == nullptr) continue;
        r->Paints(int(c));
        for (int i = 0; i < region->nspans; ++i) {
            const kit_span& s = region->spans[i];
            const int row = s.y - r->top;
            if (row < 0 || row >= r->lines) continue;
            const int x0 = std::max(s.x0, 0), x1 = std::min(s.x1, r->columns);
            const uint8_t* bits = plate->data + size_t(row) * size_t(plate->stride);
            uint8_t* ink = t.origin + size_t(row) * t.stride;
            // Every threshold lies below 255, so 255 always screens to a set bit and 0 never.
            kitraster::BitsToInk(bits, x0, x1, ink);
        }
    }
    return 0;
}
