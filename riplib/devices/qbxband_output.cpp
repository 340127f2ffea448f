/*
 * Starts the output of a page and answers resolution requests for the band device. For a page it
 * asks for a raster layout that fits the record's settings, then hands the band loop one of four
 * writers. The loop runs whatever the layout request replied; its reply only decides whether the
 * contone messages follow.
 */
#include <cstring>

#include "riplib/api/kelv_raster_trampolines.h"
#include "riplib/devices/qbxband.h"
#include "riplib/devices/qbxband_writers.h"
#include "riplib/kit/api/kit_messages.h"

namespace {

// The raster layout the page needs (message 0x10504): its reply.
int request_layout(const qbxband_record* record, int model) {
    const uint32_t bits = uint32_t(record->bits);
    if (record->colorsfill) {
        uint32_t request[10] = {};
        request[0] = 0x00F8142F;  // the 1-bit band
        request[6] = 0x0478182F;  // the 8-bit band the screening reads
        return kit_send_message(KIT_MSG_RASTER_FORMAT, request, int(sizeof request));
    }
    uint32_t request[5] = {};
    if (!record->contone) {
        // One sample per pixel adds bits << 23: at 1 bit this gives 0x800000 + 0x78142F =
        // 0xF8142F, the same word as the 1-bit band above.
        request[0] = bits * (1u << 23) + (bits == 1 || model == KIT_MODEL_CMYK ? 0x78142Fu : 0x78102Fu);
        if (kelv_qv_enabled()) request[0] += 0x8000;
    } else if (model == KIT_MODEL_RGB) {
        // Four samples with alpha, three without: at 8 bits 0x10001041 or 0x0C001041.
        request[0] = record->alpha ? bits * 0x2000000u + 0x1041 : bits * 0x1800000u + 0x1041;
    } else if (model == KIT_MODEL_CMYK) {
        request[0] = bits * (1u << 25) + 0x1484;
    } else {
        request[0] = bits * (1u << 23) + 0x1422;
    }
    return kit_send_message(KIT_MSG_RASTER_FORMAT, request, int(sizeof request));
}

}  // namespace

int qbxband_output(kit_device* device, kit_page_device* page) {
    auto* record = static_cast<qbxband_record*>(device->priv);
    // Counted before the loop, because the writers use it as the page number in file names and
    // progress reports.
    ++record->page_counter;
    const int model = page != nullptr ? int(page->colour_model[0]) : int(KIT_MODEL_CMYK);
    if (request_layout(record, model) == 0 && record->colorsfill) {
        uint8_t bands[2] = {1, 2};
        // The mode is sent only after the bands were accepted.
        if (kit_send_message(KIT_MSG_CONTONE_BANDS, bands, int(sizeof bands)) == 0) {
            uint16_t mode = 1;
            kit_send_message(KIT_MSG_CONTONE_MODE, &mode, int(sizeof mode));
        }
    }
    const bool qv = kelv_qv_enabled();
    const kit_band_proc writer = record->contone ? (qv ? qbxband_write_qvras : qbxband_write_qbxras)
                                                 : (qv ? qbxband_write_seps_qvras : qbxband_write_seps_qbxras);
    return kit_band_loop(device, writer);
}

int qbxband_hwresolution(kit_device* device, kit_pagedevice_request* request) {
    const auto* record = static_cast<const qbxband_record*>(device->priv);
    if (request == nullptr || !request->has_hwresolution) return 0;
    // A request without two positive values is left untouched.
    if (request->hwresolution[0] <= 0 || request->hwresolution[1] <= 0) return 0;
    // The device keeps the resolution its option string gave.
    request->has_hwresolution = 0;
    if (!record->alpha) return 0;
    uint32_t format[5] = {0x10001001, 0, 0, 0, 0};
    return kit_send_message(KIT_MSG_RASTER_FORMAT, format, int(sizeof format));
}
