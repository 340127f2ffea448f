#include "riplib/devices/colorsfill_screen.h"

#include <cstring>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"

namespace {

// Floyd–Steinberg shares of an error, in 1/16384: the next pixel on the row,
// then behind, below and ahead of it on the next row.
constexpr int64_t kAhead = 7168, kBehind = 3072, kBelow = 5120, kBelowAhead = 1024;

int32_t share(int32_t error, int64_t weight) { return int32_t(error * weight / 16384); }

// The entry of the record's current image; the array grows by five entries
// until it holds the index.
qbxband_cf_entry* current_entry(qbxband_record* record, int row_ints) {
    if (record->cf_index < 0) return nullptr;
    if (record->cf_index >= record->cf_count) {
        const int count = record->cf_count + (record->cf_index - record->cf_count) / 5 * 5 + 5;
        auto** entries = static_cast<qbxband_cf_entry**>(kit_zalloc(sizeof(qbxband_cf_entry*) * size_t(count)));
        if (entries == nullptr) return nullptr;
        if (record->cf_entries != nullptr)
            std::memcpy(entries, record->cf_entries, sizeof(qbxband_cf_entry*) * size_t(record->cf_count));
        kit_free(record->cf_entries);
        record->cf_entries = entries;
        record->cf_count = count;
    }
    qbxband_cf_entry*& entry = record->cf_entries[record->cf_index];
    if (entry == nullptr) {
        entry =
            static_cast<qbxband_cf_entry*>(kit_zalloc(sizeof(qbxband_cf_entry) + sizeof(int32_t) * size_t(row_ints)));
        if (entry == nullptr) return nullptr;
        entry->error_row = reinterpret_cast<int32_t*>(entry + 1);
    }
    return entry;
}

struct Screen {
    const colorsfill_band& band;
    qbxband_cf_entry& entry;
    const int32_t* noise;

    int32_t Noise() {
        if (noise == nullptr) return 0;
        const int32_t value = noise[entry.next_noise];
        if (++entry.next_noise == QBXBAND_NOISE_ENTRIES) entry.next_noise = 0;
        return value;
    }

    void SetBit(uint8_t* row, int x, bool ink) {
        uint64_t word;
        std::memcpy(&word, row + size_t(x / 64) * 8, 8);
        const uint64_t bit = uint64_t(1) << (x % 64);
        const bool set = ink != ((band.mask & bit) != 0);
        word = set ? word | bit : word & ~bit;
        std::memcpy(row + size_t(x / 64) * 8, &word, 8);
    }

    // One pixel in direction d; `error_row` holds the errors for this row ahead
    // of the path and for the next row behind it.
    void Pixel(int y, int x, int d) {
        int32_t* row = entry.error_row + 1;
        const int v = band.contone[size_t(y) * size_t(band.contone_stride) + size_t(x)];
        int32_t error = entry.error + v + row[x];
        if (v < 125 || v > 130) error += Noise();
        const bool ink = error >= 128;
        if (ink) error -= 255;
        SetBit(band.bits + size_t(y) * size_t(band.bits_stride), x, ink);
        row[x - d] = entry.carry[0] + share(error, kBehind);
        entry.carry[0] = entry.carry[1] + share(error, kBelow);
        entry.carry[1] = share(error, kBelowAhead);
        entry.error = share(error, kAhead);
    }

    // The row's carried errors go to the next row at the end of its path.
    void EndRow(int last, int d) {
        int32_t* row = entry.error_row + 1;
        row[last] = entry.carry[0];
        row[last + d] += entry.carry[1];
        entry.carry[0] = entry.carry[1] = 0;
    }
};

}  // namespace

int colorsfill_screen(const colorsfill_band& band, const kit_shape* area, qbxband_record* record) {
    if (area == nullptr || area->nspans <= 0 || band.columns <= 0) return 0;
    qbxband_cf_entry* entry = current_entry(record, band.contone_stride + 2);
    if (entry == nullptr) return KIT_E_VMerror;
    Screen screen{band, *entry, record->noise};
    // Rows from the top down, as the bands come; even page lines left to right,
    // odd ones right to left, each with the spans of its line.
    const kit_span* spans = area->spans;
    for (int first = 0; first < area->nspans;) {
        const int y = spans[first].y;
        int end = first;
        while (end < area->nspans && spans[end].y == y) ++end;
        const int row = y - band.first_line;
        if (row >= 0 && row < band.lines) {
            const int d = y % 2 == 0 ? 1 : -1;
            int last = -1;
            for (int i = 0; i < end - first; ++i) {
                const kit_span& s = spans[d > 0 ? first + i : end - 1 - i];
                const int x0 = s.x0 < 0 ? 0 : s.x0, x1 = s.x1 > band.columns ? band.columns : s.x1;
                for (int k = 0; k < x1 - x0; ++k) {
                    last = d > 0 ? x0 + k : x1 - 1 - k;
                    screen.Pixel(row, last, d);
                }
            }
            if (last >= 0) screen.EndRow(last, d);
        }
        first = end;
    }
    return 0;
}
