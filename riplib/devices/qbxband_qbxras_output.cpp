// The parts of a qbxras output file that the composite and the per-plate band
// writers share: opening with geometry, and lines written directly or through the
// rescaler of supersampled output.
#include <cmath>
#include <cstring>
#include <string>

#include "rescaler/scale.h"
#include "riplib/api/fnsub.h"
#include "riplib/api/kelv3nt.h"
#include "riplib/api/kelv_raster_trampolines.h"
#include "riplib/api/kelv_state.h"
#include "riplib/devices/qbxband_writers.h"
#include "riplib/devices/qbxras_file.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"

namespace {

// Clearing the pointers makes the next supersampled line start a new rescaler.
void free_rescaler(qbxband_record* record) {
    if (record->rs != nullptr) scale_free(record->rs);
    kit_free(record->rs_rows);
    record->rs = nullptr;
    record->rs_rows = nullptr;
    record->rs_fed = 0;
}

// The common way out of a failed line: it leaves the record with neither rescaler nor open file,
// so callers must return at once.
int fail_line(qbxband_record* record) {
    free_rescaler(record);
    qbxband_qbx_close(record);
    return KIT_E_ioerror;
}

// lines_written is the row number in the file, so with supersampling it counts reduced rows, not
// band lines.
int write_line(qbxband_record* record, const uint8_t* line, int plane) {
    if (kelv_qbxras_writeline(record->qbxras, line, record->lines_written, plane) != 0) return fail_line(record);
    ++record->lines_written;
    return 0;
}

int write_rows(qbxband_record* record, int count, int plane, int samples) {
    const size_t row_bytes = size_t(record->rs_out_width) * size_t(samples);
    for (int r = 0; r < count; ++r) {
        // A failed write has already freed rs_rows, so the loop must not go on.
        if (int rc = write_line(record, record->rs_rows + size_t(r) * row_bytes, plane)) return rc;
    }
    return 0;
}

// Sets up the reduction for one run of page lines. On failure it may leave a rescaler without a
// row buffer; the caller clears that through fail_line.
bool start_rescaler(qbxband_record* record, const kit_band_context* context, int samples) {
    const int factor = record->supersample;
    record->rs_in_width = context->band->columns;
    record->rs_in_height = qbxband_page_lines(context->band);
    // Integer division drops the remainder: 1000 columns at a factor of 3 give 333.
    record->rs_out_width = record->rs_in_width / factor;
    record->rs_out_height = record->rs_in_height / factor;
    // The strides are in bits: 8 * samples * rs_out_width is the same tightly packed row that
    // write_rows steps over in bytes.
    record->rs = scale_create(0, 0, 8, 8 * samples, 8 * samples * record->rs_in_width, 0, 0, record->rs_in_height,
                              record->rs_in_width, record->rs_out_height, record->rs_out_width, 0, 0, "box", 0, 0, 8,
                              8 * samples, 8 * samples * record->rs_out_width, samples);
    if (record->rs == nullptr) return false;
    // Room for the rows one call can return, plus one spare: halving gives 0.5 rows per input row,
    // so 1 + 1 = 2.
    const int rows = int(std::ceil(scale_output_rows_per_input_row(record->rs))) + 1;
    record->rs_rows = static_cast<uint8_t*>(
        kit_alloc(size_t(rows) * size_t(record->rs_out_width > 0 ? record->rs_out_width : 1) * size_t(samples)));
    record->rs_fed = 0;
    return record->rs_rows != nullptr;
}

}  // namespace

// Returns an open handle that the caller must close, or null if the name or the file could not be
// made.
void* qbxras_open_file(const qbxras_file& f) {
    char* name = fnsub_make_filename(f.name_template, f.bits, f.kind, 1, f.format, nullptr, f.page, nullptr,
                                     f.colour_name, f.columns, f.lines, float(f.xres));
    if (name == nullptr) return nullptr;
    void* handle = kelv_qbxras_open(name, f.format, "w", f.fmtoptions);
    // The name is needed only for the open, so it is freed before the handle is tested and neither
    // path leaks it.
    kit_free(name);
    if (handle == nullptr) return nullptr;
    const kelv_qbxras_slots& qbx = kelv_state().qbx;
    qbx.geometry(handle, f.columns, f.lines, f.width_in, f.height_in, f.bits, f.samples, f.kind, f.unit);
    static_cast<int32_t*>(handle)[KELV_QBXRAS_PALETTE_WORD] = f.ncolors;
    qbx.compression(handle, f.compression, f.jpeg_quality);
    return handle;
}

int qbxband_qbx_open(qbxband_record* record, const kit_band_context* context, int kind, int bits, int samples, int unit,
                     const char* colour_name) {
    const kit_band* band = context->band;
    const int factor = record->supersample;
    qbxras_file f{};
    f.name_template = record->name_template;
    f.bits = bits;
    f.kind = kind;
    f.format = record->format;
    f.fmtoptions = record->fmtoptions;
    // In a multipage file the page number in the name stays 1, so it does not start a new name for
    // each page.
    f.page = (record->fmtoptions & KELV_FMT_MULTIPAGE) ? 1 : record->page_counter;
    f.colour_name = colour_name;
    f.columns = band->columns / factor;
    f.lines = qbxband_page_lines(band) / factor;
    f.xres = context->xres / factor;
    // Inches come from the unreduced columns and resolution. With 3400 columns at 400 dpi and a
    // factor of 2 the file has 1700 columns at 200 dpi, still 8.5 inches wide.
    f.width_in = band->columns / context->xres;
    f.height_in = qbxband_page_lines(band) / context->yres;
    f.samples = samples;
    f.unit = unit;
    f.ncolors = record->ncolors;
    f.compression = record->compression;
    f.jpeg_quality = record->jpeg_quality;
    record->qbxras = qbxras_open_file(f);
    if (record->qbxras == nullptr) return KIT_E_ioerror;
    record->lines_written = 0;
    return 0;
}

// Takes one band line. Without supersampling it goes straight to the file; otherwise it is fed to
// the rescaler, which may give back no row, and the rows it does give are written. Lines must come
// in page order, because rs_fed is the input row number.
int qbxband_qbx_line(qbxband_record* record, const kit_band_context* context, const uint8_t* line, int plane,
                     int samples) {
    if (record->supersample < 2) return write_line(record, line, plane);
    if (record->rs == nullptr && !start_rescaler(record, context, samples)) return fail_line(record);
    const int step = samples >= 3 ? 8 : 0;
    int first = 0, count = 0;
    if (!scale_rows(record->rs, line, step, record->rs_fed, 1, &record->rs_rows, step, &first, &count))
        return fail_line(record);
    ++record->rs_fed;
    // Must return before the next test, since a failed write has freed record->rs.
    if (int rc = write_rows(record, count, plane, samples)) return rc;
    if (record->rs_fed < scale_input_height(record->rs)) return 0;
    // After the last input row the rescaler may still hold output, which is written before it is
    // freed. The next plate or page then starts afresh.
    if (!scale_flush(record->rs, &record->rs_rows, step, &first, &count)) return fail_line(record);
    const int rc = write_rows(record, count, plane, samples);
    free_rescaler(record);
    return rc;
}

void qbxband_qbx_close(qbxband_record* record) {
    if (record->qbxras != nullptr) kelv_qbxras_close(record->qbxras);
    // A null handle is the composite writer's sign that the next page needs a new file, and it
    // makes a second close harmless.
    record->qbxras = nullptr;
}
