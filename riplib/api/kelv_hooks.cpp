#include "riplib/api/kelv_hooks.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "riplib/api/kelv_devices.h"
#include "riplib/api/kelv_state.h"
#include "riplib/kit/api/kit_errors.h"

namespace {

constexpr size_t kPageBytes = 4096;
// Far beyond any machine's memory, and small enough that the byte count never
// overflows: 2^24 pages are 64 GiB.
constexpr size_t kMaxPages = size_t(1) << 24;
constexpr size_t kSideSize = 0x1000000;

kit_root g_roots[] = {
    {"%os%", nullptr, {0, 0}, KIT_FS_OS},
    {"%font%", nullptr, {0, 0}, KIT_FS_OS},
    {"%resource%", nullptr, {0, 0}, KIT_FS_OS},
    {"%lib%", nullptr, {0, 0}, KIT_FS_OS},
    {"%default%", nullptr, {0, 0}, KIT_FS_OS},
    {"%temp%", nullptr, {0, 0}, KIT_FS_OS},
    {"%ram%", nullptr, {0, 0}, KIT_FS_RAM},
    {"%disk0%", nullptr, {0, 0}, KIT_FS_DISK},
    {"%distlib%", nullptr, {0, 0}, KIT_FS_OS},
    {"%xlatlib%", nullptr, {0, 0}, KIT_FS_OS},
    {"%atmfont%", nullptr, {0, 0}, KIT_FS_OS},
    {"%ttfont%", nullptr, {0, 0}, KIT_FS_OS},
    {nullptr, nullptr, {0, 0}, 0},
};

// Besides every hundredth (or nine in ten) of its calls, a poll hook asks the
// host whenever this much time has passed since it last asked: the kit polls
// at many fine points (input pieces, page interpretation, bands), so the host's
// cancel is seen within about this time whatever the job does.
constexpr int64_t kPollIntervalNs = 50'000'000;

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool poll_due() { return now_ns() - kelv_state().last_poll_ns >= kPollIntervalNs; }

// Stops the running job as the host's abort does.
void stop_job() {
    kelv_library_state& s = kelv_state();
    s.abort = true;
    kit_interrupt(KIT_E_interrupt);
}

// Calls one of the host's callbacks. The kit and the interpreter below cannot
// unwind: a callback that throws stops the job, and its exception goes no
// further; the call then gives `failed`.
template <class F, class R = decltype(std::declval<F>()())>
R host_call(F&& call, R failed) noexcept {
    try {
        return call();
    } catch (...) {
        stop_job();
        return failed;
    }
}

// A poll's status: a non-zero reply stops the running job.
void poll_status() {
    kelv_library_state& s = kelv_state();
    s.last_poll_ns = now_ns();
    const int reply = s.status != nullptr ? host_call([&] { return s.status(KIT_STATUS_BUSY); }, 1) : 0;
    if (reply != 0) stop_job();
}

}  // namespace

kit_config kelv_kit_config = {
    nullptr,
    g_roots,
    kelv_devices,
    {kelv_out_hook, kelv_err_hook, kelv_status_hook, kelv_poll100_hook, kelv_poll10_hook, kelv_panic_hook,
     kelv_memsize_hook, kelv_initfile_hook, kelv_ctx_out_hook, kelv_ctx_status_hook, kelv_ctx_end_hook},
};

void kelv_out_hook(const char* text, int length) {
    kelv_library_state& s = kelv_state();
    if (!s.abort && s.out != nullptr) host_call([&] { return s.out(text, length); }, 0);
}

void kelv_err_hook(const char* text, int length) {
    kelv_library_state& s = kelv_state();
    if (s.err != nullptr) host_call([&] { return s.err(text, length); }, 0);
}

int kelv_status_hook(int code) {
    kelv_library_state& s = kelv_state();
    if (code == KIT_STATUS_FLUSHED) s.flushed = true;
    const int reply = s.status != nullptr ? host_call([&] { return s.status(code); }, 1) : 0;
    if (reply != 0) s.abort = true;
    return reply;
}

void kelv_poll100_hook() {
    // The first call and every hundredth after it.
    if (kelv_state().poll100_count++ % 100 == 0 || poll_due()) poll_status();
}

void kelv_poll10_hook() {
    // Nine calls in ten: every call whose new count is not a multiple of ten.
    if (++kelv_state().poll10_count % 10 != 0 || poll_due()) poll_status();
}

void kelv_panic_hook(const char* text) {
    kelv_library_state& s = kelv_state();
    s.panic = true;
    if (s.err != nullptr && text != nullptr) host_call([&] { return s.err(text, int(std::strlen(text))); }, 0);
}

size_t kelv_env_pages(const char* variable, size_t default_pages, size_t minimum_pages) {
    const char* value = std::getenv(variable);
    if (value == nullptr) return default_pages;
    errno = 0;
    char* end = nullptr;
    long long pages = std::strtoll(value, &end, 10);
    if (end == value || pages < 0 || size_t(pages) < minimum_pages) return default_pages;
    if (errno == ERANGE || size_t(pages) > kMaxPages) return kMaxPages;
    return size_t(pages);
}

bool kelv_rip_debug() {
    const char* value = std::getenv("OSTREL_RIP_DEBUG");
    return value != nullptr && std::strtol(value, nullptr, 10) > 0;
}

void kelv_memsize_hook(size_t* main, size_t* band, size_t* third, size_t* fourth) {
    *main = kelv_env_pages("OSTRELPSMALLOCPGS", 150000, 30000) * kPageBytes;
    *band = kelv_env_pages("OSTRELPSBANDPGS", 65536, 5000) * kPageBytes;
    *third = kSideSize;
    *fourth = kSideSize;
}

const char* kelv_initfile_hook() {
    switch (kelv_state().config.device) {
    case KELV_DEVICE_DISTILL: return "%distlib%distinit.ps";
    case KELV_DEVICE_PS2PS: return "%xlatlib%xlatinit.ps";
    default: return nullptr;
    }
}

int kelv_ctx_out_hook(void* context, const char* text, int length) {
    kelv_library_state& s = kelv_state();
    if (s.current_context == nullptr) s.current_context = context;
    if (context == s.current_context) kelv_out_hook(text, length);
    return length;
}

void kelv_ctx_status_hook(void* context, int code) {
    kelv_library_state& s = kelv_state();
    if (s.current_context == nullptr) s.current_context = context;
    if (context == s.current_context && code != 6 && code != 7) kelv_status_hook(code);
}

void kelv_ctx_end_hook(void* context) {
    kelv_library_state& s = kelv_state();
    if (s.current_context == context) s.current_context = nullptr;
}

void kelv_null_hook() {}

int kelv_progress(const char* name, int page, int percent) {
    kelv_library_state& s = kelv_state();
    return s.progress != nullptr ? host_call([&] { return s.progress(name, page, percent); }, 1) : 0;
}

const char* kelv_default_output_name() { return "output"; }
