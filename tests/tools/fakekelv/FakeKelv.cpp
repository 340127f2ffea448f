// A scripted libkelv3nt.so for tests: records every call and drives the callbacks the way the
// real library does, from the script that the test program holds.
#include <dlfcn.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/options/qbxopt.h"
#include "riplib/api/kelv3nt.h"
#include "tests/tools/fakekelv/FakeKelvHost.h"

namespace {

// What the host has registered, kept for kelv_input to call. It belongs to the library's own data,
// so it starts afresh after a real unload, while script and record stay with the test program.
struct Callbacks {
    kelv_text_fn out = nullptr, err = nullptr;
    kelv_status_fn status = nullptr;
    kelv_progress_fn progress = nullptr;
    qvras_beginpage_fn beginPage = nullptr;
    qvras_newstream_fn newStream = nullptr;
    qvras_writeband_fn writeBand = nullptr;
    qvras_closestream_fn closeStream = nullptr;
    void* context = nullptr;
    QBXopt_db* hostOptions = nullptr;
    // Pages are written only while this is set, which needs the full set of QVRAS callbacks.
    bool qv = false;
    size_t pagesWritten = 0;  // each scripted page comes out once per load, at the next input
};
Callbacks g;

FakeKelvHost* Host() {
    // Used when the program exports no fake_kelv_host: its default script answers 0 and has no
    // pages, so the library still loads and runs.
    static FakeKelvHost none;
    using Get = FakeKelvHost* (*)();
    // Looked up by name in the global scope, so the program must export the function dynamically;
    // linking it in is not enough.
    auto get = reinterpret_cast<Get>(dlsym(RTLD_DEFAULT, "fake_kelv_host"));
    return get ? get() : &none;
}

void Record(const std::string& call) { Host()->record.calls.push_back(call); }

// Callers record the call first, so it shows in the record even when it throws. An empty throwIn
// matches none of the names passed here.
void MaybeThrow(const char* call) {
    if (Host()->script.throwIn == call) throw std::runtime_error(std::string("fake fault in ") + call);
}

// The text goes out with its length and without a promise of a closing NUL to the callback; empty
// text makes no call.
void Text(kelv_text_fn fn, const std::string& text) {
    if (fn && !text.empty()) fn(text.data(), int(text.size()));
}

// Cyan and Black give "Cyan|Black"; no inks give an empty string.
std::string Join(const std::vector<std::string>& inks) {
    std::string names;
    for (const std::string& ink : inks) names += (names.empty() ? "" : "|") + ink;
    return names;
}

// 0, or the failing callback's result.
int WritePage(const FakeKelvPage& page, int number) {
    FakeKelvRecord& record = Host()->record;
    QBXopt_db* a = qbxopt_initialize(nullptr, 0);
    // Rows are padded to whole bytes: 64 pixels take 8 bytes and 65 take 9. The input_line_stride
    // attribute states the same in bits, 64 and 72.
    const int stride = (page.width + 7) / 8;
    const std::pair<const char*, std::string> attributes[] = {
        {"name", page.name},
        {"samplesperpixel", std::to_string(page.inks.size())},
        {"wpix", std::to_string(page.width)},
        {"hpix", std::to_string(page.height)},
        {"bitspersample", "1"},
        {"resunits", "inches"},
        {"wres", std::to_string(page.resolution)},
        {"hres", std::to_string(page.resolution)},
        {"color_names", Join(page.inks)},
        {"input_line_stride", std::to_string(stride * 8)},
    };
    for (const auto& [key, value] : attributes) qbxopt_put(a, key, value.c_str());
    // The page's own attributes are put after the standard ones, under whatever keys the test
    // chose.
    for (const auto& [key, value] : page.attributes) qbxopt_put(a, key.c_str(), value.c_str());
    // As the library does, the host's option store joins every page's attributes.
    if (g.hostOptions) qbxopt_merge(a, g.hostOptions);
    int result = g.beginPage(0, g.context);
    record.calls.push_back("beginpage " + std::to_string(result));
    result = g.newStream(a, g.context);
    record.calls.push_back("newstream " + std::to_string(result));
    int line = 0;
    // A result other than 0 from newStream or from a band ends the loop, and then closeStream is
    // not called either.
    for (size_t band = 0; result == 0 && band < page.bandHeights.size(); ++band) {
        const int lines = page.bandHeights[band];
        // One plane for each ink, as large as this band: 8 bytes by 16 lines are 128 bytes. The
        // planes die at the end of the pass, so a callback that needs the pixels later must copy
        // them.
        std::vector<std::vector<uint8_t>> planes(page.inks.size(), std::vector<uint8_t>(size_t(stride * lines)));
        std::vector<uint8_t*> pointers;
        for (size_t p = 0; p < planes.size(); ++p) {
            // The pattern takes the line of the page, line + y, so it runs on across bands and
            // does not depend on how the page was divided.
            for (int y = 0; y < lines; ++y)
                for (int x = 0; x < stride; ++x)
                    planes[p][size_t(y * stride + x)] = FakeKelvByte(int(p), line + y, x, page.width);
            pointers.push_back(planes[p].data());
        }
        result = g.writeBand(pointers.data(), int(pointers.size()), line, lines, 0, g.context);
        record.calls.push_back("writeband " + std::to_string(line) + " " + std::to_string(lines) + " -> " +
                               std::to_string(result));
        // Advanced before the progress report, which therefore counts the band just taken: after 8
        // of 16 lines it says 50. The page height must not be 0 here.
        line += lines;
        if (g.progress && result == 0)
            g.progress(page.inks.empty() ? "" : page.inks[0].c_str(), number, line * 100 / page.height);
    }
    if (result == 0) {
        result = g.closeStream(g.context);
        record.calls.push_back("closestream " + std::to_string(result));
    }
    qbxopt_free(a);
    return result;
}

// Runs when the loader maps the library, so opening it again while it is still loaded does not
// count.
__attribute__((constructor)) void Loaded() { ++Host()->record.loads; }
__attribute__((destructor)) void Unloaded() { ++Host()->record.unloads; }

}  // namespace

extern "C" {

const uint32_t DLLVERSION = 0x0540;
const uint32_t SVNVERSION = 1;

// The message callback is accepted but not kept, as the script has nothing to send through it.
KELV_EXPORT int kelv_callbacks(kelv_text_fn out, kelv_text_fn err, kelv_status_fn status, kelv_message_fn,
                               kelv_progress_fn progress) {
    Record("kelv_callbacks");
    g.out = out;
    g.err = err;
    g.status = status;
    g.progress = progress;
    return Host()->script.callbacksResult;
}

KELV_EXPORT int kelv_startup(const kelv_config* config) {
    Record("kelv_startup");
    MaybeThrow("startup");
    FakeKelvRecord& record = Host()->record;
    // Copies just the part that the library knows, kelv_config_library_size bytes, so config must
    // be at least that large.
    std::memcpy(&record.config, config, kelv_config_library_size);
    // The copied record still points to the host's strings, which may be gone when the test looks,
    // so their texts are kept too; a null becomes an empty string.
    record.libdir = config->libdir ? config->libdir : "";
    record.tmpdir = config->tmpdir ? config->tmpdir : "";
    return Host()->script.startupResult;
}

KELV_EXPORT int kelv_startup_qbxopt(QBXopt_db*) { return 2; }
KELV_EXPORT int kelv_configure(const kelv_config*) { return 0; }

// Each call plays the script in a fixed order: keep the bytes, send the status codes, then the
// text, then the pages not yet written. Status codes and text are sent again at the next call,
// pages are not.
KELV_EXPORT int kelv_input(const char* data, int length) {
    Record("kelv_input " + std::to_string(length));
    MaybeThrow("input");
    FakeKelvHost& host = *Host();
    if (data) host.record.input.append(data, size_t(length));
    for (int code : host.script.statusCodes) {
        // Without a status callback the answer counts as 0, to go on.
        const int answer = g.status ? g.status(code) : 0;
        host.record.calls.push_back("status " + std::to_string(code) + " -> " + std::to_string(answer));
        // Text and pages are left out for this call, and a later call starts again with the first
        // code.
        if (answer != 0) return 5;  // the host aborted the job: it is flushed
    }
    Text(g.out, host.script.outText);
    Text(g.err, host.script.errText);
    if (g.qv)
        while (g.pagesWritten < host.script.pages.size()) {
            // Counted before it is written, so a page that a callback refused is not tried again
            // at the next input. The call still returns inputResult.
            const size_t page = g.pagesWritten++;
            if (WritePage(host.script.pages[page], int(page) + 1) != 0) break;
        }
    return host.script.inputResult;
}

KELV_EXPORT int kelv_finish(void) {
    Record("kelv_finish");
    MaybeThrow("finish");
    return Host()->script.finishResult;
}

KELV_EXPORT int kelv_set_raster_callbacks(qbxras_open_fn open, qbxras_close_fn close, qbxras_geometry_fn geometry,
                                          qbxras_lwpalette_fn palette, qbxras_compression_fn compression,
                                          qbxras_writeline_fn writeLine, qbxras_endplate_fn endPlate,
                                          qbxras_outputname_fn outputName, qbxras_names_fn names) {
    Record("kelv_set_raster_callbacks");
    // Recorded for the test to inspect; this library does not call them itself.
    Host()->record.qbx = {open, close, geometry, palette, compression, writeLine, endPlate, outputName, names};
    // The two kinds of output exclude each other: registering these callbacks switches the pages
    // off until QVRAS callbacks are set again.
    g.qv = false;
    Host()->record.qvras = false;
    return 0;
}

KELV_EXPORT int kelv_set_raster_callbacksEx(qbxras_open_fn, qbxras_close_fn, qbxras_geometry_fn, qbxras_lwpalette_fn,
                                            qbxras_compression_fn, qbxras_writeline_fn, qbxras_endplate_fn,
                                            qbxras_outputname_fn, qbxras_names_fn, qbxras_palette_fn,
                                            qbxras_writeblock_fn) {
    return 0;
}

#ifndef FAKE_KELV_NO_QVRAS
// Left out when FAKE_KELV_NO_QVRAS is defined, which gives a library where looking up this
// function fails.
KELV_EXPORT int kelv_set_qvras_callbacks(qvras_beginpage_fn beginPage, qvras_newstream_fn newStream,
                                         qvras_writeband_fn writeBand, qvras_closestream_fn closeStream,
                                         qvras_writepage_fn writePage, void* context, QBXopt_db* hostOptions) {
    g.beginPage = beginPage;
    g.newStream = newStream;
    g.writeBand = writeBand;
    g.closeStream = closeStream;
    g.context = context;
    // Kept as a pointer and read for each page, so the host's store must stay alive while input is
    // fed.
    g.hostOptions = hostOptions;
    // One null among the five switches the output off. writePage must be given, although it is not
    // kept or called.
    g.qv = beginPage && newStream && writeBand && closeStream && writePage;
    Host()->record.qvras = g.qv;
    Record(std::string("kelv_set_qvras_callbacks ") + (g.qv ? "on" : "off"));
    return 0;
}
#endif

}  // extern "C"
