#include "riplib/kit/page/kit_page_device.h"

#include <cstring>
#include <new>
#include <vector>

#include "riplib/kit/api/kit_band_canvas.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_page.h"
#include "riplib/kit/page/kit_band_device.h"

namespace {

// One page device is open at a time, like the banded device beneath it.
const kit_page_procs* g_procs = nullptr;

// The page as its bands arrive. RGB pixels are stored with four samples, the
// fourth unused, as whole-page devices read them.
struct PageBuffer {
    std::vector<uint8_t> data;
    kit_page page{};
    int band_samples = 0;  // samples per pixel of a band line
};
PageBuffer* g_buffer = nullptr;

bool start_page(PageBuffer& b, const kit_band& band, const kit_band_context& context) {
    const kit_raster_layout layout = kit_band_device_layout();
    if (layout.separated || band.nplanes != 1) return false;
    kit_page& page = b.page;
    page.columns = band.columns;
    page.lines = band.page_last - band.page_first + 1;
    page.bits = layout.bits;
    page.colour_model = layout.colour_model != 0 ? layout.colour_model : context.colour_model;
    b.band_samples = layout.samples;
    page.samples = page.colour_model == KIT_MODEL_RGB ? 4 : layout.samples;
    page.stride =
        page.samples == b.band_samples ? band.planes[0].stride : (page.columns * page.samples * page.bits + 7) / 8;
    page.xres = context.xres;
    page.yres = context.yres;
    b.data.assign(size_t(page.stride) * size_t(page.lines), 0);
    page.data = b.data.data();
    return true;
}

// 1-bit pixels of `from_samples` bits into pixels of `to_samples` (more) bits, the
// first sample in the lowest bit; the added samples stay 0.
void copy_pixel_bits(uint8_t* to, int to_samples, const uint8_t* from, int from_samples, int columns) {
    std::memset(to, 0, (size_t(columns) * size_t(to_samples) + 7) / 8);
    for (int x = 0; x < columns; ++x) {
        for (int s = 0; s < from_samples; ++s) {
            const size_t in = size_t(x) * size_t(from_samples) + size_t(s);
            const size_t out = size_t(x) * size_t(to_samples) + size_t(s);
            if ((from[in / 8] >> (in % 8)) & 1) to[out / 8] = uint8_t(to[out / 8] | (1u << (out % 8)));
        }
    }
}

int take_band(kit_band_context* context) {
    PageBuffer& b = *g_buffer;
    const kit_band& band = *context->band;
    if (b.page.data == nullptr && !start_page(b, band, *context)) return KIT_E_rangecheck;
    const kit_page& page = b.page;
    const kit_plane& plane = band.planes[0];
    for (int y = band.first_line; y <= band.last_line && y - band.page_first < page.lines; ++y) {
        const uint8_t* from = plane.data + size_t(y - band.first_line) * size_t(plane.stride);
        uint8_t* to = page.data + size_t(y - band.page_first) * size_t(page.stride);
        if (page.samples == b.band_samples) {
            std::memcpy(to, from, size_t(page.stride));
            continue;
        }
        if (page.bits == 1) {
            copy_pixel_bits(to, page.samples, from, b.band_samples, page.columns);
            continue;
        }
        for (int x = 0; x < page.columns; ++x) {
            std::memcpy(to + size_t(x) * size_t(page.samples), from + size_t(x) * size_t(b.band_samples),
                        size_t(b.band_samples));
        }
    }
    return band.last_band ? kit_band_page_done(context) : KIT_BAND_CONTINUE;
}

// The banded device's output step: the page rendered into one buffer, then
// handed to the device, which ends with the kit's end-of-page step.
int output(kit_device* device, kit_page_device*) {
    PageBuffer buffer;
    g_buffer = &buffer;
    int rc = 0;
    try {
        rc = kit_band_loop(device, take_band);
    } catch (const std::bad_alloc&) {
        rc = KIT_E_VMerror;
    }
    g_buffer = nullptr;
    if (rc != 0) return rc;
    if (buffer.page.data == nullptr) return KIT_E_rangecheck;
    return g_procs != nullptr && g_procs->output != nullptr ? g_procs->output(device, &buffer.page, 1) : 0;
}

kit_device* create(const kit_page_procs* procs, void* record) {
    if (procs == nullptr || g_procs != nullptr || kit_band_provider == nullptr) return nullptr;
    const kit_band_canvas_procs canvas = {procs->init, procs->pageparams, nullptr, output, nullptr, nullptr};
    kit_device* device = kit_band_provider->create(&canvas, record, nullptr, nullptr);
    if (device != nullptr) g_procs = procs;
    return device;
}

void release(kit_device* device) {
    if (kit_chain* chain = kit_current_chain()) kit_remove(chain, device);
    g_procs = nullptr;
}

// Each page gets a fresh buffer, so there is nothing to erase for the next one.
int default_end(kit_device*, kit_page*) { return 0; }

const kit_page_services kServices = {create, release, default_end};

}  // namespace

void kit_page_device_register() { kit_set_page_services(&kServices); }
