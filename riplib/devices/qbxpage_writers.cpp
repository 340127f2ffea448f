// The page device's two writers: the whole page as one band through qvras, or
// line by line (or as one paletted block) into a file through qbxras.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "riplib/api/fnsub.h"
#include "riplib/api/kelv_hooks.h"
#include "riplib/api/kelv_raster_trampolines.h"
#include "riplib/api/kelv_state.h"
#include "riplib/devices/page_attributes.h"
#include "riplib/devices/qbxpage.h"
#include "riplib/devices/quant.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"

namespace {

struct PageColour {
    const char* name;
    int kind;
    int samples;
};

PageColour page_colour(const qbxpage_record& record, const kit_page& page, bool palette) {
    switch (page.colour_model) {
    case KIT_MODEL_RGB:
        if (palette) return {"RGB", 102, 1};
        return {"RGB", KELV_COLOR_RGB, record.alpha ? 4 : 3};
    case KIT_MODEL_CMYK: return {"CMYK", KELV_COLOR_CMYK, 4};
    default: return {"Gray", KELV_COLOR_GRAY, 1};
    }
}

int finish(kit_device* device, kit_page* page, int end_page) {
    return end_page ? kit_page_default_end(device, page) : 0;
}

// The database of the page being written: freed on every way out of the writer.
struct AttributesOfPage {
    qbxpage_record* record;
    explicit AttributesOfPage(qbxpage_record* r) : record(r) { record->attributes = page_attributes_new(); }
    ~AttributesOfPage() {
        qbxopt_free(record->attributes);
        record->attributes = nullptr;
    }
};

// Pixels stored with four samples become pixels of three, in place, in the kit's
// bit order (first sample in the lowest bits).
void pack_rgb_line(uint8_t* line, int columns, int bits) {
    if (bits % 8 == 0) {
        const int bytes = bits / 8;
        for (int x = 0; x < columns; ++x) std::memmove(line + x * 3 * bytes, line + x * 4 * bytes, size_t(3 * bytes));
        return;
    }
    long to = 0;
    for (int x = 0; x < columns; ++x) {
        for (long bit = 0; bit < 3L * bits; ++bit, ++to) {
            const long from = long(x) * 4 * bits + bit;
            const int value = (line[from / 8] >> (from % 8)) & 1;
            line[to / 8] = uint8_t((line[to / 8] & ~(1 << (to % 8))) | (value << (to % 8)));
        }
    }
}

}  // namespace

int qbxpage_write_qvras(kit_device* device, kit_page* page, int end_page) {
    auto* record = static_cast<qbxpage_record*>(device->priv);
    const kelv_qvras_slots& qv = kelv_state().qv;
    // The host may have withdrawn its qvras slots since the device was opened.
    if (!kelv_qv_enabled()) return KIT_E_ioerror;
    const PageColour colour = page_colour(*record, *page, false);
    ++record->page_counter;

    if (qv.beginpage(0, qv.context) != 0) return KIT_E_ioerror;
    AttributesOfPage guard(record);
    QBXopt_db* a = record->attributes;
    if (a == nullptr) return KIT_E_ioerror;
    if (qv.host_options != nullptr && qbxopt_merge(a, qv.host_options) != 0)
        std::fputs("ERROR: Failed to merge main options with QVRas options\n", stderr);

    qbxopt_put(a, "name", record->name_template);
    page_attributes_put_int(a, "pagenumber", record->page_counter);
    page_attributes_put_int(a, "wpix", page->columns);
    page_attributes_put_real(a, "wres", page->xres);
    page_attributes_put_int(a, "hpix", page->lines);
    page_attributes_put_real(a, "hres", page->yres);
    qbxopt_put(a, "resunits", "inches");
    page_attributes_put_int(a, "bitspersample", page->bits);
    page_attributes_put_int(a, "samplesperpixel", colour.samples);
    qbxopt_put(a, "interleave", "same");
    qbxopt_put(a, "input_percent0", "0");
    qbxopt_put(a, "input_percent100", page->bits == 8 ? "255" : "1");
    page_attributes_put_compression(a, record->compression, record->jpeg_quality);
    page_attributes_put_format(a, qv.host_options, record->format);
    qbxopt_put(a, "format_type", "ct");
    page_attributes_put_colour(a, colour.kind);
    qbxopt_put(a, "input_interleave", "pixel");
    page_attributes_put_int(a, "input_sep_stride", page->bits);
    page_attributes_put_int(a, "input_sample_stride", page->bits * (colour.samples == 3 ? 4 : colour.samples));
    page_attributes_put_int(a, "input_line_stride", page->stride * 8);
    page_attributes_put_strip_size(a, qv.host_options, page->lines);

    if (qv.newstream(a, qv.context) != 0) return KIT_E_ioerror;
    if (page->bits == 1) fnsub_reverse_bits(page->data, size_t(page->stride) * size_t(page->lines));
    kelv_progress(colour.name, record->page_counter, 0);
    uint8_t* planes[1] = {page->data};
    if (qv.writeband(planes, 1, 0, page->lines, 0, qv.context) != 0) {
        qv.closestream(qv.context);
        return KIT_E_ioerror;
    }
    kelv_progress(colour.name, record->page_counter, 100);
    qv.closestream(qv.context);
    return finish(device, page, end_page);
}

namespace {

// The whole page quantised into one byte per pixel and written as one block,
// unless the host refuses the palette.
int write_paletted(const qbxpage_record& record, const kit_page& page, void* handle, const char* name) {
    kelv_progress(name, record.page_counter, 0);
    std::unique_ptr<uint8_t, void (*)(void*)> indices(
        static_cast<uint8_t*>(kit_alloc(size_t(page.columns) * size_t(std::max(page.lines, 1)))), kit_free);
    auto* palette = static_cast<quant_palette*>(kit_alloc(sizeof(quant_palette)));
    std::unique_ptr<quant_palette, void (*)(void*)> palette_guard(palette, kit_free);
    if (indices == nullptr || palette == nullptr) return KIT_E_VMerror;
    const int ncolors = std::min(record.ncolors, int(QUANT_MAX_COLORS));
    if (int rc = quant_median_cut(page.data, indices.get(), page.columns, page.lines, ncolors, palette); rc != 0)
        return rc;
    const qbxras_palette_fn palette_slot = kelv_state().qbx.palette;
    uint16_t* arrays[3] = {palette->red, palette->green, palette->blue};
    if (palette_slot == nullptr || palette_slot(handle, ncolors, arrays) == -1) return KIT_E_ioerror;
    return kelv_qbxras_writeblock(handle, indices.get(), page.columns, page.lines) != 0 ? KIT_E_ioerror : 0;
}

// From the top, each line in the host's bit order and sample count. A refused
// line ends the page there: nothing after it would reach the file.
int write_lines(const qbxpage_record& record, const kit_page& page, const PageColour& colour, void* handle,
                const char* name) {
    const bool pack = page.colour_model == KIT_MODEL_RGB && colour.samples == 3;
    const size_t line_bytes = (size_t(page.columns) * size_t(page.bits) * size_t(pack ? 3 : page.samples) + 7) / 8;
    for (int y = 0; y < page.lines; ++y) {
        uint8_t* line = page.data + size_t(y) * size_t(page.stride);
        if (pack) pack_rgb_line(line, page.columns, page.bits);
        if (page.bits == 1) fnsub_reverse_bits(line, line_bytes);
        if (record.format != 0 && kelv_qbxras_writeline(handle, line, y, 0) != 0) return KIT_E_ioerror;
        if (y % 50 == 0) kelv_progress(name, record.page_counter, int(long(y) * 100 / page.lines));
    }
    // Format "none" takes the page as one block instead of lines.
    if (record.format == 0 && kelv_qbxras_writeblock(handle, page.data, page.stride, page.lines) != 0)
        return KIT_E_ioerror;
    return 0;
}

}  // namespace

int qbxpage_write_qbxras(kit_device* device, kit_page* page, int end_page) {
    auto* record = static_cast<qbxpage_record*>(device->priv);
    // The quantiser reads 8-bit pixels of four bytes; other depths go out unpaletted.
    const bool paletted = page->colour_model == KIT_MODEL_RGB && record->ncolors != 0 && page->bits == 8;
    const PageColour colour = page_colour(*record, *page, paletted);
    ++record->page_counter;

    const int page_number = (record->fmtoptions & KELV_FMT_MULTIPAGE) ? 1 : record->page_counter;
    std::unique_ptr<char, void (*)(void*)> name(
        fnsub_make_filename(record->name_template, page->bits, colour.kind, 1, record->format, nullptr, page_number,
                            nullptr, nullptr, page->columns, page->lines, float(page->xres)),
        kit_free);
    if (name == nullptr) return KIT_E_ioerror;
    void* handle = kelv_qbxras_open(name.get(), record->format, "w", int(record->fmtoptions));
    if (handle == nullptr) return KIT_E_ioerror;
    const kelv_qbxras_slots& qbx = kelv_state().qbx;
    if (qbx.geometry != nullptr)
        qbx.geometry(handle, page->columns, page->lines, page->columns / page->xres, page->lines / page->yres,
                     page->bits, colour.samples, colour.kind, 201);
    if (qbx.compression != nullptr) qbx.compression(handle, record->compression, record->jpeg_quality);

    // Progress is reported under the page's colour, as by the qvras writer.
    const int rc = paletted ? write_paletted(*record, *page, handle, colour.name)
                            : write_lines(*record, *page, colour, handle, colour.name);
    if (rc == 0) kelv_progress(colour.name, record->page_counter, 100);
    kelv_qbxras_close(handle);
    return rc != 0 ? rc : finish(device, page, end_page);
}
