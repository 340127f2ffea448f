// The linework palette: its reserved entries, the mapping of kit linework lines
// to palette indices and the conversion of lines to HC values.
#include <cstring>

#include "riplib/devices/dualres.h"

namespace {

lw_palette_entry entry(uint32_t key, uint32_t type) {
    lw_palette_entry e{};
    for (int i = 0; i < 4; ++i) e.colour[i] = uint8_t(key >> (24 - 8 * i));
    e.type = type;
    e.key = key;
    return e;
}

uint32_t key_of(const uint8_t* pixel) {
    return uint32_t(pixel[0]) << 24 | uint32_t(pixel[1]) << 16 | uint32_t(pixel[2]) << 8 | pixel[3];
}

}  // namespace

void dualres_palette_reset(dualres_state* s) {
    std::memset(s->lw_palette, 0, sizeof s->lw_palette);
    // The colour bytes of the transparent entries are white: what shows where nothing lies.
    const lw_palette_entry reserved[DUALRES_RESERVED_ENTRIES] = {
        entry(DUALRES_KEY_WHITE, DUALRES_TRANSPARENT),
        entry(DUALRES_KEY_WHITE, DUALRES_OPAQUE),
        entry(DUALRES_KEY_WHITE, DUALRES_TRANSPARENT),
        entry(0xffffff00u, DUALRES_TRANSPARENT_BLACK),
        entry(0xffffff00u, DUALRES_OPAQUE),
    };
    std::memcpy(s->lw_palette, reserved, sizeof reserved);
    s->lw_palette[0].key = s->lw_palette[2].key = DUALRES_KEY_MARKER;
    s->lw_palette[3].key = DUALRES_KEY_MARKER_BLACK;
    s->palette_count = DUALRES_RESERVED_ENTRIES;
}

int dualres_lw_index(dualres_state* s, uint32_t key) {
    if (key == DUALRES_KEY_WHITE) return 1;
    if (key == DUALRES_KEY_MARKER) return s->transparent_index;
    if (key == DUALRES_KEY_MARKER_BLACK) return 3;
    for (int i = 4; i < s->palette_count; ++i) {
        if (s->lw_palette[i].key == key) return i;
    }
    if (s->palette_count > DUALRES_PALETTE_LIMIT) return -1;
    s->lw_palette[s->palette_count] = entry(key, DUALRES_OPAQUE);
    s->palette_changed = 1;
    return s->palette_count++;
}

bool dualres_lw_map_line(dualres_state* s, const uint8_t* line, int columns, uint8_t* indices) {
    bool fits = true;
    uint32_t previous = 0;
    int index = 1;
    for (int x = 0; x < columns; ++x) {
        const uint32_t key = key_of(line + 4 * x);
        // Runs of one colour need one look-up.
        if (x == 0 || key != previous) {
            index = dualres_lw_index(s, key);
            if (index < 0) {
                fits = false;
                index = 1;
            }
            previous = key;
        }
        indices[x] = uint8_t(index);
    }
    return fits;
}

void dualres_lw_palette_bytes(uint8_t* line, int columns) {
    for (int x = 0; x < columns; ++x) {
        uint8_t* p = line + 4 * x;
        const uint32_t key = key_of(p);
        if (key == DUALRES_KEY_MARKER || key == DUALRES_KEY_MARKER_BLACK) {
            p[0] = p[1] = p[2] = 0;
            p[3] = key == DUALRES_KEY_MARKER ? 0 : 255;
            continue;
        }
        // 0 stays transparent and 1 white: ink runs from 2 up.
        for (int i = 0; i < 4; ++i) p[i] = p[i] == 254 ? 0 : p[i] == 255 ? 1 : uint8_t(255 - p[i]);
    }
}
