/*
 * Answers the questions the band writers share: which colour kind and plate names a page has,
 * which of a band's lines count, and how its planes are arranged. Line numbers are inclusive at
 * both ends, so each count adds one. The functions keep no state of their own. Most only read the
 * band or record, but the last two change the band in place, one by reordering its planes and the
 * other by turning round the bits in their data.
 */
#include <cstring>
#include <utility>

#include "riplib/api/fnsub.h"
#include "riplib/devices/qbxband_writers.h"

qbxband_colour qbxband_colour_of(const kit_band_context* context, bool per_plate) {
    const qbxband_record* record = qbxband_of(context);
    switch (context->colour_model) {
    case KIT_MODEL_RGB:
        return {record->cmy ? "CMY" : "RGB", per_plate && record->cmy ? 113 : 101, record->alpha ? 4 : 3};
    case KIT_MODEL_CMYK: return {"CMYK", 103, 4};
    default: return {"Gray", 100, 1};
    }
}

const char* qbxband_plate_name(const qbxband_record* record, const char* colorant) {
    static const char* const kSubstitutes[3][2] = {{"Red", "Cyan"}, {"Green", "Magenta"}, {"Blue", "Yellow"}};
    if (record->cmy && colorant != nullptr) {
        for (const auto& s : kSubstitutes) {
            if (std::strcmp(colorant, s[0]) == 0) return s[1];
        }
    }
    return colorant;
}

bool qbxband_is_process_plate(int colour_model, const char* plate) {
    static const char* const kRgb[] = {"Red", "Green", "Blue", nullptr};
    static const char* const kCmyk[] = {"Cyan", "Magenta", "Yellow", "Black", nullptr};
    static const char* const kGray[] = {"Gray", "Black", nullptr};
    const char* const* names = colour_model == KIT_MODEL_RGB ? kRgb : colour_model == KIT_MODEL_CMYK ? kCmyk : kGray;
    for (; plate != nullptr && *names != nullptr; ++names) {
        if (std::strcmp(plate, *names) == 0) return true;
    }
    return false;
}

int qbxband_page_lines(const kit_band* band) { return band->page_last - band->page_first + 1; }

int qbxband_band_lines(const kit_band* band) {
    const int last = band->last_line < band->page_last ? band->last_line : band->page_last;
    return last >= band->first_line ? last - band->first_line + 1 : 0;
}

bool qbxband_first_band(const kit_band* band) { return band->first_line <= band->page_first; }

bool qbxband_last_band(const kit_band* band) { return band->last_line >= band->page_last; }

int qbxband_percent(long lines, const kit_band* band) {
    const long total = qbxband_page_lines(band);
    return total > 0 ? int(lines * 100 / total) : 100;
}

int qbxband_pixel_bytes(const kit_band* band) {
    // Integer division drops padding shorter than the column count: 100 columns with a stride of
    // 302 still give 3.
    return band->columns > 0 && band->nplanes > 0 ? band->planes[0].stride / band->columns : 1;
}

void qbxband_order_planes(kit_band* band) {
    for (int i = 0; i < band->nplanes; ++i) {
        for (int j = i + 1; j < band->nplanes; ++j) {
            // The order number is read as a signed byte, so 255 counts as -1 and stays put. Orders
            // 3, 0, 1 become 1, 0, 3.
            const int oj = int(int8_t(band->planes[j].order));
            const int oi = int(int8_t(band->planes[i].order));
            if (oj > 0 && oj < oi) std::swap(band->planes[i], band->planes[j]);
        }
    }
}

void qbxband_reverse_band_bits(kit_band* band) {
    for (int p = 0; p < band->nplanes; ++p) fnsub_reverse_bits(band->planes[p].data, band->planes[p].bytes);
}
