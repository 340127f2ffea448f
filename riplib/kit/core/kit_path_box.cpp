/*
 * Finds the box around a path's points, and makes a closed rectangular path from a box.
 */
#include "riplib/kit/api/kit_path_box.h"

kit_box kit_path_box(const kit_path* path) {
    KitPointBox box;
    if (path == nullptr) return box.Box();
    for (int i = 0; i < path->nsegments; ++i) {
        const kit_segment& s = path->segments[i];
        // A curve adds its control points as well as its end, so the box may be larger than the
        // curve drawn; a close adds no point.
        const int points = s.kind == KIT_SEG_CURVE ? 3 : s.kind == KIT_SEG_CLOSE ? 0 : 1;
        for (int p = 0; p < points; ++p) box.Add(s.p[p]);
    }
    return box.Box();
}

kit_path* kit_path_rect(const kit_box* box) {
    kit_path* path = kit_path_new(5);
    if (path == nullptr) return nullptr;
    const kit_point corners[4] = {{box->x0, box->y0}, {box->x1, box->y0}, {box->x1, box->y1}, {box->x0, box->y1}};
    for (int i = 0; i < 4; ++i) path->segments[i] = {i == 0 ? KIT_SEG_MOVE : KIT_SEG_LINE, {corners[i], {}, {}}};
    path->segments[4] = {KIT_SEG_CLOSE, {}};
    path->bbox = *box;
    return path;
}
