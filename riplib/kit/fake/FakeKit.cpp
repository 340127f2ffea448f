/*
 * Lets a test play both sides of the kit: constructing a FakeKit resets the kit and makes a
 * scripted interpreter and the object's own device chain the current ones. Interpreter calls from
 * the code under test land in free functions that reach the object through a shared pointer, log
 * most calls and pass them to optional script hooks. In the other direction, the drawing methods
 * call device procedures on the chain. Colour setters just write the graphics state, so Colour has
 * to follow for the devices to be told. RunBandLoop uses neither route and feeds a raster straight
 * to a procedure.
 */
#include "riplib/kit/fake/FakeKit.h"

#include <algorithm>
#include <cstring>

namespace fake_kit {
namespace {

// The kit that the interpreter functions below report to. They use it without a check, so it is
// set before they are registered and cleared after the final reset.
FakeKit* g_kit = nullptr;

// Clamping first keeps the result within 16 bits; adding 0.5 rounds to nearest. 0.5 gives 32768,
// and 1.0 gives 65535.5, cut to 65535.
uint16_t component(double v) { return uint16_t(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5); }

// The sizes are kept even when the hook reports failure; the last two sizes are ignored. Without a
// hook the call succeeds.
int mem_init(size_t main, size_t band, size_t, size_t) {
    g_kit->calls.push_back("mem_init");
    g_kit->main_size = main;
    g_kit->band_size = band;
    return g_kit->script.mem_init ? g_kit->script.mem_init(main, band) : 0;
}

int start(const char* command) {
    g_kit->calls.push_back("start");
    g_kit->init_command = command;
    int rc = g_kit->script.start ? g_kit->script.start(command) : 0;
    // A start that fails leaves the interpreter reported as not running.
    g_kit->running = rc == 0;
    return rc;
}

int input(const char* data, int length) {
    // The length bounds the text, so it needs no terminator and may hold zero bytes. Null data
    // counts as empty input, whatever the length.
    std::string text(data != nullptr ? data : "", data != nullptr ? size_t(length) : 0);
    g_kit->calls.push_back("input:" + text);
    return g_kit->script.input ? g_kit->script.input(text) : 0;
}

void end_job() {
    g_kit->calls.push_back("end_job");
    if (g_kit->script.end_job) g_kit->script.end_job();
}

int running() { return g_kit->running ? 1 : 0; }

void interrupt(int code) {
    g_kit->calls.push_back("interrupt:" + std::to_string(code));
    if (g_kit->script.interrupt) g_kit->script.interrupt(code);
}

void shutdown(int restart, int release) {
    g_kit->calls.push_back("shutdown:" + std::to_string(restart) + "," + std::to_string(release));
    // Cleared before the hook runs, so a hook that asks finds the interpreter stopped.
    g_kit->running = false;
    if (g_kit->script.shutdown) g_kit->script.shutdown(restart, release);
}

// Entries are matched by position, so their order must follow the members of kit_interpreter.
const kit_interpreter kScripted = {mem_init, start, input, end_job, running, interrupt, shutdown};

// The path of the last Rect, handed to fills as the current path.
int call_path(kit_chain* chain, kit_path* path) {
    int rc = kit_call(&device_procs::path, chain, path, 0);
    // Done whatever the devices returned, so Rect has nothing to release after an error.
    kit_destroy(&path->header);
    return rc;
}

}  // namespace

FakeKit::FakeKit() {
    // Comes first, so that the registrations below are made on a fresh kit and are not undone by
    // the reset.
    kit_reset();
    g_kit = this;
    kit_set_interpreter(&kScripted);
    kit_set_current_chain(&chain);
    BindPageServices(this);
}

FakeKit::~FakeKit() {
    // The devices' private records may already be gone with the test's locals, so
    // the chain is dropped without fini; reset frees the nodes with the kit memory.
    chain.top = nullptr;
    BindPageServices(nullptr);
    kit_reset();
    g_kit = nullptr;
}

void FakeKit::SetGray(double gray) {
    kit_colour& c = kit_current_gstate()->colour;
    // Replaces the whole colour, so nothing of an earlier colour space, name or tint remains; the
    // other setters do the same.
    c = kit_colour{};
    c.space = KIT_CS_GRAY;
    c.gray = component(gray);
}

void FakeKit::SetRGB(double r, double g, double b) {
    kit_colour& c = kit_current_gstate()->colour;
    c = kit_colour{};
    c.space = KIT_CS_RGB;
    c.rgb[0] = component(r);
    c.rgb[1] = component(g);
    c.rgb[2] = component(b);
}

void FakeKit::SetCMYK(double cyan, double magenta, double yellow, double black) {
    kit_colour& c = kit_current_gstate()->colour;
    c = kit_colour{};
    c.space = KIT_CS_CMYK;
    const double v[4] = {cyan, magenta, yellow, black};
    // CMYK components are held complemented: 0xFFFF is no ink.
    for (int i = 0; i < 4; ++i) c.cmyk[i] = uint16_t(65535 - component(v[i]));
}

void FakeKit::SetSeparation(const char* colorant, double tint) {
    kit_colour& c = kit_current_gstate()->colour;
    c = kit_colour{};
    c.space = KIT_CS_SEPARATION | KIT_CS_CMYK;
    c.name = kit_name(colorant);
    c.ntints = 1;
    // Unlike the CMYK components, the tint is stored uncomplemented: 1.0 becomes 65535.
    c.tints[0] = component(tint);
}

int FakeKit::Colour(int reason) { return kit_call(&device_procs::color, &chain, reason); }

int FakeKit::SetFont(kit_font* font, int reason) {
    // Stores the pointer and not a copy, so the font must live as long as the graphics state
    // refers to it.
    kit_current_gstate()->font = font;
    return kit_call(&device_procs::setfont, &chain, reason);
}

int FakeKit::Rect(double x0, double y0, double x1, double y1) {
    // Five segments: a move, three lines and the close.
    kit_path* path = kit_path_new(5);
    if (path == nullptr) return KIT_E_VMerror;
    const kit_point corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int i = 0; i < 4; ++i) {
        path->segments[i].kind = i == 0 ? KIT_SEG_MOVE : KIT_SEG_LINE;
        path->segments[i].p[0] = corners[i];
    }
    path->segments[4].kind = KIT_SEG_CLOSE;
    // The corners keep the order given, but the box is sorted: (10, 20) to (4, 8) gives {4, 8, 10,
    // 20}.
    path->bbox = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    return call_path(&chain, path);
}

int FakeKit::Fill(int rule) { return kit_call(&device_procs::fill, &chain, rule); }

int FakeKit::Stroke(float width) {
    // The record is a local, so the pointer the devices get is good for the duration of the call.
    kit_stroke_params stroke{};
    stroke.header.refcount = 1;
    stroke.width = width;
    stroke.miter_limit = 10.0f;
    return kit_call(&device_procs::stroke, &chain, &stroke);
}

int FakeKit::Clip(int kind) { return kit_call(&device_procs::clip, &chain, kind); }

int FakeKit::Text(const char* text, double x, double y) {
    kit_text t{text, int(std::strlen(text)), {x, y}};
    return kit_call(&device_procs::text, &chain, &t, 0);
}

int FakeKit::Image(kit_image& image, const std::vector<std::vector<uint8_t>>& rows) {
    int rc = kit_call(&device_procs::preimage, &chain, &image);
    for (size_t y = 0; rc == 0 && y < rows.size(); ++y) {
        kit_image_row row = kit_image_rows_of(image, int(y), 1, rows[y].data());
        // Takes the row's real size instead of the one worked out from the image, so a test can
        // send rows that are shorter or longer than the image asks for.
        row.length = int(rows[y].size());
        rc = kit_call(&device_procs::image, &chain, &image, &row);
    }
    // Runs even when preimage or a row failed, so a device can clean up after a broken image; the
    // first error is still the one returned.
    int end = kit_call(&device_procs::postimage, &chain, &image);
    return rc != 0 ? rc : end;
}

int FakeKit::Shading(kit_shading& shading, bool radial) {
    // As the interpreter does: a continued call is finished before it goes on.
    return kit_complete_call(radial ? kit_call(&device_procs::radial, &chain, &shading)
                                    : kit_call(&device_procs::linear, &chain, &shading));
}

int FakeKit::Message(uint32_t number, void* data, int length) { return kit_send_message(number, data, length); }

int FakeKit::PageStart() { return kit_call(&device_procs::page, &chain); }
int FakeKit::PageEnd() { return Message(KIT_MSG_END_PAGE); }
int FakeKit::EndJob() { return Message(KIT_MSG_END_JOB); }

int FakeKit::RunOperator(const char* name) { return kit_run_operator(kit_name(name)); }

// Cuts the raster into bands, the last one shorter if need be, and calls the procedure for each.
// Any result other than 0 or KIT_REPLY_AGAIN stops the loop and is returned. Each plane must hold
// lines * bytes_per_line bytes, since they are copied without a check.
int FakeKit::RunBandLoop(const Raster& raster, const std::function<int(kit_band*)>& proc, int max_again) {
    const int band_lines = raster.band_lines > 0 ? raster.band_lines : raster.lines;
    std::vector<std::vector<uint8_t>> buffers(raster.planes.size());
    std::vector<kit_plane> planes(raster.planes.size());
    for (int first = 0; first < raster.lines; first += band_lines) {
        const int count = std::min(band_lines, raster.lines - first);
        for (size_t p = 0; p < raster.planes.size(); ++p) {
            // With a stride of 3 and bands of 4 lines, a page of 10 lines has its last band at
            // offset 24 with 6 bytes.
            const size_t offset = size_t(first) * size_t(raster.bytes_per_line);
            const size_t bytes = size_t(count) * size_t(raster.bytes_per_line);
            buffers[p].assign(raster.planes[p].begin() + long(offset), raster.planes[p].begin() + long(offset + bytes));
            planes[p] = {buffers[p].data(), raster.bytes_per_line, bytes, int(p) + 1};
        }
        kit_band band{};
        band.first_line = first;
        band.last_line = first + count - 1;
        band.page_first = 0;
        band.page_last = raster.lines - 1;
        band.columns = raster.columns;
        band.nplanes = int(planes.size());
        band.planes = planes.data();
        band.separation = -1;
        band.last_band = first + count >= raster.lines;
        band.pass_box = {0, 0, double(raster.columns), double(raster.lines)};
        int rc = proc(&band);
        // Repeats get the same buffers, with whatever the procedure changed in them. A max_again
        // of 2 allows three calls in all; a band still asking after that is left and the loop goes
        // on.
        for (int again = 0; rc == KIT_REPLY_AGAIN && again < max_again; ++again) rc = proc(&band);
        if (rc != 0 && rc != KIT_REPLY_AGAIN) return rc;
    }
    return 0;
}

}  // namespace fake_kit
