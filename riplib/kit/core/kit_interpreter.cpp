#include "riplib/kit/api/kit_interpreter.h"

#include <cstdio>
#include <cstring>

#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/core/kit_core_state.h"

namespace {

kit_config* g_config = nullptr;
const kit_interpreter* g_interpreter = nullptr;
int g_interrupt = 0;

const kit_hooks* hooks() { return g_config != nullptr ? &g_config->hooks : nullptr; }

// The context of the job being interpreted: it lives from the job's first input
// to its end, and its text and job states go to the library through the
// context hooks, so that a job's leftovers never reach the next one.
struct kit_job_context {
    unsigned serial;
};
kit_job_context g_contexts[2];
kit_job_context* g_context = nullptr;
unsigned g_context_serial = 0;

void ctx_status(int code) {
    if (g_context != nullptr && hooks() != nullptr && hooks()->ctx_status != nullptr)
        hooks()->ctx_status(g_context, code);
}

void begin_context() {
    if (g_context != nullptr) return;
    // Two records taken in turn: a new job's context is never the address of the one just ended.
    ++g_context_serial;
    g_context = &g_contexts[g_context_serial % 2];
    g_context->serial = g_context_serial;
    ctx_status(KIT_JOB_STARTED);
}

void end_context() {
    if (g_context == nullptr) return;
    ctx_status(KIT_JOB_ENDED);
    if (hooks() != nullptr && hooks()->ctx_end != nullptr) hooks()->ctx_end(g_context);
    g_context = nullptr;
}

}  // namespace

void kit_set_config(kit_config* config) { g_config = config; }
kit_config* kit_get_config() { return g_config; }

void kit_set_interpreter(const kit_interpreter* interpreter) { g_interpreter = interpreter; }
const kit_interpreter* kit_get_interpreter() { return g_interpreter; }

kit_root* kit_find_root(const char* name) {
    if (g_config == nullptr || g_config->roots == nullptr || name == nullptr) return nullptr;
    for (kit_root* root = g_config->roots; root->name != nullptr; ++root) {
        if (std::strcmp(root->name, name) == 0) return root;
    }
    return nullptr;
}

const kit_device_entry* kit_find_device(const char* device_string) {
    if (g_config == nullptr || g_config->devices == nullptr || device_string == nullptr) return nullptr;
    size_t length = std::strcspn(device_string, ";");
    for (const kit_device_entry* entry = g_config->devices; entry->name != nullptr; ++entry) {
        if (std::strlen(entry->name) == length && std::strncmp(entry->name, device_string, length) == 0) return entry;
    }
    return nullptr;
}

// ---- Hooks ----------------------------------------------------------------------------
void kit_out(const char* text, int length) {
    if (hooks() == nullptr) return;
    if (g_context != nullptr && hooks()->ctx_out != nullptr) hooks()->ctx_out(g_context, text, length);
    else if (hooks()->out != nullptr) hooks()->out(text, length);
}
void kit_err(const char* text, int length) {
    if (hooks() != nullptr && hooks()->err != nullptr) hooks()->err(text, length);
}
int kit_status(int code) {
    if (hooks() == nullptr) return 0;
    // A flush is a state of the job: it goes to the library as its context's.
    if (code == KIT_STATUS_FLUSHED && g_context != nullptr && hooks()->ctx_status != nullptr) {
        hooks()->ctx_status(g_context, code);
        return 0;
    }
    return hooks()->status != nullptr ? hooks()->status(code) : 0;
}
void kit_poll100() {
    if (hooks() != nullptr && hooks()->poll100 != nullptr) hooks()->poll100();
}
void kit_poll10() {
    if (hooks() != nullptr && hooks()->poll10 != nullptr) hooks()->poll10();
}
int kit_render_poll() {
    kit_poll100();
    return g_interrupt;
}
void kit_panic(const char* text) {
    if (hooks() != nullptr && hooks()->panic != nullptr) hooks()->panic(text);
}

// ---- Operations -------------------------------------------------------------------------
int kit_mem_init() {
    size_t main = 0, band = 0, third = 0, fourth = 0;
    if (hooks() != nullptr && hooks()->memsize != nullptr) hooks()->memsize(&main, &band, &third, &fourth);
    kit_memory_set_limits(main, band);
    if (g_interpreter == nullptr || g_interpreter->mem_init == nullptr) return 0;
    return g_interpreter->mem_init(main, band, third, fourth);
}

int kit_init_command(char* buffer, size_t size) {
    const char* file = hooks() != nullptr && hooks()->initfile != nullptr ? hooks()->initfile() : nullptr;
    if (file == nullptr) file = "%lib%init.ps";
    return std::snprintf(
        buffer, size, "{(%s) run} stopped { errordict begin {handleerror} stopped {errorbackstop} if end } if", file);
}

int kit_start() {
    g_interrupt = 0;
    kit_status(KIT_STATUS_STARTING);
    char command[1024];
    int length = kit_init_command(command, sizeof command);
    int rc = -1;
    if (g_interpreter != nullptr && g_interpreter->start != nullptr && size_t(length) < sizeof command)
        rc = g_interpreter->start(command);
    kit_status(rc == 0 ? KIT_STATUS_RUNNING : KIT_STATUS_STOPPED);
    return rc == 0 ? 0 : -1;
}

int kit_input(const char* data, int length) {
    if (g_interpreter == nullptr || g_interpreter->input == nullptr) return -1;
    // The empty input that runs the init file belongs to no job.
    if (length > 0) begin_context();
    return g_interpreter->input(data, length);
}

void kit_end_job() {
    g_interrupt = 0;
    if (g_interpreter != nullptr && g_interpreter->end_job != nullptr) g_interpreter->end_job();
    // The job's last page has been rendered by now; every device hears that the job ended.
    kit_send_message(KIT_MSG_END_JOB, nullptr, 0);
    end_context();
}

int kit_running() { return g_interpreter != nullptr && g_interpreter->running != nullptr && g_interpreter->running(); }

void kit_interrupt(int code) {
    g_interrupt = code;
    if (g_interpreter != nullptr && g_interpreter->interrupt != nullptr) g_interpreter->interrupt(code);
}

int kit_interrupt_pending() { return g_interrupt; }

namespace {
void release_memory() {
    // Objects on the stack and devices hold kit memory: let go of them first.
    kit_operators_reset();
    kit_chain_reset();
    kit_memory_release_all();
}
}  // namespace

void kit_shutdown(int restart, int release) {
    end_context();
    kit_status(KIT_STATUS_STOPPED);
    if (g_interpreter != nullptr && g_interpreter->shutdown != nullptr) g_interpreter->shutdown(restart, release);
    if (release) release_memory();
}

void kit_release() {
    end_context();
    if (g_interpreter != nullptr && g_interpreter->shutdown != nullptr) g_interpreter->shutdown(0, 1);
    release_memory();
}

void kit_reset() {
    kit_operators_reset();
    kit_chain_reset();
    kit_gstate_reset();
    kit_memory_reset();
    kit_objects_reset();
    g_config = nullptr;
    g_interpreter = nullptr;
    g_interrupt = 0;
    g_context = nullptr;
}
