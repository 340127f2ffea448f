#include "riplib/devices/quant.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"

namespace {

constexpr int kLevels = 32;  // histogram cells per channel
constexpr int kCells = kLevels * kLevels * kLevels;
constexpr uint32_t kEmptyCell = 0xFFFFFFFFu;  // lookup value of an unoccupied cell
constexpr int kCellLevels = 64;               // 8-bit levels per candidate cell
constexpr int kCellSpan = 62;                 // farthest lookup point from a candidate cell's corner
constexpr int kCandidateCells = 4 * 4 * 4;

inline int cell_index(int r, int g, int b) { return (r * kLevels + g) * kLevels + b; }

struct Box {
    int lo[3], hi[3];  // inclusive bounds in histogram units, red, green, blue
    uint32_t count;
    Box* next;
};

struct Candidate {
    int index;
    int bound;  // lower bound of the squared distance to any point of the cell
};

struct CellList {
    bool built;
    int count;
    Candidate entries[QUANT_PALETTE_ENTRIES];
};

struct Quantiser {
    uint32_t* histogram;  // counts, then palette indices (the lookup)
    Box* boxes;
    Box* active;
    Box* free;
    CellList* cells;
    int ncolors;
    uint8_t palette[QUANT_PALETTE_ENTRIES][3];
};

// Sum of the histogram over the box with channel `axis` fixed at `slice`.
uint32_t slice_sum(const uint32_t* histogram, const Box& box, int axis, int slice) {
    int lo[3] = {box.lo[0], box.lo[1], box.lo[2]};
    int hi[3] = {box.hi[0], box.hi[1], box.hi[2]};
    lo[axis] = hi[axis] = slice;
    uint32_t sum = 0;
    for (int r = lo[0]; r <= hi[0]; ++r)
        for (int g = lo[1]; g <= hi[1]; ++g)
            for (int b = lo[2]; b <= hi[2]; ++b) sum += histogram[cell_index(r, g, b)];
    return sum;
}

void quant_box_init(Quantiser& q, const uint8_t* pixels, long count) {
    Box& first = q.boxes[0];
    for (int c = 0; c < 3; ++c) first.lo[c] = kLevels - 1, first.hi[c] = 0;
    for (long i = 0; i < count; ++i) {
        const uint8_t* p = pixels + 4 * i;
        const int v[3] = {p[0] >> 3, p[1] >> 3, p[2] >> 3};
        ++q.histogram[cell_index(v[0], v[1], v[2])];
        for (int c = 0; c < 3; ++c)
            first.lo[c] = std::min(first.lo[c], v[c]), first.hi[c] = std::max(first.hi[c], v[c]);
    }
    first.count = uint32_t(count);
}

// Each bound moves inward past slices that are empty within the box: red min,
// red max, green min, green max, blue min, blue max.
void quant_shrink_box(const Quantiser& q, Box& box) {
    for (int c = 0; c < 3; ++c) {
        if (box.lo[c] >= box.hi[c]) continue;
        while (box.lo[c] < box.hi[c] && slice_sum(q.histogram, box, c, box.lo[c]) == 0) ++box.lo[c];
        while (box.hi[c] > box.lo[c] && slice_sum(q.histogram, box, c, box.hi[c]) == 0) --box.hi[c];
    }
}

// The splittable active box with the largest count; the earlier one on a tie.
Box* quant_pick_box(const Quantiser& q) {
    Box* best = nullptr;
    for (Box* b = q.active; b != nullptr; b = b->next) {
        const bool splittable = b->lo[0] < b->hi[0] || b->lo[1] < b->hi[1] || b->lo[2] < b->hi[2];
        if (splittable && (best == nullptr || b->count > best->count)) best = b;
    }
    return best;
}

void quant_split_box(Quantiser& q, Box& box) {
    const int d[3] = {box.hi[0] - box.lo[0], box.hi[1] - box.lo[1], box.hi[2] - box.lo[2]};
    const int axis = d[0] >= d[1] && d[0] >= d[2] ? 0 : (d[1] < d[2] ? 2 : 1);

    const uint32_t half = box.count / 2;
    uint32_t running = 0;
    int split = box.lo[axis];
    for (; split <= box.hi[axis]; ++split) {
        running += slice_sum(q.histogram, box, axis, split);
        if (running >= half) break;
    }
    if (split == box.lo[axis]) split = box.lo[axis] + 1;

    Box* fresh = q.free;
    q.free = fresh->next;
    *fresh = box;
    fresh->hi[axis] = split - 1;
    fresh->count = 0;
    for (int s = fresh->lo[axis]; s <= fresh->hi[axis]; ++s) fresh->count += slice_sum(q.histogram, *fresh, axis, s);
    box.lo[axis] = split;
    box.count -= fresh->count;

    fresh->next = q.active;
    q.active = fresh;

    quant_shrink_box(q, *fresh);
    quant_shrink_box(q, box);
}

int square(int v) { return v * v; }

bool in_cell(const uint8_t* colour, const int corner[3]) {
    for (int ch = 0; ch < 3; ++ch)
        if (colour[ch] / kCellLevels != corner[ch] / kCellLevels) return false;
    return true;
}

// Candidates for every lookup point of the 64-level cell whose corner is (a, b, c):
// each palette entry whose distance to the cell could beat the best entry inside it.
void quant_build_cell(const Quantiser& q, int a, int b, int c, CellList& list) {
    const int corner[3] = {a, b, c};
    // No lookup point of the cell is farther from an inside entry than its farthest
    // corner; the nearest of those distances bounds every outside candidate.
    int cutoff = INT_MAX;
    for (int i = 0; i < q.ncolors; ++i) {
        if (!in_cell(q.palette[i], corner)) continue;
        int farthest = 0;
        for (int ch = 0; ch < 3; ++ch) {
            const int offset = q.palette[i][ch] - corner[ch];
            farthest += square(offset > 30 ? offset : kCellSpan - offset);
        }
        cutoff = std::min(cutoff, farthest);
    }
    list.count = 0;
    for (int i = 0; i < q.ncolors && list.count < QUANT_PALETTE_ENTRIES; ++i) {
        const uint8_t* p = q.palette[i];
        if (in_cell(p, corner)) {
            list.entries[list.count++] = {i, 0};
            continue;
        }
        int bound = 0;
        for (int ch = 0; ch < 3; ++ch) {
            if (p[ch] < corner[ch]) bound += square(corner[ch] - p[ch]);
            else if (p[ch] > corner[ch] + kCellSpan) bound += square(p[ch] - corner[ch] - kCellSpan);
        }
        if (bound < cutoff) list.entries[list.count++] = {i, bound};
    }
    std::stable_sort(list.entries, list.entries + list.count,
                     [](const Candidate& x, const Candidate& y) { return x.bound < y.bound; });
    list.built = true;
}

void quant_build_lookup(Quantiser& q) {
    for (int i = 0; i < kLevels; ++i) {
        for (int j = 0; j < kLevels; ++j) {
            for (int k = 0; k < kLevels; ++k) {
                uint32_t& cell = q.histogram[cell_index(i, j, k)];
                if (cell == 0) {
                    cell = kEmptyCell;
                    continue;
                }
                const int point[3] = {8 * i, 8 * j, 8 * k};
                // The candidate list belongs to the whole 64-level cell, so it is
                // built from that cell's corner, whichever point asks first.
                CellList& list =
                    q.cells[((point[0] / kCellLevels) * 4 + point[1] / kCellLevels) * 4 + point[2] / kCellLevels];
                if (!list.built)
                    quant_build_cell(q, point[0] & ~(kCellLevels - 1), point[1] & ~(kCellLevels - 1),
                                     point[2] & ~(kCellLevels - 1), list);
                int best = INT_MAX, best_index = 0;
                for (int e = 0; e < list.count && list.entries[e].bound < best; ++e) {
                    const uint8_t* p = q.palette[list.entries[e].index];
                    const int distance = square(point[0] - p[0]) + square(point[1] - p[1]) + square(point[2] - p[2]);
                    if (distance < best) best = distance, best_index = list.entries[e].index;
                }
                cell = uint32_t(best_index);
            }
        }
    }
}

void quant_map_pixels(const Quantiser& q, const uint8_t* pixels, uint8_t* indices, long count) {
    for (long i = 0; i < count; ++i) {
        const uint8_t* p = pixels + 4 * i;
        indices[i] = uint8_t(q.histogram[cell_index(p[0] >> 3, p[1] >> 3, p[2] >> 3)] & 0xFF);
    }
}

}  // namespace

int quant_median_cut(const uint8_t* pixels, uint8_t* indices, int width, int height, int ncolors,
                     quant_palette* palette) {
    // White takes entry 0 and every box one more, so at most 255 boxes fit the
    // 256 entries of the palette.
    ncolors = std::clamp(ncolors, 1, int(QUANT_MAX_COLORS));
    const long count = long(std::max(width, 0)) * long(std::max(height, 0));

    Quantiser q{};
    q.ncolors = ncolors;
    q.histogram = static_cast<uint32_t*>(kit_zalloc(sizeof(uint32_t) * kCells));
    q.boxes = static_cast<Box*>(kit_zalloc(sizeof(Box) * size_t(ncolors)));
    q.cells = static_cast<CellList*>(kit_zalloc(sizeof(CellList) * kCandidateCells));
    if (q.histogram == nullptr || q.boxes == nullptr || q.cells == nullptr) {
        kit_free(q.histogram);
        kit_free(q.boxes);
        kit_free(q.cells);
        return KIT_E_VMerror;
    }

    q.active = &q.boxes[0];
    for (int i = 1; i < ncolors; ++i) q.boxes[i].next = i + 1 < ncolors ? &q.boxes[i + 1] : nullptr;
    q.free = ncolors > 1 ? &q.boxes[1] : nullptr;

    if (count > 0) {
        quant_box_init(q, pixels, count);
        while (q.free != nullptr) {
            Box* box = quant_pick_box(q);
            if (box == nullptr) break;
            quant_split_box(q, *box);
        }
    }

    std::memset(q.palette, 0, sizeof q.palette);
    q.palette[0][0] = q.palette[0][1] = q.palette[0][2] = 255;
    int entry = 1;
    for (const Box* b = count > 0 ? q.active : nullptr; b != nullptr && entry < QUANT_PALETTE_ENTRIES;
         b = b->next, ++entry)
        for (int c = 0; c < 3; ++c) q.palette[entry][c] = uint8_t((b->lo[c] + b->hi[c]) * 8 / 2);

    if (count > 0) {
        quant_build_lookup(q);
        quant_map_pixels(q, pixels, indices, count);
    }

    for (int i = 0; i < QUANT_PALETTE_ENTRIES; ++i) {
        palette->red[i] = uint16_t(q.palette[i][0] * 65535 / 255);
        palette->green[i] = uint16_t(q.palette[i][1] * 65535 / 255);
        palette->blue[i] = uint16_t(q.palette[i][2] * 65535 / 255);
    }
    kit_free(q.histogram);
    kit_free(q.boxes);
    kit_free(q.cells);
    return 0;
}
