/*
 * Plays the kit's band machinery for a test: constructing a canvas registers create and loop as
 * the band services, and these and the device procedures reach that object through one shared
 * pointer. create stores the caller's procedures and puts the device in the current chain;
 * SetupPage then fetches a page record through them and OutputPage passes that record to the
 * output procedure. Code that calls loop gets the synthetic page band by band, and each band
 * procedure call is logged for the test. End takes the device down and has to run while the canvas
 * still exists.
 */
#include "riplib/kit/fake/FakeBandCanvas.h"

#include <algorithm>
#include <cstring>

#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"

namespace fake_kit {
namespace {

// Set by the constructor and cleared by the destructor; the functions below use it without a
// check, so they need a live canvas. A second canvas constructed meanwhile takes over.
FakeBandCanvas* g_canvas = nullptr;

// Fill of band lines below the page, so that a writer that sends them shows.
constexpr uint8_t kBelowPage = 0xA5;

int canvas_init(kit_device* device) { return g_canvas->procs.init != nullptr ? g_canvas->procs.init(device) : 0; }

// Looks the end procedure up at the time of the call, so once create has emptied procs on its
// failure path this just returns 0.
int canvas_fini(kit_device* device) { return g_canvas->procs.end != nullptr ? g_canvas->procs.end(device) : 0; }

// Logs the message before answering it, so rejected messages are in the log too, with their data
// as it was sent rather than as the reply left it.
int canvas_user(kit_device* device, uint32_t number, void* data, int length) {
    std::vector<uint8_t> bytes;
    if (data != nullptr && length > 0) bytes.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
    g_canvas->messages.emplace_back(number, bytes);
    switch (number) {
    case KIT_MSG_RASTER_FORMAT: return g_canvas->raster_reply;
    // The reply is the device's private pointer itself, written over the caller's buffer, which
    // must have room for a pointer: with 8-byte pointers a length of 4 gives KIT_E_rangecheck.
    case KIT_MSG_PAGE_DEVICE:
        if (data == nullptr || length < int(sizeof(void*))) return KIT_E_rangecheck;
        std::memcpy(data, &device->priv, sizeof(void*));
        return 0;
    default: return 0;
    }
}

device_procs make_canvas_procs() {
    device_procs procs{};
    procs.init = canvas_init;
    procs.fini = canvas_fini;
    procs.user = canvas_user;
    return procs;
}
const device_procs kCanvasProcs = make_canvas_procs();

kit_device* create(const kit_band_canvas_procs* procs, void* priv, const kit_bandspec* spec,
                   const device_procs* const* filters) {
    FakeBandCanvas& c = *g_canvas;
    // Counted before the checks, so refused attempts show in creates as well.
    ++c.creates;
    kit_chain* chain = kit_current_chain();
    if (c.refuse_create || chain == nullptr || procs == nullptr) return nullptr;
    c.procs = *procs;
    c.spec = spec != nullptr ? *spec : kit_bandspec{};
    c.filters.clear();
    kit_device* last = chain->top;
    while (last != nullptr && last->next != nullptr) last = last->next;
    kit_device* node = nullptr;
    int rc = last == nullptr ? kit_install(chain, &kCanvasProcs, priv, &node)
                             : kit_insert_after(chain, last, &kCanvasProcs, priv, &node);
    if (rc != 0) return nullptr;
    // Playback filters sit directly above the device as the real kit orders them:
    // the first entry on top, so it gets each call first.
    size_t count = 0;
    while (filters != nullptr && filters[count] != nullptr) c.filters.push_back(filters[count++]);
    kit_device* below = node;
    // Goes through the list backwards, putting each filter above the one before: for {A, B}, B
    // goes above the device and then A above B, so the chain reads A, B, device.
    for (size_t i = count; i > 0; --i) {
        kit_device* filter = nullptr;
        if (kit_insert_above(chain, below, filters[i - 1], nullptr, &filter) != 0) {
            // No device: the record stays the caller's, so its end procedure must not run.
            c.procs = {};
            // Starts at the filter inserted last and works down to the device; next is read first
            // because a removed node is not touched again.
            while (below != node) {
                kit_device* next = below->next;
                kit_remove(chain, below);
                below = next;
            }
            kit_remove(chain, node);
            return nullptr;
        }
        below = filter;
    }
    // Set as the last step, so a create that fails leaves device as it was.
    c.device = node;
    return node;
}

// Copies the band's lines out of the page into band memory of its own.
void render(const BandPage& page, int plane, int first, int count, std::vector<uint8_t>& memory) {
    const size_t stride = size_t(page.bytes_per_line);
    memory.assign(size_t(count) * stride, kBelowPage);
    // Lines of this band that lie on the page; the rest keep the fill. With 10 lines, first 8 and
    // count 4, two lines are copied and two stay 0xA5.
    const int inside = std::min(count, page.lines - first);
    if (inside > 0) {
        std::memcpy(memory.data(), page.planes[size_t(plane)].data() + size_t(first) * stride, size_t(inside) * stride);
    }
}

int loop(kit_device* device, kit_band_proc proc) {
    FakeBandCanvas& c = *g_canvas;
    const BandPage& page = c.page;
    const int band_lines = page.band_lines > 0 ? page.band_lines : page.lines;
    const int nplanes = int(page.planes.size());
    if (band_lines <= 0 || nplanes == 0) return KIT_E_rangecheck;
    std::vector<const kit_nameobj*> colorants;
    for (const std::string& name : page.colorants) colorants.push_back(kit_name(name.c_str()));

    // With one separation at a time, four planes make four passes of one plane each, numbered 0 to
    // 3 in band.separation; otherwise one pass carries all planes and separation is -1.
    const int passes = page.one_separation_at_a_time ? nplanes : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int first_plane = page.one_separation_at_a_time ? pass : 0;
        const int count_planes = page.one_separation_at_a_time ? 1 : nplanes;
        std::vector<std::vector<uint8_t>> memory(static_cast<size_t>(count_planes));
        std::vector<kit_plane> planes(static_cast<size_t>(count_planes));
        bool done = false;
        for (int first = 0; first < page.lines && !done; first += band_lines) {
            // For 10 lines in bands of 4 the counts are 4, 4 and 2. With overhang the last count
            // is 4 as well, so last_line is 11 while page_last stays 9.
            const int count = page.overhang ? band_lines : std::min(band_lines, page.lines - first);
            kit_band band{};
            band.first_line = first;
            band.last_line = first + count - 1;
            band.page_first = 0;
            band.page_last = page.lines - 1;
            band.columns = page.columns;
            band.nplanes = count_planes;
            // The vector keeps its size for the whole pass, so this pointer stays good while the
            // entries are refilled for each rendering.
            band.planes = planes.data();
            band.separation = page.one_separation_at_a_time ? pass : -1;
            band.last_band = first + band_lines >= page.lines;
            band.pass_box = {0, 0, double(page.columns), double(page.lines)};

            kit_band_context context{};
            context.device = device;
            context.page = &c.page_params;
            context.band = &band;
            context.colour_model = page.colour_model;
            context.xres = page.xres;
            context.yres = page.yres;
            context.ncolorants = int(colorants.size());
            context.colorants = colorants.data();

            int status = KIT_BAND_RENDER;
            for (int renders = 0; status == KIT_BAND_RENDER; ++renders) {
                // renders starts at 0, so a max_again of 4 allows five calls for one band before
                // KIT_E_limitcheck.
                if (renders > page.max_again) return KIT_E_limitcheck;
                for (int p = 0; p < count_planes; ++p) {
                    const int plane = first_plane + p;
                    // Copied afresh for each rendering, so changes that finish_band or the band
                    // procedure made to the lines do not carry over into the next one.
                    render(page, plane, first, count, memory[size_t(p)]);
                    const int order = size_t(plane) < page.orders.size() ? page.orders[size_t(plane)] : plane + 1;
                    planes[size_t(p)] = {memory[size_t(p)].data(), page.bytes_per_line, memory[size_t(p)].size(),
                                         order};
                }
                // As the kit does after every rendering of a band, before the band procedure gets it.
                if (c.spec.finish_band != nullptr) {
                    c.spec.finish_band(&band);
                    band.finished = 1;
                }
                // Cleared before each call, so the log and the test of page_done see what this
                // call reported and nothing left from an earlier rendering.
                context.consumed = 0;
                context.page_done = 0;
                status = proc(&context);
                // Logged before the status is judged, so a call that ends the loop with an error
                // is recorded too.
                c.calls.push_back(
                    {band.separation, band.first_line, band.last_line, status, context.consumed, context.page_done});
            }
            if (status != KIT_BAND_CONTINUE && status != KIT_BAND_PAGE_DONE) return status;
            done = context.page_done != 0;
        }
        // A page (or plate) that its procedure never finished is a fault of the device.
        if (!done) return KIT_E_undefinedresult;
    }
    return 0;
}

const kit_band_services kServices = {create, loop};

}  // namespace

FakeBandCanvas::FakeBandCanvas() {
    g_canvas = this;
    kit_set_band_services(&kServices);
}

FakeBandCanvas::~FakeBandCanvas() {
    kit_set_band_services(nullptr);
    g_canvas = nullptr;
}

// Copies the record and releases it with kit_free, so the device's procedure must hand over memory
// that came from the kit's allocator.
int FakeBandCanvas::SetupPage() {
    if (device == nullptr || procs.pageparams == nullptr) return KIT_E_undefined;
    kit_page_device* record = procs.pageparams(device);
    if (record == nullptr) return KIT_E_VMerror;
    page_params = *record;
    kit_free(record);
    return 0;
}

int FakeBandCanvas::OutputPage() {
    if (device == nullptr || procs.output == nullptr) return KIT_E_undefined;
    // The job's process colour model is the page's, whatever the setup said.
    page_params.colour_model[0] = uint8_t(page.colour_model);
    page_params.priv = device->priv;
    return procs.output(device, &page_params);
}

int FakeBandCanvas::Resolution(kit_pagedevice_request* request) {
    if (device == nullptr || procs.hwresolution == nullptr) return 0;
    return procs.hwresolution(device, request);
}

int FakeBandCanvas::End() {
    if (device == nullptr) return 0;
    // The filters in front of the device go with it.
    kit_chain* chain = kit_current_chain();
    // Each removal overwrites rc, and the loop stops after the device, so the result is that of
    // the device's own removal and not of the filters above it.
    int rc = 0;
    while (chain != nullptr && chain->top != nullptr) {
        kit_device* top = chain->top;
        rc = kit_remove(chain, top);
        if (top == device) break;
    }
    device = nullptr;
    return rc;
}

std::vector<uint32_t> FakeBandCanvas::RasterFormatWords() const {
    std::vector<uint32_t> words;
    for (const auto& [number, bytes] : messages) {
        // Messages too short to hold a word are skipped; bytes after the first four are ignored.
        if (number != KIT_MSG_RASTER_FORMAT || bytes.size() < 4) continue;
        uint32_t word;
        std::memcpy(&word, bytes.data(), sizeof word);
        words.push_back(word);
    }
    return words;
}

}  // namespace fake_kit
