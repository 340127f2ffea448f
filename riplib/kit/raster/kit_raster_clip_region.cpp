#include <vector>

#include "riplib/kit/api/kit_region.h"
#include "riplib/kit/raster/kit_raster_outline.h"
#include "riplib/kit/raster/kit_raster_state.h"

using namespace kitraster;

namespace {

// The pixels of the area (within the region, when there is one) as a shape.
kit_shape* area_shape(const ClipArea& area) {
    std::vector<kit_span> spans;
    for (int y = area.y0; y < area.y1; ++y) {
        if (area.region == nullptr) {
            if (area.x0 < area.x1) spans.push_back({y, area.x0, area.x1});
            continue;
        }
        int count = 0;
        const Interval* runs = area.region->Line(y, &count);
        for (int i = 0; i < count; ++i) {
            const int x0 = std::max(runs[i].x0, area.x0), x1 = std::min(runs[i].x1, area.x1);
            if (x0 < x1) spans.push_back({y, x0, x1});
        }
    }
    kit_shape* shape = kit_shape_new(int(spans.size()));
    if (shape == nullptr) return nullptr;
    shape->bbox = {1, 1, 0, 0};
    for (size_t i = 0; i < spans.size(); ++i) {
        const kit_span& s = spans[i];
        shape->spans[i] = s;
        shape->bbox = i == 0 ? kit_box{double(s.x0), double(s.y), double(s.x1), double(s.y + 1)}
                             : kit_box{std::min(shape->bbox.x0, double(s.x0)), shape->bbox.y0,
                                       std::max(shape->bbox.x1, double(s.x1)), double(s.y + 1)};
    }
    return shape;
}

}  // namespace

kit_shape* kit_raster_clip_region(kit_raster* r) {
    if (r == nullptr || r->band == nullptr) return nullptr;
    try {
        return area_shape(r->Clip());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

kit_shape* kit_raster_path_region(kit_raster* r, const kit_path* path, int rule) {
    if (r == nullptr || r->band == nullptr || path == nullptr) return nullptr;
    try {
        Region region(r->top, r->lines);
        // The pixels a fill of the path would paint, as a clip takes them, or
        // those an image in the path would.
        RegionBuilder builder(&region, (rule & KIT_REGION_PIXEL_CENTRES) != 0 ? kCentre : kAnyPart);
        FillOutline fill(*path, agg::trans_affine());
        // A stopped sweep leaves the region short: the band it is for is not taken.
        if (r->scanner->Paint(rule & ~KIT_REGION_PIXEL_CENTRES, false, fill, builder) == Scanner::Swept::Refused)
            return nullptr;
        region.Finish();
        return area_shape({0, r->top, r->columns, r->top + r->lines, &region});
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
