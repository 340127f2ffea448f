/*
 * Loads the library with dlopen, registers plain functions as its callbacks and logs what they
 * receive in one process-wide recorder. A test constructs a Library, calls Start, then Job for its
 * PostScript text, and Finish; the destructor finishes if the test did not. Constructing a Library
 * wipes the recorder and the handles, so two must not be in use at once, and recorder settings
 * have to be made after construction. The remaining functions build the configurations and the job
 * texts, including small PDF files, that tests pass to Start and Job.
 */
#include "tests/riplib/devices/RealKitHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>

#include "tests/riplib/kit/gsbridge/ProgramPostScript.h"
#include "tests/support/PdfObjects.h"

namespace realkit_test {

namespace {

// A qbxras handle: the library writes the palette size into its twentieth word.
struct Handle {
    // Must stay the first member: the library gets the address of the Handle, so its writes by
    // word land in this array and not in `file`.
    int32_t record[32] = {};
    // An index, not a pointer, because the recorder's vector may move its files when another is
    // opened.
    size_t file = 0;
};
// A deque, since push_back leaves existing elements in place and the library keeps their addresses
// between calls.
std::deque<Handle> g_handles;

QbxFile& file_of(void* handle) { return recorder().files[static_cast<Handle*>(handle)->file]; }

void* qbx_open(const char* name, int, const char*, int fmtoptions) {
    Recorder& r = recorder();
    r.files.push_back({});
    r.files.back().name = name != nullptr ? name : "";
    r.files.back().fmtoptions = fmtoptions;
    g_handles.push_back({});
    g_handles.back().file = r.files.size() - 1;
    r.events.push_back("open:" + r.files.back().name);
    return &g_handles.back();
}
int qbx_close(void* handle) {
    QbxFile& f = file_of(handle);
    f.closed = true;
    recorder().events.push_back("close:" + f.name);
    return 0;
}
int qbx_geometry(void* handle, int w, int h, double, double, int bits, int samples, int kind, int unit) {
    char text[128];
    std::snprintf(text, sizeof text, "%d:%d:%d:%d:%d:%d", w, h, bits, samples, kind, unit);
    file_of(handle).geometry = text;
    // All samples of a line are packed together and rounded up to whole bytes: 10 pixels of 4
    // samples at 1 bit are 40 bits, so 47 / 8 gives 5 bytes.
    file_of(handle).line_size = (size_t(w) * size_t(samples) * size_t(bits) + 7) / 8;
    return 0;
}
int qbx_compression(void*, int, int) { return 0; }
// A line is as long as the file's geometry says, as a host's writer takes it.
int qbx_line(void* handle, const uint8_t* line, int, int plate) {
    QbxFile& f = file_of(handle);
    // Never reads past the line the geometry describes; before a geometry arrives, `line_bytes`
    // alone sets the length. With its default of 0 the stored lines are empty but can still be
    // counted.
    const size_t n = f.line_size > 0 ? std::min(recorder().line_bytes, f.line_size) : recorder().line_bytes;
    f.lines[plate].emplace_back(reinterpret_cast<const char*>(line), n);
    return 0;
}
int qbx_endplate(void* handle) {
    ++file_of(handle).end_plates;
    return 0;
}
int qbx_names(void* handle, const char* names, const void*) {
    // The names lie one after another, each with its terminator, and an empty name ends the list:
    // "Cyan\0Black\0\0" adds two.
    for (const char* n = names; *n != '\0'; n += std::strlen(n) + 1) file_of(handle).names.emplace_back(n);
    return 0;
}

int qv_begin(int, void*) { return 0; }
int qv_new_stream(QBXopt_db* db, void*) {
    QvStream s;
    char** tags = qbxopt_tags(db);
    // The tag list ends with a null pointer, and a null list counts as empty. A tag without a
    // value is recorded as an empty string.
    for (char** t = tags; t != nullptr && *t != nullptr; ++t) {
        const char* v = qbxopt_get(db, *t);
        s.attributes[*t] = v != nullptr ? v : "";
    }
    qbxopt_xfree(tags);
    recorder().streams.push_back(s);
    recorder().events.push_back("stream");
    return 0;
}
// Adds to the newest stream, so a stream must have been opened before. Lines accumulate over the
// bands (64 and then 36 make 100), while the plane count is that of the last band.
int qv_write_band(uint8_t**, int nplanes, int, int lines, int, void*) {
    QvStream& s = recorder().streams.back();
    s.planes = nplanes;
    s.lines += lines;
    return 0;
}
int qv_close(void*) {
    recorder().streams.back().closed = true;
    recorder().events.push_back("closestream");
    return 0;
}
int qv_page(void*) { return 0; }

int text_out(const char* text, int length) {
    recorder().out.append(text, size_t(length));
    return 0;
}
int text_err(const char* text, int length) {
    recorder().err.append(text, size_t(length));
    return 0;
}
int status(int code) {
    recorder().statuses.push_back(code);
    return 0;
}
int progress(const char* name, int page, int percent) {
    recorder().progress.push_back(std::string(name) + ":" + std::to_string(page) + ":" + std::to_string(percent));
    return 0;
}

}  // namespace

// Created on first use; a global is needed because most of the callbacks receive no context
// pointer.
Recorder& recorder() {
    static Recorder r;
    return r;
}

Library::Library() {
    recorder() = Recorder{};
    g_handles.clear();
    // RTLD_NOW resolves the library's undefined functions here, so a missing one makes ok() false
    // instead of stopping a later job.
    m_handle = dlopen(KELV3NT_PATH, RTLD_NOW | RTLD_LOCAL);
    m_ok = m_handle != nullptr;
}

Library::~Library() {
    if (m_handle == nullptr) return;
    // Has to come before dlclose, since the finishing code lives in the library.
    if (!m_finished) Finish();
    dlclose(m_handle);
}

// Yields null when the library does not export the name; callers test for that before calling.
template <typename T>
static T symbol(void* handle, const char* name) {
    return reinterpret_cast<T>(dlsym(handle, name));
}

// The decltype operands are not evaluated, so the header supplies the types without linking the
// test to the library. Returns -1 if an entry point is missing or the text callbacks are refused;
// otherwise the result is that of startup, which runs after registration.
int Library::Start(const kelv_config& config, bool qv) {
    auto callbacks = symbol<decltype(&kelv_callbacks)>(m_handle, "kelv_callbacks");
    auto raster = symbol<decltype(&kelv_set_raster_callbacks)>(m_handle, "kelv_set_raster_callbacks");
    auto qvras = symbol<decltype(&kelv_set_qvras_callbacks)>(m_handle, "kelv_set_qvras_callbacks");
    auto startup = symbol<decltype(&kelv_startup)>(m_handle, "kelv_startup");
    if (!callbacks || !raster || !qvras || !startup) return -1;
    if (callbacks(text_out, text_err, status, nullptr, progress) != 0) return -1;
    if (qv) qvras(qv_begin, qv_new_stream, qv_write_band, qv_close, qv_page, nullptr, nullptr);
    else
        raster(qbx_open, qbx_close, qbx_geometry, nullptr, qbx_compression, qbx_line, qbx_endplate, nullptr, qbx_names);
    return startup(&config);
}

int Library::Job(const std::string& text) {
    auto input = symbol<decltype(&kelv_input)>(m_handle, "kelv_input");
    if (!input) return -1;
    const int rc = input(text.data(), int(text.size()));
    // An empty input ends the job. The job's own result is already saved in `rc`, and what this
    // call returns is dropped.
    input(nullptr, 0);
    return rc;
}

int Library::Finish() {
    auto finish = symbol<decltype(&kelv_finish)>(m_handle, "kelv_finish");
    // Set even when the entry point is missing, so the destructor does not try again.
    m_finished = true;
    return finish ? finish() : -1;
}

kelv_config BandConfig(const char* tmpdir) {
    kelv_config config{};
    config.libdir = KELV_LIBDIR;
    config.tmpdir = tmpdir;
    config.device = KELV_DEVICE_BAND;
    config.bits = 1;
    config.color = KELV_COLOR_CMYK;
    config.lwdpi = 72.0f;
    config.compression = KELV_COMP_NONE;
    return config;
}

kelv_config DualresConfig(const char* tmpdir, float lwdpi, float ctdpi) {
    // Bit depth, CMYK and no compression carry over from the band record; the device and the 72
    // dpi are replaced.
    kelv_config config = BandConfig(tmpdir);
    config.device = KELV_DEVICE_DUALRES;
    config.lwdpi = lwdpi;
    config.ctdpi = ctdpi;
    config.ofn = "page%p%n";
    config.format = 3;
    return config;
}

// Spots follow the four process plates in the order given. The newline after the body keeps a
// comment on its last line from swallowing text appended later.
std::string PageJob(const std::vector<std::string>& spots, double width, double height, const std::string& body) {
    std::vector<gsbridge_test::Channel> channels;
    for (const char* process : {"Cyan", "Magenta", "Yellow", "Black"}) channels.push_back({process, process});
    for (const std::string& spot : spots) channels.push_back({spot, spot});
    char size[128];
    std::snprintf(size, sizeof size, "<< /PageSize [%g %g] >> setpagedevice\n", width, height);
    return gsbridge_test::ChannelsText(channels, false) + "\n" + size + body + "\n";
}

std::string OnePagePdf(const std::string& content, const std::string& resources,
                       const std::vector<std::string>& objects) {
    // The position in this list is the object number that the references rely on: catalogue 1,
    // page tree 2, page 3, content 4. Inserting one in front would break them. /Length leaves out
    // the newlines around the content.
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources " + resources + " /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    bodies.insert(bodies.end(), objects.begin(), objects.end());
    return tess_test::PdfFromObjects(bodies);
}

std::string PdfJob(const std::string& path, const std::string& pdf) {
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // job can read it.
    std::ofstream(path, std::ios::binary) << pdf;
    std::vector<gsbridge_test::Channel> channels;
    for (const char* process : {"Cyan", "Magenta", "Yellow", "Black"}) channels.push_back({process, process});
    return gsbridge_test::ChannelsText(channels, false) + "\n" + gsbridge_test::PdfFileText(path) +
           gsbridge_test::PdfPageText(0, {100, 100, 0, 0, 1, 1}) + "pop\n";
}

}  // namespace realkit_test
