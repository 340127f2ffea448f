// The anti-aliasing device's band procedures: each band is filtered down into
// the page's output raster and its finished rows go to the host.
#include <cstring>
#include <new>

#include "core/options/qbxopt.h"
#include "riplib/api/fnsub.h"
#include "riplib/api/kelv_hooks.h"
#include "riplib/api/kelv_raster_trampolines.h"
#include "riplib/api/kelv_state.h"
#include "riplib/devices/page_attributes.h"
#include "riplib/devices/qbxaa.h"
#include "riplib/devices/qbxaa_page_raster.h"
#include "riplib/devices/qbxband_writers.h"
#include "riplib/devices/qbxras_file.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_page.h"

namespace {

enum { kFormatGif = 14, kProgressEvery = 50 };

struct Colour {
    const char* name;  // progress and file-name colour: "RGB", "CMYK" or "Gray"
    int kind;          // 100 gray, 101 RGB, 103 CMYK
    int bytes;         // per pixel of the band and the output raster
    int samples;       // per pixel of the file
    bool alpha;        // RGB pixels of four bytes: the fourth is alpha
};

// The option bits decide before the kit's colour model, so 8 bits gives gray whatever the model.
// On an RGB page 32 bits gives four bytes with alpha and 24 bits gives three without.
Colour colour_of(const qbxaa_record* record, const kit_band_context* context) {
    if (record->bits == 8) return {"Gray", 100, 1, 1, false};
    if (context->colour_model == KIT_MODEL_RGB) {
        const int bytes = record->bits / 8;
        // Four-byte pixels go out as three, except to GIF.
        const int samples = bytes == 4 && record->format == kFormatGif ? 4 : 3;
        return {"RGB", 101, bytes, samples, bytes == 4};
    }
    return {"CMYK", 103, 4, 4, false};
}

qbxaa_record* record_of(const kit_band_context* context) { return static_cast<qbxaa_record*>(context->device->priv); }

// The page's output raster, from the page's geometry and the filter.
bool start_raster(qbxaa_record* record, const kit_band_context* context, const Colour& colour) {
    const kit_band* band = context->band;
    const bool widen = (context->page->flags & KIT_PD_ROLL_CLIP) != 0 && band->pass_box.x0 == 0;
    int box[4];
    qbxaa_input_box(*record->filter, band->columns, qbxband_page_lines(band), widen, record->autobbox != 0, box);
    // The erase colour: full light on RGB pages, no ink on the others.
    const uint8_t fill = context->colour_model == KIT_MODEL_RGB ? 0xFF : 0;
    // A fill of 0xFF also covers the fourth byte of a 32-bit RGB pixel, so the border around the
    // page is opaque white.
    record->raster = new (std::nothrow) qbxaa_page_raster(*record->filter, box, band->columns, qbxband_page_lines(band),
                                                          colour.bytes, colour.alpha, fill);
    return record->raster != nullptr;
}

// A raster without output lines counts as finished, which also avoids a division by zero. 150 of
// 600 rows gives 25.
int percent(long rows, const qbxaa_record* record) {
    const long total = record->raster->output_lines();
    return total > 0 ? int(rows * 100 / total) : 100;
}

// The band's rows through the filter.
const uint8_t* filter_band(qbxaa_record* record, const kit_band_context* context, int* rows) {
    const kit_band* band = context->band;
    return record->raster->Feed(band->planes[0].data, band->planes[0].stride, band->first_line,
                                qbxband_band_lines(band), qbxband_last_band(band), rows);
}

// Drops the fourth byte of each pixel in place. Pixel 0 already sits where it belongs. The copy
// runs left to right so that no source is overwritten before it is read, and it needs memmove
// because pixel 1 goes from bytes 4-6 to bytes 3-5.
void pack_rgb(uint8_t* row, int columns) {
    for (int x = 1; x < columns; ++x) std::memmove(row + 3 * x, row + 4 * x, 3);
}

// Also serves a failed open, when there is no output to close. With qbxras and raster both
// cleared, the next call starts a page afresh instead of writing to closed output.
int fail_qbxras(qbxaa_record* record) {
    if (record->qbxras != nullptr) kelv_qbxras_close(record->qbxras);
    record->qbxras = nullptr;
    qbxaa_free_raster(record);
    return KIT_E_ioerror;
}

// The qvras format names of the output format codes.
const char* format_name(int format) {
    // Codes may share a name, as 1 and 7 do; a code that is not in the table yields "unknown"
    // rather than an error.
    static const struct {
        int code;
        const char* name;
    } kNames[] = {{1, "tiff"}, {7, "tiff"},  {3, "handshake"}, {4, "native"}, {8, "pdf"},
                  {9, "eps"},  {10, "jpeg"}, {14, "gif"},      {15, "png"},   {16, "brisque"}};
    for (const auto& n : kNames) {
        if (n.code == format) return n.name;
    }
    return "unknown";
}

// Null attributes mean that no qvras page is begun. The raster has to go at the same time, since
// start_raster would otherwise overwrite a pointer that still owns one.
void free_attributes(qbxaa_record* record) {
    if (record->attributes != nullptr) qbxopt_free(record->attributes);
    record->attributes = nullptr;
    qbxaa_free_raster(record);
}

// The attributes of the page's stream, before its first band.
int begin_qv_page(qbxaa_record* record, const kit_band_context* context, const Colour& colour) {
    const kelv_qvras_slots& qv = kelv_state().qv;
    const qbxaa_page_raster& raster = *record->raster;
    const int f = record->supersample;
    char* name =
        fnsub_make_filename(record->name_template, 8, colour.kind, 1, record->format, nullptr, record->page_counter,
                            nullptr, nullptr, raster.output_columns(), raster.output_lines(), float(context->xres / f));
    if (name == nullptr) return KIT_E_ioerror;
    // Evaluated left to right, so no attributes are made when beginpage refuses the page. Just the
    // name is freed here; the caller's free_attributes drops the raster.
    if (qv.beginpage(0, qv.context) != 0 || (record->attributes = page_attributes_new()) == nullptr) {
        kit_free(name);
        return KIT_E_ioerror;
    }
    QBXopt_db* a = record->attributes;
    qbxopt_put(a, "name", name);
    kit_free(name);
    page_attributes_put_int(a, "wpix", raster.output_columns());
    // The context holds the supersampled resolution: 144 dpi with a factor of 2 is stored as 72,
    // which matches the filtered pixel counts.
    page_attributes_put_real(a, "wres", context->xres / f);
    page_attributes_put_int(a, "hpix", raster.output_lines());
    page_attributes_put_real(a, "hres", context->yres / f);
    qbxopt_put(a, "units", "inches");
    page_attributes_put_int(a, "bitspersample", 8);
    page_attributes_put_int(a, "samplesperpixel", colour.samples);
    qbxopt_put(a, "interleave", "same");
    qbxopt_put(a, "input_percent0", "0");
    qbxopt_put(a, "input_percent100", "255");
    page_attributes_put_compression(a, record->compression, record->jpeg_quality);
    qbxopt_put(a, "format", format_name(record->format));
    qbxopt_put(a, "format_type", "ct");
    // Passed on only when the host's store has it.
    if (const char* params = qv.host_options != nullptr ? qbxopt_get(qv.host_options, "format_params") : nullptr)
        qbxopt_put(a, "format_params", params);
    page_attributes_put_colour(a, colour.kind);
    record->lines_written = 0;
    return 0;
}

}  // namespace

// Resetting the pointer matters as much as the delete: qbxaa_write_qbxras takes a null raster as
// the sign that a page has yet to be opened.
void qbxaa_free_raster(qbxaa_record* record) {
    delete record->raster;
    record->raster = nullptr;
}

// The call that finds no raster opens the output and returns through kit_band_render without
// filtering anything. Later calls each filter and write one band, and the last band closes the
// output and clears the raster for the next page.
int qbxaa_write_qbxras(kit_band_context* context) {
    qbxaa_record* record = record_of(context);
    const kit_band* band = context->band;
    const Colour colour = colour_of(record, context);

    if (record->raster == nullptr) {
        // Nothing is open yet, so this error returns directly; the later ones go through
        // fail_qbxras.
        if (!start_raster(record, context, colour)) return KIT_E_VMerror;
        const int f = record->supersample;
        const qbxaa_page_raster& raster = *record->raster;
        qbxras_file file{};
        file.name_template = record->name_template;
        file.bits = 8;
        file.kind = colour.kind;
        file.format = record->format;
        file.fmtoptions = record->fmtoptions;
        file.page = record->page_counter;
        file.colour_name = colour.name;
        file.columns = raster.output_columns();
        file.lines = raster.output_lines();
        file.xres = context->xres / f;
        // Output pixels over output resolution: 1440 columns from a page rendered at 144 dpi with
        // a factor of 2 are 1440 / 72 = 20 inches.
        file.width_in = file.columns / (context->xres / f);
        file.height_in = file.lines / (context->yres / f);
        file.samples = colour.samples;
        file.unit = 201;
        file.ncolors = record->ncolors;
        file.compression = record->compression;
        file.jpeg_quality = record->jpeg_quality;
        record->qbxras = qbxras_open_file(file);
        if (record->qbxras == nullptr) return fail_qbxras(record);
        record->lines_written = 0;
        return kit_band_render(context);
    }

    int rows = 0;
    // The const is cast away because pack_rgb rewrites the rows inside the raster's own output
    // buffer.
    uint8_t* out = const_cast<uint8_t*>(filter_band(record, context, &rows));
    const int stride = record->raster->output_stride();
    // Four-byte RGB is packed only when the file takes three samples; GIF output keeps the fourth
    // byte.
    const bool pack = colour.bytes == 4 && colour.samples == 3;
    for (int r = 0; r < rows; ++r) {
        uint8_t* row = out + size_t(r) * size_t(stride);
        if (pack) pack_rgb(row, record->raster->output_columns());
        if (kelv_qbxras_writeline(record->qbxras, row, record->lines_written, 0) != 0) return fail_qbxras(record);
        // The test sees the index of the row just written, so progress goes out at rows 0, 50, 100
        // and so on, while the percentage already counts that row.
        if (record->lines_written++ % kProgressEvery == 0)
            kelv_progress(colour.name, record->page_counter, percent(record->lines_written, record));
    }
    // Counted in the band's input lines, not in output rows: a band may complete no row at all and
    // is still used up.
    kit_band_consume(context, qbxband_band_lines(band));
    if (!qbxband_last_band(band)) return KIT_BAND_CONTINUE;
    kelv_progress(colour.name, record->page_counter, 100);
    kelv_qbxras_close(record->qbxras);
    record->qbxras = nullptr;
    qbxaa_free_raster(record);
    return kit_band_page_done(context);
}

// Works in the same two steps as the qbxras writer, but attributes, not raster, tells whether the
// page has been begun. The stream itself opens only with the first filtered band.
int qbxaa_write_qvras(kit_band_context* context) {
    qbxaa_record* record = record_of(context);
    const kit_band* band = context->band;
    const Colour colour = colour_of(record, context);
    const kelv_qvras_slots& qv = kelv_state().qv;

    if (record->attributes == nullptr) {
        if (!start_raster(record, context, colour)) return KIT_E_VMerror;
        if (int rc = begin_qv_page(record, context, colour)) {
            free_attributes(record);
            return rc;
        }
        return kit_band_render(context);
    }

    int rows = 0;
    const uint8_t* out = filter_band(record, context, &rows);
    // The stream waits for this band because strip_size is the number of rows the band yielded; if
    // it yielded none, the full output height stands in.
    if (qbxband_first_band(band)) {
        QBXopt_db* a = record->attributes;
        qbxopt_put(a, "input_interleave", "pixel");
        qbxopt_put(a, "input_sep_stride", "8");
        // The output raster's pixels: one byte per sample, as many as the band has.
        page_attributes_put_int(a, "input_sample_stride", 8 * colour.bytes);
        // Strides are in bits. A four-byte RGB pixel has a sample stride of 32 even where
        // samplesperpixel is 3, so this writer passes rows on unpacked.
        page_attributes_put_int(a, "input_line_stride", record->raster->output_stride() * 8);
        page_attributes_put_int(a, "strip_size", rows > 0 ? rows : record->raster->output_lines());
        // A failure here leaves no stream to close, unlike a failed writeband below.
        if (qv.newstream(a, qv.context) != 0) {
            free_attributes(record);
            return KIT_E_ioerror;
        }
    }
    const int page = record->page_counter;
    // Counts half of the band's rows before the write and all of them after it: with 200 of 1000
    // lines written and 100 rows at hand, this reports 25 and the later call 30.
    kelv_progress(colour.name, page, percent(record->lines_written + rows / 2, record));
    if (rows > 0) {
        uint8_t* planes[1] = {const_cast<uint8_t*>(out)};
        if (qv.writeband(planes, 1, record->lines_written, rows, 0, qv.context) != 0) {
            qv.closestream(qv.context);
            free_attributes(record);
            return KIT_E_ioerror;
        }
    }
    // Advanced after the write, since writeband takes the index of the band's first row.
    record->lines_written += rows;
    kelv_progress(colour.name, page, percent(record->lines_written, record));
    kit_band_consume(context, qbxband_band_lines(band));
    if (!qbxband_last_band(band)) return KIT_BAND_CONTINUE;
    kelv_progress(colour.name, page, 100);
    qv.closestream(qv.context);
    free_attributes(record);
    return kit_band_page_done(context);
}
