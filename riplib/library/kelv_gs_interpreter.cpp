// The interpreter of the shared library: the kit's operations on the Ghostscript
// bridge, and the bridge's reports turned into the kit's hooks, operators,
// device table and messages.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "riplib/api/job_device_string.h"
#include "riplib/api/kelv_state.h"
#include "riplib/api/qbxdevice_string.h"
#include "riplib/kit/api/kit.h"
#include "riplib/kit/api/kit_band_canvas.h"
#include "riplib/kit/gsbridge/GsBridge.h"
#include "riplib/kit/page/kit_band_device.h"
#include "riplib/kit/page/kit_page_device.h"
#include "riplib/kit/pdffront/PdfPageDriver.h"
#include "riplib/library/kelv_gs_interpreter.h"

namespace {

using gsbridge::GsReply;
using gsbridge::GsResult;
using gsbridge::GsToken;

struct GsInterpreter {
    std::unique_ptr<gsbridge::GsBridge> bridge;
    size_t main_memory = 0;  // the kit's memory sizes
    size_t band_memory = 0;
    gsbridge::GsStartOptions options;
    bool init_run = false;   // the init file runs with the first input, after the operators exist
    bool starting = false;   // the bridge is starting the load's interpreter
    kit_chain page_chain{};  // the output device the job opened
    int flight_error = 0;    // of a page handed out after its own pageDone, not yet reported
    int flying_page = 0;     // the number of the page last left in flight
};

GsInterpreter g_gs;

int push_token(kit_operand_stack* stack, const GsToken& token) {
    switch (token.type) {
    case GsToken::Type::Boolean: return kit_push_boolean(stack, token.boolean);
    case GsToken::Type::Integer: return kit_push_integer(stack, int32_t(token.integer));
    case GsToken::Type::Name: return kit_push_name(stack, kit_name(token.text.c_str()));
    case GsToken::Type::String: return kit_push_string(stack, kit_string_bytes(token.text.data(), token.text.size()));
    case GsToken::Type::PdfDocument:
        return kit_push_pdfdoc(stack, kit_pdfdoc_new(reinterpret_cast<void*>(intptr_t(token.integer))));
    default: return KIT_E_typecheck;
    }
}

GsToken token_of(const kit_value& value) {
    switch (value.type) {
    case KIT_VAL_BOOLEAN: return GsToken::Boolean(value.u.boolean != 0);
    case KIT_VAL_INTEGER: return GsToken::Integer(value.u.integer);
    case KIT_VAL_NAME: return GsToken::Name(value.u.name->text);
    case KIT_VAL_STRING: return GsToken::String(std::string(value.u.string->bytes, value.u.string->length));
    default: return GsToken::Null();
    }
}

// Runs one of the library's operators on the kit's operand stack.
GsReply run_operator(const std::string& name, const std::vector<GsToken>& operands) {
    kit_operand_stack* stack = kit_operands();
    kit_stack_clear(stack);
    int rc = 0;
    for (const auto& operand : operands) {
        if (rc == 0) rc = push_token(stack, operand);
    }
    if (rc == 0) rc = kit_run_operator(kit_name(name.c_str()));
    kit_run_continuations();
    GsReply reply;
    if (rc != 0) {
        const char* error = kit_error_name(rc);
        reply = GsReply::Error(error != nullptr ? error : "unregistered");
    } else {
        for (int i = kit_stack_count(stack) - 1; i >= 0; --i)
            reply.results.push_back(token_of(*kit_stack_top(stack, i)));
    }
    kit_stack_clear(stack);
    return reply;
}

// Ghostscript's own writers stand behind the distill and ps2ps devices. A
// string the job wrote itself stays within what the configuration allows.
int open_device(const std::string& requested) {
    std::string device_string = requested;
    if (!kelv_device_string_is_issued(requested.c_str())) {
        const std::string problem = kelv_job_device_string_problem(requested, kelv_state().config, &device_string);
        if (!problem.empty()) {
            const std::string text = "The job's device string is refused: " + problem + "\n";
            kit_err(text.c_str(), int(text.size()));
            return KIT_E_configurationerror;
        }
    }
    const std::string name = device_string.substr(0, device_string.find(';'));
    if (name == "distill" || name == "xlat") return 0;
    const kit_device_entry* entry = kit_find_device(device_string.c_str());
    if (entry == nullptr || entry->open == nullptr) return KIT_E_configurationerror;
    int error = 0;
    // A job may select its device again: the device it had ends first (every
    // device of its chain runs its fini), so the new one starts on an empty chain.
    kit_remove_all(&g_gs.page_chain);
    // The device is opened with the chain that will hold it as the current chain:
    // it puts itself at the bottom and installs its filters on top.
    kit_set_current_chain(&g_gs.page_chain);
    kit_device* device = entry->open(device_string.c_str(), &error);
    if (device == nullptr) return error != 0 ? error : KIT_E_configurationerror;
    if (g_gs.page_chain.top == nullptr) g_gs.page_chain.top = device;
    return 0;
}

// HWResolution goes to the opened device's resolution procedure first, which may
// change it or keep its own resolution (it then takes the key out).
gsbridge::GsKeyReply resolution_key(GsToken& value) {
    gsbridge::GsKeyReply answer;
    if (value.type != GsToken::Type::Array || value.elements.size() != 2 || !value.elements[0].IsNumber() ||
        !value.elements[1].IsNumber())
        return answer;
    kit_pagedevice_request request{1, {value.elements[0].Number(), value.elements[1].Number()}};
    const int rc = kit_offer_resolution(&request);
    if (rc != 0) {
        const char* error = kit_error_name(rc);
        answer.error = error != nullptr ? error : "configurationerror";
    } else if (!request.has_hwresolution) {
        answer.taken = true;
    } else {
        value.elements = {GsToken::Real(request.hwresolution[0]), GsToken::Real(request.hwresolution[1])};
    }
    return answer;
}

// The kit polls the host while it renders a page (as it paints, after every
// band); the job's time limit is kept at the same points. Past it the page stops
// with the kit's interrupt, and the job ends with the timeout error.
struct RenderPolls {
    void (*poll100)() = nullptr;  // the host's, restored when the page is out
    void (*poll10)() = nullptr;
    bool timed_out = false;
};
RenderPolls g_render;

void check_time_limit() {
    if (g_render.timed_out || !g_gs.bridge || !g_gs.bridge->pastTimeLimit()) return;
    g_render.timed_out = true;
    kit_interrupt(KIT_E_timeout);
}
// A poll of the render: the host's, then the job's time limit. The interpreter
// goes on with the job while the page renders: it is answered at the same
// points, so that it need not wait for the page.
void render_poll(void (*host_poll)()) {
    if (host_poll != nullptr) host_poll();
    check_time_limit();
    if (g_gs.bridge) g_gs.bridge->Serve();
    // The bands of the page before that are rendered go to the device.
    kit_band_flight_advance();
}
void render_poll100() { render_poll(g_render.poll100); }
void render_poll10() { render_poll(g_render.poll10); }

// The page rendered under the job's time limit: 0, the kit's error, or
// KIT_E_timeout when the limit ended it.
int render_page(const kitapi::PageDone& page) {
    kit_config* config = kit_get_config();
    // Where the bridge renders the next page at once, this one's bands may be
    // handed while that one is recorded.
    const auto next_page_follows = [] { return g_gs.bridge && g_gs.bridge->pagePending(); };
    if (config == nullptr) return pdffront_render_page(page, next_page_follows);
    g_render = {config->hooks.poll100, config->hooks.poll10, false};
    config->hooks.poll100 = render_poll100;
    config->hooks.poll10 = render_poll10;
    check_time_limit();
    const int rc = g_render.timed_out ? KIT_E_timeout : pdffront_render_page(page, next_page_follows);
    config->hooks.poll100 = g_render.poll100;
    config->hooks.poll10 = g_render.poll10;
    return g_render.timed_out ? KIT_E_timeout : rc;
}

// The page left in flight by the last pageDone is out before the host hears
// anything else of the job or answers the interpreter; its error fails the
// next page, or is reported where no page follows.
void finish_pages() {
    const int rc = pdffront_finish_pages();
    if (rc != 0 && g_gs.flight_error == 0) g_gs.flight_error = rc;
}

void report_page_error(int rc, int page_number) {
    const char* name = kit_error_name(rc);
    if (name == nullptr) name = "ioerror";
    const std::string text = "Page " + std::to_string(page_number) + " could not be rendered: " + name + "\n";
    kit_err(text.c_str(), int(text.size()));
}

gsbridge::GsHooks hooks() {
    gsbridge::GsHooks h;
    h.out = [](std::string_view text) {
        finish_pages();
        kit_out(text.data(), int(text.size()));
    };
    h.err = [](std::string_view text) {
        finish_pages();
        kit_err(text.data(), int(text.size()));
    };
    h.poll = [] {
        kit_poll100();
        // The host's set-up for its pages is made while the interpreter starts
        // up, which the host otherwise only waits for (a first job's takes 0.1 s).
        if (g_gs.starting) pdffront_prepare();
        return kit_interrupt_pending() != 0 ? 1 : 0;
    };
    h.status = [](int code) {
        finish_pages();
        return kit_status(code);
    };
    h.panic = [](std::string_view text) {
        finish_pages();
        kit_panic(std::string(text).c_str());
    };
    h.operatorRequest = [](const std::string& name, const std::vector<GsToken>& operands) {
        finish_pages();
        return run_operator(name, operands);
    };
    h.deviceOpen = [](const std::string& requested) {
        finish_pages();
        return open_device(requested);
    };
    h.resolutionKey = [](GsToken& value) {
        finish_pages();
        return resolution_key(value);
    };
    h.comment = [](std::string_view text) {
        finish_pages();
        std::string copy(text);
        kit_send_message(KIT_MSG_COMMENT, copy.data(), int(copy.size()));
    };
    // A finished page is rendered and handed to the host inside the input call
    // that finished it. A page that fails fails the job with the page's error,
    // so that the job is flushed and its later pages are not rendered.
    h.pageDone = [](const kitapi::PageDone& page) -> std::string {
        // The page before failed after its own pageDone: the job ends here.
        int rc = g_gs.flight_error;
        g_gs.flight_error = 0;
        const int failed_page = rc != 0 ? g_gs.flying_page : page.pageNumber;
        if (rc == 0 && !kit_band_device_current()) return {};
        if (rc == 0) rc = render_page(page);
        if (rc == 0 && kit_band_flight_pending()) g_gs.flying_page = page.pageNumber;
        if (rc == 0) return {};
        report_page_error(rc, failed_page);
        const char* name = kit_error_name(rc);
        return name != nullptr ? name : "ioerror";
    };
    // Else (a start-up too quick for a poll) while the interpreter works on the
    // first job, if not before: in its first input's wait, where the
    // interpreter may be waiting for the next input.
    h.ahead = pdffront_prepare;
    return h;
}

// A root's folder as an absolute path ending in '/': the interpreter may run in
// another working folder than the host.
std::string absolute_folder(const char* path) {
    std::string folder = path;
    if (folder.empty()) return folder;
    if (folder.front() != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd) != nullptr) folder = std::string(cwd) + "/" + folder;
    }
    if (folder.back() != '/') folder += '/';
    return folder;
}

// A file's path as an absolute one.
std::string absolute_path(const char* path) {
    std::string folder = absolute_folder(path);
    folder.pop_back();
    return folder;
}

// The folder the library was loaded from (links resolved): the interpreter
// program lies beside it.
std::string library_folder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&library_folder), &info) == 0 || info.dli_fname == nullptr) return ".";
    char real[PATH_MAX];
    std::string path = ::realpath(info.dli_fname, real) != nullptr ? real : info.dli_fname;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// What the interpreter process may take beyond Ghostscript's own memory: its
// libraries, fonts and the writer's buffers.
constexpr size_t kProcessOverhead = size_t(1) << 30;

// What a load's interpreter may keep on disk: "OSTRELPSDISKPGS" pages of 4096
// bytes, 4 GiB when unset or below 256 pages (1 MiB).
size_t disk_budget() {
    constexpr long long kDefaultPages = 1 << 20, kLeastPages = 256;
    const char* text = std::getenv("OSTRELPSDISKPGS");
    char* end = nullptr;
    const long long pages = text != nullptr ? std::strtoll(text, &end, 10) : 0;
    const bool valid = text != nullptr && end != text && *end == '\0' && pages >= kLeastPages;
    return size_t(valid ? pages : kDefaultPages) * 4096;
}

// How long a job may take: "OSTRELPSJOBSECS" seconds, none when unset, not a
// number or not above 0.
double job_time_limit() {
    const char* text = std::getenv("OSTRELPSJOBSECS");
    char* end = nullptr;
    const double seconds = text != nullptr ? std::strtod(text, &end) : 0;
    return text != nullptr && end != text && *end == '\0' && seconds > 0 && seconds <= 1e9 ? seconds : 0;
}

int gs_mem_init(size_t main, size_t band, size_t, size_t) {
    g_gs.main_memory = main;
    g_gs.band_memory = band;
    return 0;
}

int gs_start(const char* init_command) {
    const kelv_config& c = kelv_state().config;
    gsbridge::GsStartOptions options;
    options.kind = c.device == KELV_DEVICE_DISTILL ? gsbridge::GsKind::Distill
                   : c.device == KELV_DEVICE_PS2PS ? gsbridge::GsKind::Ps2ps
                                                   : gsbridge::GsKind::Render;
    options.startCommand = init_command != nullptr ? init_command : "";
    // The roots the start-up files are named by; the interpreter reads them.
    for (const char* name : {"%lib%", "%distlib%", "%xlatlib%"}) {
        const kit_root* root = kit_find_root(name);
        if (root != nullptr && root->path != nullptr && *root->path != '\0')
            options.roots[name] = absolute_folder(root->path);
    }
    options.resolution = c.lwdpi;
    // The host names the job's input file; the job may open it as a PDF, and no other file of
    // its folder.
    if (c.psfile != nullptr && *c.psfile != '\0') options.inputFiles.push_back(c.psfile);
    // The load's own folder goes under the configured one (or $TMPDIR): nobody
    // else's files are in it, and it goes with everything in it when the load ends.
    options.tempBase = c.tmpdir != nullptr ? c.tmpdir : "";
    options.diskBudget = disk_budget();
    options.timeLimit = job_time_limit();
    options.interpreter = library_folder() + "/kelv3nt-gs";
    options.interpreterMemory = g_gs.main_memory;
    if (g_gs.main_memory > 0) options.processMemory = g_gs.main_memory + g_gs.band_memory + kProcessOverhead;
    if (c.ofn != nullptr && *c.ofn != '\0') options.outputFile = absolute_path(c.ofn);
    if (options.kind == gsbridge::GsKind::Ps2ps) {
        // Ghostscript's PostScript writer takes the xlat options of the device string.
        kelv_config record = c;
        char device_string[QBXDEVICE_STRING_SIZE];
        if (qbxdevice_string(&record, device_string, sizeof device_string) == 0) options.writerOptions = device_string;
    }
    g_gs.init_run = false;
    kit_band_device_register();
    kit_page_device_register();
    g_gs.options = options;
    g_gs.bridge = std::make_unique<gsbridge::GsBridge>(hooks());
    return 0;
}

int gs_input(const char* data, int length) {
    if (!g_gs.bridge) return -1;
    if (!g_gs.init_run) {
        g_gs.init_run = true;
        g_gs.starting = true;
        GsResult started = g_gs.bridge->Start(g_gs.options);
        g_gs.starting = false;
        // A flush or panic of the init file has been reported through the hooks.
        if (started == GsResult::Failed) kit_panic("The interpreter could not be started.\n");
        if (started != GsResult::Ok) return -1;
    }
    if (length == 0) return 0;
    const GsResult fed = g_gs.bridge->Feed(data, size_t(length));
    // Every page the input finished is out when the call returns.
    finish_pages();
    if (g_gs.flight_error != 0) {
        report_page_error(g_gs.flight_error, g_gs.flying_page);
        g_gs.flight_error = 0;
        return -1;
    }
    return fed == GsResult::Ok ? 0 : -1;
}

void gs_end_job() {
    if (!g_gs.bridge) return;
    finish_pages();
    g_gs.bridge->EndJob();
}

int gs_running() { return g_gs.bridge && g_gs.bridge->running() ? 1 : 0; }

// The kit keeps the interrupt; the bridge stops the job at its next poll.
void gs_interrupt(int) {}

void gs_shutdown(int, int) {
    finish_pages();
    if (g_gs.bridge) g_gs.bridge->Shutdown();
    g_gs.bridge.reset();
    // The job's output device ends with the interpreter: every device of its
    // chain runs its fini, so the device records and the page's display list go.
    if (kit_current_chain() == &g_gs.page_chain) kit_set_current_chain(nullptr);
    kit_remove_all(&g_gs.page_chain);
    pdffront_end_load();
}

const kit_interpreter kGsInterpreter = {gs_mem_init, gs_start,     gs_input,   gs_end_job,
                                        gs_running,  gs_interrupt, gs_shutdown};

}  // namespace

const kit_interpreter* kelv_gs_interpreter() { return &kGsInterpreter; }
