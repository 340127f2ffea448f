// The scripted kit's whole-page devices: creation at the bottom of the current
// chain, raster-format requests, page setup, the page buffer and the default
// end-of-page step.
#include <cmath>
#include <cstring>
#include <vector>

#include "riplib/kit/fake/FakeKit.h"

namespace fake_kit {
namespace {

// The page callbacks below take no kit argument, so they find the bound FakeKit here. They use it
// without a check, so they may run only between BindPageServices(kit) and its withdrawal.
FakeKit* g_pages = nullptr;

struct Layout {
    int model = 0;
    int bits = 0;
    int samples = 0;
};

// Raster format word: the colour model in bits 0-3, the bits per pixel from bit
// 23 up (3 × bits for RGB, 4 × bits for RGB with alpha and for CMYK). RGB pixels
// are stored with four samples either way.
bool decode_format(uint32_t word, Layout* layout) {
    const int model = int(word & 0xF);
    const int pixel_bits = int(word >> 23);
    int bits = 0, samples = 0;
    switch (model) {
    case KIT_MODEL_GRAY: bits = pixel_bits, samples = 1; break;
    case KIT_MODEL_CMYK: bits = pixel_bits / 4, samples = 4; break;
    // 24 bits per pixel divide by 3 and give 8 per sample; 32 do not and are read as 4 × 8. No
    // accepted depth times 4 is a multiple of 3, so the two layouts cannot be confused.
    case KIT_MODEL_RGB: bits = pixel_bits % 3 == 0 ? pixel_bits / 3 : pixel_bits / 4, samples = 4; break;
    default: return false;
    }
    // This also refuses the zero that create leaves in raster_format, so RunPage answers
    // rangecheck until a device has had a format accepted.
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return false;
    *layout = {model, bits, samples};
    return true;
}

int page_device_user(kit_device*, uint32_t number, void* data, int length) {
    if (number != KIT_MSG_RASTER_FORMAT) return 0;
    // The scripted reply comes before any look at the data, so raster_format keeps its earlier
    // value.
    if (g_pages->raster_reply != 0) return g_pages->raster_reply;
    if (data == nullptr || length < int(sizeof(uint32_t))) return KIT_E_rangecheck;
    uint32_t word;
    // Copied out because data is untyped and need not be aligned for a 32-bit read.
    std::memcpy(&word, data, sizeof word);
    Layout layout;
    if (!decode_format(word, &layout)) return KIT_E_rangecheck;
    g_pages->raster_format = word;
    return 0;
}

device_procs make_page_device_procs() {
    device_procs procs{};
    procs.user = page_device_user;
    return procs;
}
const device_procs kPageDeviceProcs = make_page_device_procs();

// Puts the device after the last one of the current chain, or installs it when the chain is empty.
// On failure the result is NULL and the record of the previous page device stays as it was.
kit_device* create(const kit_page_procs* procs, void* record) {
    kit_chain* chain = kit_current_chain();
    if (chain == nullptr || procs == nullptr) return nullptr;
    kit_device* last = chain->top;
    while (last != nullptr && last->next != nullptr) last = last->next;
    kit_device* node = nullptr;
    const int rc = last == nullptr ? kit_install(chain, &kPageDeviceProcs, record, &node)
                                   : kit_insert_after(chain, last, &kPageDeviceProcs, record, &node);
    if (rc != 0) return nullptr;
    g_pages->page_device = node;
    g_pages->page_procs = procs;
    // The format belonged to the previous device; the new one has to ask for its own.
    g_pages->raster_format = 0;
    return node;
}

void release(kit_device* device) {
    if (kit_chain* chain = kit_current_chain()) kit_remove(chain, device);
    // Releasing an older device must not forget a newer one that has taken its place in the
    // record.
    if (g_pages->page_device == device) {
        g_pages->page_device = nullptr;
        g_pages->page_procs = nullptr;
    }
}

void erase(kit_page* page) {
    // The fill byte comes from the last page setup, so page_params must be set before a page is
    // erased. Widening both factors first keeps the product out of int.
    std::memset(page->data, g_pages->page_params.media.fill, size_t(page->stride) * size_t(page->lines));
}

int default_end(kit_device*, kit_page* page) {
    ++g_pages->end_pages;
    // Erased so that the same buffer can take another page; a call without a page or buffer is
    // only counted.
    if (page != nullptr && page->data != nullptr) erase(page);
    return g_pages->end_result;
}

const kit_page_services kServices = {create, release, default_end};

// A point is 1/72 inch: 595 points at 300 per inch are 2479.17, rounded to 2479 pixels.
int pixels(double points, double resolution) { return int(std::lround(points * resolution / 72.0)); }

}  // namespace

void BindPageServices(FakeKit* kit) {
    g_pages = kit;
    kit_set_page_services(kit != nullptr ? &kServices : nullptr);
}

int FakeKit::RunPage(const std::function<void(kit_page&)>& paint, int end_page) {
    if (page_device == nullptr || page_procs == nullptr || page_procs->pageparams == nullptr) return KIT_E_undefined;
    kit_page_device* record = page_procs->pageparams(page_device);
    if (record == nullptr) return KIT_E_VMerror;
    // The record is the caller's to free, so a copy is kept for erase, which may run again from
    // default_end during output.
    page_params = *record;
    kit_free(record);
    Layout layout;
    // Read only after pageparams has returned, so a format asked for during page setup counts for
    // this page.
    if (!decode_format(raster_format, &layout)) return KIT_E_rangecheck;

    kit_page page{};
    page.xres = page_params.media.xres > 0 ? page_params.media.xres : page_params.xres;
    page.yres = page_params.media.yres > 0 ? page_params.media.yres : page_params.yres;
    page.columns = pixels(page_params.media.width_pt, page.xres);
    page.lines = pixels(page_params.media.height_pt, page.yres);
    page.bits = layout.bits;
    page.samples = layout.samples;
    page.colour_model = layout.model;
    // Lines are padded to whole bytes: 10 gray pixels of 1 bit give (10 + 7) / 8 = 2 bytes.
    page.stride = (page.columns * page.bits * page.samples + 7) / 8;
    // The buffer lives until RunPage returns, so neither paint nor the output procedure may keep a
    // pointer into it.
    std::vector<uint8_t> buffer(size_t(page.stride) * size_t(page.lines));
    page.data = buffer.data();
    erase(&page);
    if (paint) paint(page);
    return page_procs->output(page_device, &page, end_page);
}

}  // namespace fake_kit
