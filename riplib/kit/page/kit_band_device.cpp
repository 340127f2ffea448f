#include "riplib/kit/page/kit_band_device.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>
#include <utility>

#include "riplib/kit/api/kit_interpreter.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/dlist/kit_dlist.h"
#include "riplib/kit/page/kit_band_record.h"
#include "riplib/kit/page/kit_band_scheduler.h"
#include "riplib/kit/page/kit_band_sink.h"
#include "riplib/kit/page/kit_band_state.h"
#include "riplib/kit/page/kit_raster_format.h"

BandCanvas* g_band_canvas = nullptr;

namespace {

const char* const kProcessNames[3][4] = {
    {"Red", "Green", "Blue", nullptr}, {"Gray", nullptr}, {"Cyan", "Magenta", "Yellow", "Black"}};

std::vector<std::string> process_colorants(int model) {
    const int index = model == KIT_MODEL_RGB ? 0 : model == KIT_MODEL_GRAY ? 1 : 2;
    std::vector<std::string> names;
    for (const char* n : kProcessNames[index]) {
        if (n != nullptr) names.emplace_back(n);
    }
    return names;
}

}  // namespace

std::vector<const kit_nameobj*> kit_band_page_colorants(const BandCanvas& c) {
    const kit_raster_layout& layout = c.layout;
    // A device may change the page's colour model for a pass (a gray contone
    // pass of a CMYK page): its process colorants are then the pass's.
    const int model = c.page.colour_model[0] != 0 ? c.page.colour_model[0] : c.job.colour_model;
    const bool job_colorants = model == c.job.colour_model && !c.job.colorants.empty();
    const std::vector<std::string> names =
        layout.separated ? (job_colorants ? c.job.colorants : process_colorants(model))
                         : process_colorants(layout.colour_model != 0 ? layout.colour_model : model);
    std::vector<const kit_nameobj*> colorants;
    for (const std::string& n : names) colorants.push_back(kit_name(n.c_str()));
    kit_set_device_separations(colorants.data(), int(colorants.size()));
    return colorants;
}

namespace {

kit_device* create(const kit_band_canvas_procs* procs, void* priv, const kit_bandspec* spec,
                   const device_procs* const* filters) {
    kit_chain* chain = kit_current_chain();
    if (chain == nullptr || procs == nullptr || g_band_canvas != nullptr) return nullptr;
    auto* c = new (std::nothrow) BandCanvas;
    if (c == nullptr) return nullptr;
    if (spec != nullptr) c->spec = *spec;
    c->renderers.workers = kit_band_workers(c->spec);
    c->renderers.buffers = kit_band_buffers(c->spec, c->renderers.workers);
    c->list = kit_dlist_new();
    c->store_limit = kit_band_store_limit(c->spec, c->renderers.buffers);
    c->spill_name = kit_band_spill_name(spec != nullptr ? spec->temp_folder : nullptr);
    if (c->list == nullptr || kit_dlist_set_store(c->list, c->store_limit, c->spill_name.c_str()) != 0) {
        kit_dlist_free(c->list);
        delete c;
        return nullptr;
    }
    c->procs = *procs;
    c->sink.page = &c->sink_page;
    g_band_canvas = c;
    kit_device* last = chain->top;
    while (last != nullptr && last->next != nullptr) last = last->next;
    kit_device* node = nullptr;
    const int rc = last == nullptr ? kit_install(chain, &kit_band_record_procs, priv, &node)
                                   : kit_insert_after(chain, last, &kit_band_record_procs, priv, &node);
    if (rc != 0) {
        // The init slot refused; fini never ran.
        kit_dlist_free(c->list);
        delete c;
        g_band_canvas = nullptr;
        return nullptr;
    }
    c->node = node;
    c->sink_page.node = node;
    // The painter first, then the filters over it from the last entry, so that
    // the first entry gets the played-back page first.
    size_t count = 0;
    while (filters != nullptr && filters[count] != nullptr) ++count;
    c->filters.assign(filters, filters + count);
    int installed = kit_install(&c->playback, &kit_band_sink_procs, &c->sink, nullptr);
    for (size_t i = count; installed == 0 && i > 0; --i)
        installed = kit_install(&c->playback, filters[i - 1], nullptr, nullptr);
    if (installed != 0) {
        // No device: the record stays the caller's, so its end procedure must not run.
        c->procs.end = nullptr;
        kit_remove(chain, node);
        return nullptr;
    }
    return node;
}

// The memory of a display list that may stay beside the next page's while its
// page is in flight (a page of text at 300 dpi holds 2 MiB); a larger one is
// out before the next page is recorded.
constexpr size_t kFlightListBytes = size_t(32) << 20;

int loop(kit_device* device, kit_band_proc proc) {
    if (g_band_canvas == nullptr || device != g_band_canvas->node || proc == nullptr) return KIT_E_undefined;
    BandCanvas& c = *g_band_canvas;
    if (c.geometry.columns <= 0 || c.geometry.lines <= 0) return KIT_E_rangecheck;
    bool again = true;
    int rc = 0;
    c.rendering = true;
    // Each pass plays the whole recorded page again; a device that never stops asking is a fault.
    for (int pass = 0; rc == 0 && again; ++pass) {
        if (pass > 8) {
            rc = KIT_E_limitcheck;
            break;
        }
        if (pass > 0 || !c.next_page_follows) {
            rc = kit_band_render_pass(c, device, proc, &again);
            continue;
        }
        // The page's bands may be handed while the next page is recorded, its
        // list kept beside the next one's where it holds no more than a bound.
        BandFlight run = kit_band_pass_begin(c, device, proc, kFlightListBytes);
        if (kit_band_pass_flying(*run)) {
            c.flight = std::move(run);
            break;
        }
        rc = kit_band_pass_result(*run);
        again = kit_band_pass_again(*run);
    }
    // The band procedure may have ended the device with its page.
    if (g_band_canvas == &c) c.rendering = false;
    return rc;
}

// The colour the kit erases the page with: no ink on any plate.
kit_colour erase_colour() {
    kit_colour colour{};
    colour.space = KIT_CS_GRAY;
    colour.gray = 0xFFFF;
    colour.rgb[0] = colour.rgb[1] = colour.rgb[2] = 0xFFFF;
    colour.cmyk[0] = colour.cmyk[1] = colour.cmyk[2] = colour.cmyk[3] = 0xFFFF;
    colour.erase = 1;
    return colour;
}

int erase() {
    kit_chain* chain = kit_current_chain();
    if (g_band_canvas == nullptr || chain == nullptr) return KIT_E_undefined;
    int rc = kit_call(&device_procs::page, chain);
    if (rc != 0) return rc;
    const kit_page_geometry& g = g_band_canvas->geometry;
    const kit_box page = {0, 0, double(g.columns), double(g.lines)};
    kit_path* path = kit_path_rect(&page);
    if (path == nullptr) return KIT_E_VMerror;
    kit_gstate* gs = kit_current_gstate();
    const kit_gstate saved = *gs;
    gs->colour = erase_colour();
    gs->paint.flags &= ~uint32_t(KIT_PAINT_OVERPRINT_FILL | KIT_PAINT_OVERPRINT_STROKE | KIT_PAINT_OPM);
    rc = kit_call(&device_procs::color, chain, 0);
    if (rc == 0) rc = kit_call(&device_procs::path, chain, path, 0);
    if (rc == 0) rc = kit_call(&device_procs::fill, chain, 0);
    *gs = saved;
    kit_destroy(&path->header);
    return rc;
}

const kit_band_services kServices = {create, loop, erase};

constexpr size_t kDefaultBandBytes = 8u << 20;
constexpr int kMaxBandWorkers = 64;

// Mirroring and quarter turns act on the page in its default user space, so
// device space keeps its origin at the top-left corner of the turned page: the
// page is mirrored left to right first, then turned counter-clockwise as it
// lies (Orientation 1: its top edge goes to the left).
kit_matrix page_matrix(const kit_job_page& job, double width_pt, double height_pt, double sx, double sy) {
    // User space (y up) to a page of the job's size with y down, in points.
    kit_matrix m = {1, 0, 0, -1, 0, height_pt};
    double w = width_pt, h = height_pt;
    if (job.mirror) m = {-m.a, m.b, -m.c, m.d, w - m.tx, m.ty};
    for (int turn = 0; turn < (job.orientation & 3); ++turn) {
        // A quarter turn counter-clockwise: (x, y) -> (y, w - x) in y-down page space.
        m = {m.b, -m.a, m.d, -m.c, m.ty, w - m.tx};
        std::swap(w, h);
    }
    return {m.a * sx, m.b * sy, m.c * sx, m.d * sy, m.tx * sx, m.ty * sy};
}

// A root's folder with a closing '/'; empty when the root is unknown or not set.
std::string root_folder(const std::string& name) {
    const kit_root* root = kit_find_root(name.c_str());
    if (root == nullptr || root->path == nullptr || *root->path == '\0') return {};
    std::string folder = root->path;
    if (folder.back() != '/') folder += '/';
    return folder;
}

int pixels(double points, double resolution) { return int(std::ceil(points * resolution / 72.0 - 1e-6)); }

// A size of the band description; unset, the default band size.
size_t or_default(int size) { return size > 0 ? size_t(size) : kDefaultBandBytes; }

// A band renderer's band memory.
size_t band_memory(const kit_bandspec& spec) { return or_default(spec.size_mode == 1 ? spec.size1 : spec.size2); }

}  // namespace

int kit_band_lines(const kit_bandspec& spec, size_t line_bytes, int page_lines, size_t reserved) {
    const size_t memory = band_memory(spec);
    const size_t band_bytes = memory - std::min(reserved, memory);
    const size_t lines = line_bytes > 0 ? band_bytes / line_bytes : size_t(page_lines);
    return int(std::clamp<size_t>(lines, 1, size_t(std::max(page_lines, 1))));
}

namespace {

// A page of little content: its display list holds less than this.
constexpr size_t kSmallList = size_t(1) << 20;
// The band memories whose memory a small page's band memories share at most.
constexpr int kSmallPageMemories = 2;

}  // namespace

int kit_band_shared_lines(const kit_bandspec& spec, size_t line_bytes, int workers, int memories, size_t list_bytes,
                          int lines) {
    if (list_bytes >= kSmallList || workers <= 1 || memories <= 1 || line_bytes == 0) return lines;
    const size_t shared_memories = size_t(std::clamp(workers / 2, 1, kSmallPageMemories));
    const size_t shared = band_memory(spec) * shared_memories / (size_t(memories) * line_bytes);
    return int(std::clamp<size_t>(shared, size_t(std::min(lines, kit_band_small_page_lines)), size_t(lines)));
}

int kit_band_crowded_lines(int memories, int page_lines, size_t list_bytes, double object_lines, int lines) {
    if (list_bytes < kSmallList || object_lines > kit_band_small_object_lines || memories <= 1) return lines;
    const int quarter = page_lines / 4 / memories / kit_band_small_page_lines * kit_band_small_page_lines;
    return std::clamp(quarter, std::min(lines, kit_band_small_page_lines), lines);
}

int kit_band_page_workers(int workers, size_t list_bytes, size_t plate_bytes) {
    if (list_bytes >= kSmallList) return workers;
    const size_t shares = (plate_bytes + kit_band_worker_plate_bytes - 1) / kit_band_worker_plate_bytes;
    const size_t most = std::max(size_t(kit_band_small_page_workers), shares);
    return int(std::min(size_t(workers), most));
}

size_t kit_band_outline_bytes(const kit_bandspec& spec) { return band_memory(spec) / 4; }

size_t kit_band_store_limit(const kit_bandspec& spec, int memories) {
    if (spec.size_mode == 1) return or_default(spec.size2);
    const size_t bands = band_memory(spec) * size_t(std::max(memories, 1));
    const size_t total = spec.size1 > 0 ? size_t(spec.size1) : bands;
    return total > bands ? total - bands : 0;
}

namespace {

// How many band memories of the band size a total size holds beside the display
// list: as many as asked for keep one band's worth for it at least; one per
// core keeps half the total for it, so that a page's list does not spill for
// want of room on a machine of many cores. No total: no bound.
long long band_room(const kit_bandspec& spec) {
    if (spec.size_mode != 0 || spec.size1 <= 0) return LLONG_MAX;
    const auto band = static_cast<long long>(band_memory(spec));
    return spec.workers > 0 ? spec.size1 / band - 1 : spec.size1 / 2 / band;
}

}  // namespace

int kit_band_workers(const kit_bandspec& spec) {
    int workers = spec.workers > 0 ? spec.workers : int(std::thread::hardware_concurrency());
    workers = std::clamp(workers, 1, kMaxBandWorkers);
    // Beside a total size every worker's band memory comes out of the total.
    return int(std::clamp<long long>(band_room(spec), 1, workers));
}

int kit_band_buffers(const kit_bandspec& spec, int workers) {
    if (workers <= 1) return 1;
    const int more = std::max(2, workers / 4);
    return int(std::clamp<long long>(band_room(spec), workers, workers + more));
}

namespace {

// A large page's band memories together: within a quarter of its plates and
// this at most.
constexpr size_t kLargePageRingShare = 4;
constexpr size_t kLargePageRingBytes = size_t(48) << 20;

}  // namespace

int kit_band_most_buffers(const kit_bandspec& spec, int workers) {
    if (workers <= 1 || band_room(spec) != LLONG_MAX) return kit_band_buffers(spec, workers);
    return 2 * workers;
}

int kit_band_large_page_buffers(const kit_bandspec& spec, int workers, int memories, size_t list_bytes,
                                double object_lines, size_t band_bytes, size_t plate_bytes) {
    if (list_bytes < kSmallList || object_lines <= kit_band_small_object_lines || band_bytes == 0) return memories;
    const size_t room = std::min(plate_bytes / kLargePageRingShare, kLargePageRingBytes);
    const size_t fits = std::min(room / band_bytes, size_t(kit_band_most_buffers(spec, workers)));
    return std::max(memories, int(fits));
}

std::string kit_band_spill_name(const char* temp) {
    std::string temp_folder = root_folder("%temp%");
    if (temp_folder.empty()) temp_folder = "/tmp/";
    if (temp == nullptr || *temp == '\0') return temp_folder + "kelvdlXXXXXX";
    const char* end = *temp == '%' ? std::strchr(temp + 1, '%') : nullptr;
    if (end == nullptr) return temp;
    const std::string folder = root_folder(std::string(temp, end + 1));
    return (folder.empty() ? temp_folder : folder) + (end + 1);
}

void kit_band_device_register() { kit_set_band_services(&kServices); }

bool kit_band_device_current() {
    kit_chain* chain = kit_current_chain();
    if (g_band_canvas == nullptr || chain == nullptr) return false;
    for (kit_device* d = chain->top; d != nullptr; d = d->next) {
        if (d == g_band_canvas->node) return true;
    }
    return false;
}

int kit_band_page_begin(const kit_job_page& job, kit_page_geometry* geometry) {
    if (!kit_band_device_current()) return KIT_E_undefined;
    BandCanvas& c = *g_band_canvas;
    // The list holds what came down the chain since the last page was out (the
    // page's comments and messages); it is emptied when the page is out.
    c.SetCurrentPath(nullptr);
    c.job = job;
    c.sink_page.contone_bands = false;
    // The layout stays the one the device last asked for: a whole-page device
    // asks once, when it is opened.
    kit_page_device* record = c.procs.pageparams != nullptr ? c.procs.pageparams(c.node) : nullptr;
    if (record == nullptr) return KIT_E_VMerror;
    c.page = *record;
    kit_free(record);

    // Roll media takes the job's page size at the device's resolution; cut media
    // keeps its own size and resolution.
    const bool roll = (c.page.flags & KIT_PD_ROLL) != 0;
    // A device that gives its resolution only in one of the two records (the
    // whole-page device gives it with its media) renders at that one.
    double xres = roll ? c.page.xres : c.page.media.xres;
    double yres = roll ? c.page.yres : c.page.media.yres;
    if (xres <= 0) xres = roll ? c.page.media.xres : c.page.xres;
    if (yres <= 0) yres = roll ? c.page.media.yres : c.page.yres;
    if (xres <= 0) xres = job.xres > 0 ? job.xres : 72.0;
    if (yres <= 0) yres = job.yres > 0 ? job.yres : xres;
    double width = roll || c.page.media.width_pt <= 0 ? job.width_pt : c.page.media.width_pt;
    double height = roll || c.page.media.height_pt <= 0 ? job.height_pt : c.page.media.height_pt;
    if (width <= 0 || height <= 0) return KIT_E_rangecheck;
    c.page.media.width_pt = width;
    c.page.media.height_pt = height;
    if (job.orientation & 1) std::swap(width, height);
    // A page of more pixels a side than a line number holds (a PDF's media box
    // may say anything) is refused.
    if (!(width * xres / 72.0 < INT_MAX && height * yres / 72.0 < INT_MAX)) return KIT_E_limitcheck;
    kit_page_geometry g;
    g.xres = xres;
    g.yres = yres;
    g.columns = pixels(width, xres);
    g.lines = pixels(height, yres);
    g.user_to_device = page_matrix(job, c.page.media.width_pt, c.page.media.height_pt, xres / 72.0, yres / 72.0);
    c.geometry = g;
    c.page.xres = xres;
    c.page.yres = yres;
    c.page.colour_model[0] = uint8_t(job.colour_model);
    c.page.clip[0] = 0;
    c.page.clip[1] = g.columns;
    c.page.clip[2] = 0;
    c.page.clip[3] = g.lines;
    c.page.priv = c.node->priv;
    if (geometry != nullptr) *geometry = g;
    kit_band_page_colorants(c);  // the filters that record the page ask about them
    return erase();
}

kit_raster_layout kit_band_device_layout() {
    return g_band_canvas != nullptr ? g_band_canvas->layout : kit_raster_layout{1, 1, 1, 0};
}

int kit_band_page_end(bool next_page_follows) {
    if (!kit_band_device_current()) return KIT_E_undefined;
    BandCanvas& c = *g_band_canvas;
    // The page before is out first; when it failed, this one is not output.
    int rc = kit_band_flight_finish();
    // Filters that hold objects back give them up before the page is rendered.
    if (rc == 0) rc = kit_send_message(KIT_MSG_RELEASE, nullptr, 0);
    c.SetCurrentPath(nullptr);
    c.next_page_follows = next_page_follows && c.spec.overlap != 0;
    if (rc == 0 && c.procs.output != nullptr) rc = c.procs.output(c.node, &c.page);
    if (g_band_canvas == nullptr) return rc;
    c.next_page_follows = false;
    c.sink_page.contone_bands = false;
    // The page is out, in flight or failed: every device of both chains hears
    // that it ended (those that play a page in flight back are the workers' own).
    const int ended = kit_send_message(KIT_MSG_END_PAGE, nullptr, 0);
    if (g_band_canvas == nullptr) return rc != 0 ? rc : ended;
    if (!c.flight) {
        kit_dlist_clear(c.list);
        return rc != 0 ? rc : ended;
    }
    // The next page is recorded into the other list.
    if (c.spare_list == nullptr) {
        c.spare_list = kit_dlist_new();
        if (c.spare_list != nullptr && kit_dlist_set_store(c.spare_list, c.store_limit, c.spill_name.c_str()) != 0) {
            kit_dlist_free(c.spare_list);
            c.spare_list = nullptr;
        }
    }
    if (c.spare_list == nullptr) {
        // Without memory for it the page is handed out now.
        const int handed = kit_band_flight_finish();
        return rc != 0 ? rc : handed != 0 ? handed : ended;
    }
    std::swap(c.list, c.spare_list);
    return rc != 0 ? rc : ended;
}

namespace {

// Hands the bands of the page in flight (all of them when `wait`); when they
// are out, its list is emptied for the page after next.
void hand_flight(BandCanvas& c, bool wait) {
    BandPassRun& run = *c.flight;
    const bool rendering = c.rendering;
    c.rendering = true;  // what the band procedure sends is for the playback chain
    const bool over = kit_band_pass_hand(run, wait);
    // The band procedure may have ended the device.
    if (g_band_canvas != &c) return;
    c.rendering = rendering;
    if (!over) return;
    c.flight_result = kit_band_pass_result(run);
    kit_dlist* list = kit_band_pass_list(run);
    c.flight.reset();
    kit_dlist_clear(list);
}

}  // namespace

void kit_band_flight_advance() {
    BandCanvas* c = g_band_canvas;
    if (c != nullptr && c->flight) hand_flight(*c, false);
}

int kit_band_flight_finish() {
    BandCanvas* c = g_band_canvas;
    if (c == nullptr) return 0;
    if (c->flight) hand_flight(*c, true);
    if (g_band_canvas != c || c->flight) return 0;  // from within its own handing: it goes on there
    const int rc = c->flight_result;
    c->flight_result = 0;
    return rc;
}

bool kit_band_flight_pending() { return g_band_canvas != nullptr && g_band_canvas->flight != nullptr; }
