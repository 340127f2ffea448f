#pragma once
#include <cstddef>

#include "riplib/kit/api/kit_device.h"

// The interpreter operations the library calls, the hooks the kit calls back,
// and the configuration the kit reads. An interpreter (the Ghostscript bridge, or
// the scripted fake kit of the tests) stands behind kit_interpreter.

// The library's hooks. Every pointer may be NULL (nothing happens).
struct kit_hooks {
    void (*out)(const char* text, int length);
    void (*err)(const char* text, int length);
    int (*status)(int code);
    void (*poll100)();
    void (*poll10)();
    void (*panic)(const char* text);
    void (*memsize)(size_t* main, size_t* band, size_t* third, size_t* fourth);
    const char* (*initfile)();  // NULL: "%lib%init.ps"
    // A job's context: the kit makes one at the job's first input and ends it with
    // the job (kit_end_job, kit_shutdown). While it lives the interpreter's text
    // goes to ctx_out instead of out, and the job's states (kit_job_state, and the
    // flush) to ctx_status instead of status; ctx_end is its last call.
    int (*ctx_out)(void* context, const char* text, int length);
    void (*ctx_status)(void* context, int code);
    void (*ctx_end)(void* context);
};

// The states a job context passes besides the flush (KIT_STATUS_FLUSHED).
enum kit_job_state {
    KIT_JOB_STARTED = 6,  // the job's first input arrived
    KIT_JOB_ENDED = 7,    // the job is over (ended, or the interpreter stopped)
};

enum kit_fs_kind { KIT_FS_OS = 0, KIT_FS_RAM = 1, KIT_FS_DISK = 2 };

// One file-system root; a table ends with a NULL name.
struct kit_root {
    const char* name;  // "%lib%"
    const char* path;  // NULL when unset
    int reserved[2];
    int kind;  // kit_fs_kind
};

struct kit_config {
    const char* product_string;
    kit_root* roots;
    const kit_device_entry* devices;  // ends with a NULL name
    kit_hooks hooks;
};

// The library hands its configuration over before kit_mem_init; the kit keeps the pointer.
void kit_set_config(kit_config* config);
kit_config* kit_get_config();

// The root of that name, or NULL.
kit_root* kit_find_root(const char* name);
// The device table's entry for the name before the first ';' of the device string.
const kit_device_entry* kit_find_device(const char* device_string);

// What an interpreter provides. Results: 0 success, < 0 or a kit error code failure.
struct kit_interpreter {
    int (*mem_init)(size_t main, size_t band, size_t third, size_t fourth);
    int (*start)(const char* init_command);  // runs the init file command; 0 = running
    int (*input)(const char* data, int length);
    void (*end_job)();
    int (*running)();
    void (*interrupt)(int code);
    void (*shutdown)(int restart, int release);
};
void kit_set_interpreter(const kit_interpreter* interpreter);
const kit_interpreter* kit_get_interpreter();

// ---- Operations the library calls --------------------------------------------------
int kit_mem_init();  // < 0 fails; sizes from the memsize hook
int kit_start();     // status 0, then 1 (running) or 8 (failed); 0 or < 0
int kit_input(const char* data, int length);
void kit_end_job();
int kit_running();
void kit_interrupt(int code);  // 58 raises the interrupt error in the running job
// The interrupt raised in the current job (0: none). The kit's own long steps
// (rendering a page, each band) poll and stop with it; it lasts until the job ends.
int kit_interrupt_pending();
void kit_shutdown(int restart, int release);  // status 8, ends the job; release frees kit memory
// Ends whatever is left of the interpreter without a status and frees the kit
// memory: the end of a load whose interpreter never ran or died.
void kit_release();

// The command that runs the init file, as the kit builds it.
// Writes into buffer (NUL-terminated, cut to size); returns the full length.
int kit_init_command(char* buffer, size_t size);

// ---- Hooks as the kit calls them (for interpreters) --------------------------------
void kit_out(const char* text, int length);
void kit_err(const char* text, int length);
int kit_status(int code);
void kit_poll100();
void kit_poll10();
// A point where the kit polls while it renders: the poll hook runs, and the
// result is the pending interrupt (0: go on).
int kit_render_poll();
void kit_panic(const char* text);

enum kit_status_code {
    KIT_STATUS_STARTING = 0,
    KIT_STATUS_RUNNING = 1,
    KIT_STATUS_BUSY = 3,
    KIT_STATUS_FLUSHED = 5,
    KIT_STATUS_STOPPED = 8,
};

// Restores the kit's process state to that of a fresh load (chains, stack,
// operators, names, continuations, interpreter and configuration).
void kit_reset();
