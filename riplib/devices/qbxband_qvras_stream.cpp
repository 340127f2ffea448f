// The parts of a qvras stream that the composite and the per-plate band writers share.
#include "core/options/qbxopt.h"
#include "riplib/api/kelv_hooks.h"
#include "riplib/api/kelv_state.h"
#include "riplib/devices/page_attributes.h"
#include "riplib/devices/qbxband_writers.h"
#include "riplib/kit/api/kit_errors.h"

namespace {

// Takes the address of the owner's pointer, so that the record does not keep a dangling one.
void free_attributes(QBXopt_db** attributes) {
    if (*attributes != nullptr) qbxopt_free(*attributes);
    *attributes = nullptr;
}

int close_and_fail(const qv_stream& stream) {
    const kelv_qvras_slots& qv = kelv_state().qv;
    // The stream was opened with these attributes, so it is closed before they are freed.
    qv.closestream(qv.context);
    free_attributes(stream.attributes);
    return KIT_E_ioerror;
}

}  // namespace

int qv_stream_new(const qv_stream& stream, const kit_band* band) {
    const kelv_qvras_slots& qv = kelv_state().qv;
    // The strip size has to be in the attributes before the stream is opened with them.
    page_attributes_put_strip_size(*stream.attributes, qv.host_options, qbxband_band_lines(band));
    if (qv.newstream(*stream.attributes, qv.context) != 0) {
        // No stream was opened, so only the attributes are released and closestream is not called.
        free_attributes(stream.attributes);
        return KIT_E_ioerror;
    }
    return 0;
}

int qv_stream_write(const qv_stream& stream, const kit_band* band, uint8_t** planes, int nplanes, int lines,
                    const char* name) {
    const kelv_qvras_slots& qv = kelv_state().qv;
    // A reference to the owner's counter, so the next band continues at the right line.
    int& written = *stream.lines_written;
    if (kelv_progress(name, stream.page, qbxband_percent(written + lines / 2, band)) != 0)
        return close_and_fail(stream);
    if (qv.writeband(planes, nplanes, written, lines, 0, qv.context) != 0) return close_and_fail(stream);
    written += lines;
    if (kelv_progress(name, stream.page, qbxband_percent(written, band)) != 0) return close_and_fail(stream);
    return 0;
}

void qv_stream_close(const qv_stream& stream, const char* name) {
    const kelv_qvras_slots& qv = kelv_state().qv;
    // The reply is ignored here, because all that remains is to close.
    kelv_progress(name, stream.page, 100);
    qv.closestream(qv.context);
    free_attributes(stream.attributes);
}

// Prepares a page's attributes but opens no stream. The order is this call, qbxband_qv_new_stream,
// then a write and an end of band for each band. units_key is the name under which the unit of the
// resolutions is stored.
int qbxband_qv_begin(qbxband_record* record, const kit_band_context* context, const char* units_key,
                     bool fail_on_merge) {
    const kelv_qvras_slots& qv = kelv_state().qv;
    if (qv.beginpage(0, qv.context) != 0) return KIT_E_ioerror;
    record->attributes = page_attributes_new();
    if (record->attributes == nullptr) return KIT_E_ioerror;
    // fail_on_merge is tested last on purpose: the host's options are merged either way, and the
    // flag only decides whether a failed merge ends the page.
    if (qv.host_options != nullptr && qbxopt_merge(record->attributes, qv.host_options) != 0 && fail_on_merge) {
        kelv_message("ERROR: Failed to merge main options with QVRas options\n");
        free_attributes(&record->attributes);
        return KIT_E_ioerror;
    }
    QBXopt_db* a = record->attributes;
    const kit_band* band = context->band;
    qbxopt_put(a, "name", record->name_template);
    page_attributes_put_int(a, "pagenumber", record->page_counter);
    page_attributes_put_int(a, "wpix", band->columns);
    page_attributes_put_real(a, "wres", context->xres);
    page_attributes_put_int(a, "hpix", qbxband_page_lines(band));
    page_attributes_put_real(a, "hres", context->yres);
    qbxopt_put(a, units_key, "inches");
    page_attributes_put_int(a, "bitspersample", record->bits);
    record->lines_written = 0;
    return 0;
}

namespace {
// Holds pointers into the record, not copies, so writing through the stream advances the record's
// own line count and freeing clears its own pointer.
qv_stream stream_of(qbxband_record* record) {
    return {&record->attributes, &record->lines_written, record->page_counter};
}
}  // namespace

int qbxband_qv_new_stream(qbxband_record* record, const kit_band* band) {
    return qv_stream_new(stream_of(record), band);
}

int qbxband_qv_write(qbxband_record* record, kit_band_context* context, uint8_t** planes, int nplanes, int lines,
                     const char* name) {
    return qv_stream_write(stream_of(record), context->band, planes, nplanes, lines, name);
}

// Call it only after a successful write, since a failed one has already closed the stream. Until
// the last band the stream stays open for the next call.
int qbxband_qv_end_band(qbxband_record* record, kit_band_context* context, int lines, const char* name) {
    kit_band_consume(context, lines);
    if (!qbxband_last_band(context->band)) return KIT_BAND_CONTINUE;
    qv_stream_close(stream_of(record), name);
    return kit_band_page_done(context);
}
