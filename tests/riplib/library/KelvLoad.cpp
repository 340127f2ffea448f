/*
 * Opens the library, plays its host and records what comes back. Start registers the callbacks
 * before it starts the library, Input and EndJob then feed jobs, and Finish or the destructor ends
 * it. The text and status callbacks get no context and find their load through the static pointer
 * in Current, while the page callbacks get the load itself as context.
 */
#include "tests/riplib/library/KelvLoad.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>

#include "core/options/qbxopt.h"

namespace kelv_test {

namespace {
template <typename T>
T Bind(void* handle, const char* name) {
    return handle != nullptr ? reinterpret_cast<T>(dlsym(handle, name)) : nullptr;
}
}  // namespace

KelvLoad::KelvLoad() : KelvLoad(std::string(KELV3NT_PATH)) {}

// A failed dlopen throws nothing: the handle stays null, Bind gives null for each export, and only
// ok() tells. Start and Input call the pointers unchecked, so test ok() first.
KelvLoad::KelvLoad(const std::string& path) : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    m_callbacks = Bind<decltype(m_callbacks)>(m_handle, "kelv_callbacks");
    m_startup = Bind<decltype(m_startup)>(m_handle, "kelv_startup");
    m_input = Bind<decltype(m_input)>(m_handle, "kelv_input");
    m_finish = Bind<decltype(m_finish)>(m_handle, "kelv_finish");
    m_qvras = Bind<decltype(m_qvras)>(m_handle, "kelv_set_qvras_callbacks");
    Current() = this;
}

KelvLoad::~KelvLoad() {
    // A load ended after a newer one started (a retired load) still reports its own end to itself.
    KelvLoad* const newest = Current();
    Current() = this;
    // The finish call runs code inside the library, so it must come before dlclose; after an
    // explicit Finish it is skipped.
    if (ok() && !m_finished) m_finish();
    if (m_handle != nullptr) dlclose(m_handle);
    // Clears the pointer if this load was the newest, so that it never dangles; otherwise the
    // newer load gets its callbacks back.
    Current() = newest == this ? nullptr : newest;
}

bool KelvLoad::ok() const { return m_callbacks && m_startup && m_input && m_finish && m_qvras; }

int KelvLoad::Start(const kelv_config& config) {
    if (m_callbacks(Out, Err, Status, nullptr, nullptr) != 0) return -1;
    m_qvras(BeginPage, NewStream, WriteBand, CloseStream, WritePage, this, nullptr);
    return m_startup(&config);
}

int KelvLoad::Input(const std::string& text) { return m_input(text.data(), int(text.size())); }
int KelvLoad::EndJob() { return m_input(nullptr, 0); }

int KelvLoad::Finish() {
    m_finished = true;
    return m_finish();
}

HostWorkers::HostWorkers(const char* count) {
    // Copied, since setenv may invalidate what getenv returned. With the variable unset, m_saved
    // stays empty and the destructor unsets it again instead of leaving an empty value.
    if (const char* saved = std::getenv("KELV_BAND_WORKERS")) m_saved = saved;
    setenv("KELV_BAND_WORKERS", count, 1);
}

HostWorkers::~HostWorkers() {
    if (m_saved) setenv("KELV_BAND_WORKERS", m_saved->c_str(), 1);
    else unsetenv("KELV_BAND_WORKERS");
}

kelv_config KelvLoad::BandRecord(const char* tmpdir, float dpi) {
    kelv_config config{};
    config.libdir = KELV_LIBDIR;
    config.tmpdir = tmpdir;
    config.device = KELV_DEVICE_BAND;
    config.bits = 1;
    config.color = KELV_COLOR_CMYK;
    config.lwdpi = dpi;
    config.separations = 1;
    config.compression = KELV_COMP_NONE;
    return config;
}

KelvLoad*& KelvLoad::Current() {
    static KelvLoad* load = nullptr;
    return load;
}

int KelvLoad::Out(const char* text, int length) {
    Current()->out.append(text, size_t(length));
    return 0;
}

int KelvLoad::Err(const char* text, int length) {
    Current()->err.append(text, size_t(length));
    return 0;
}

int KelvLoad::Status(int code) {
    KelvLoad* self = Current();
    self->statuses.push_back(code);
    const int reply = self->status_reply ? self->status_reply(code) : 0;
    // Only the first non-zero reply sets the time, so a latency measured from it covers repeated
    // aborts too.
    if (reply != 0 && !self->aborted) {
        self->aborted = true;
        self->abort_time = std::chrono::steady_clock::now();
    }
    return reply;
}

int KelvLoad::BeginPage(int, void* context) {
    auto* self = static_cast<KelvLoad*>(context);
    ++self->begun_pages;
    // The count goes up before the test, so a refused page is counted as begun and a refuse_page
    // of 0 refuses none.
    return self->begun_pages == self->refuse_page ? 1 : 0;
}

int KelvLoad::NewStream(QBXopt_db* attributes, void* context) {
    auto* self = static_cast<KelvLoad*>(context);
    StreamRecord stream;
    stream.lines = qbxopt_getint(attributes, "hpix");
    if (const char* names = qbxopt_get(attributes, "color_names")) stream.names = names;
    self->streams.push_back(stream);
    return 0;
}

int KelvLoad::WriteBand(uint8_t** planes, int nplanes, int, int lines, int, void* context) {
    auto* self = static_cast<KelvLoad*>(context);
    if (self->streams.empty()) return 1;
    StreamRecord& stream = self->streams.back();
    stream.received += lines;
    stream.planes = nplanes;
    if (nplanes > 1) {
        stream.band_memories.insert(planes[0]);
        // Takes the planes as evenly spaced and ascending in one memory: four planes 1000 bytes
        // apart count as 4000. A band of one plane has no spacing to measure and is left out.
        const size_t plane = size_t(planes[1] - planes[0]);
        stream.band_bytes = std::max(stream.band_bytes, plane * size_t(nplanes));
    }
    return 0;
}

int KelvLoad::CloseStream(void* context) {
    auto* self = static_cast<KelvLoad*>(context);
    if (!self->streams.empty()) self->streams.back().closed = true;
    return 0;
}

int KelvLoad::WritePage(void*) { return 0; }

}  // namespace kelv_test
