// The library's exports: the host's sequence of calls and the start-up steps.
#include <dlfcn.h>
#include <openssl/crypto.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "riplib/api/ink_table.h"
#include "riplib/api/kelv3nt.h"
#include "riplib/api/kelv_config_from_qbxopt.h"
#include "riplib/api/kelv_hooks.h"
#include "riplib/api/kelv_interpreter.h"
#include "riplib/api/kelv_operators.h"
#include "riplib/api/kelv_state.h"
#include "riplib/kit/api/kit.h"
#include "riplib/kit/api/kit_guard.h"
#include "riplib/pdfsecurity/pdf_credentials.h"

extern "C" {
const uint32_t DLLVERSION = 0x00000A00;  // 10.0
const uint32_t SVNVERSION = 8998;
}

namespace {

const char kProductString[] = "kelv3nt RIP 10.0";
// Where system fonts live on this platform ("the Windows folder" + "/fonts").
const char kSystemFontFolder[] = "/usr/share/fonts";

void sequence_error(const char* call) {
    std::string text = std::string("[kelv::") + call + "] Illegal API call sequence.\n";
    kelv_message(text.c_str());
}

// The library's own folder: the built-in library folder when the record has none.
std::string own_folder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&own_folder), &info) == 0 || info.dli_fname == nullptr) return ".";
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

char* kit_text(const std::string& text) { return static_cast<char*>(kit_memdup(text.c_str(), text.size() + 1)); }

void set_root(const char* name, const char* path) {
    if (kit_root* root = kit_find_root(name)) root->path = path;
}

// Roots end in '/', so that "%lib%init.ps" names a file in the folder.
void set_roots(const kelv_config& c) {
    const std::string libdir = c.libdir != nullptr && *c.libdir != '\0' ? c.libdir : own_folder();
    struct Root {
        const char* name;
        const char* folder;
    };
    const Root roots[] = {
        {"%lib%", "/lib/"},   {"%resource%", "/resource/"}, {"%default%", "/"},
        {"%font%", "/font/"}, {"%distlib%", "/distlib/"},   {"%xlatlib%", "/xlatlib/"},
    };
    for (const auto& r : roots) set_root(r.name, kit_text(libdir + r.folder));
    set_root("%ttfont%", kSystemFontFolder);
    if (c.tmpdir != nullptr && *c.tmpdir != '\0') set_root("%temp%", c.tmpdir);
}

// The means of opening encrypted PDF files, from the options the library was
// started with: kept in memory for the load and never shown.
void take_pdf_credentials(const QBXopt_db* options) {
    pdf_credentials credentials;
    auto text = [options](const char* key) {
        const char* value = options != nullptr ? qbxopt_get(options, key) : nullptr;
        return std::string(value != nullptr ? value : "");
    };
    credentials.open_password = text("openpassword");
    credentials.owner_password = text("ownerpassword");
    credentials.pkcs12_file = text("pkcs12file");
    pdf_credentials_set(credentials);
    if (!credentials.open_password.empty())
        OPENSSL_cleanse(credentials.open_password.data(), credentials.open_password.size());
    if (!credentials.owner_password.empty())
        OPENSSL_cleanse(credentials.owner_password.data(), credentials.owner_password.size());
}

bool startup_allowed(const char* call) {
    kelv_library_state& s = kelv_state();
    if (s.callbacks_set && !s.started && !s.finished) return true;
    sequence_error(call);
    return false;
}

int startup(const kelv_config* config, const QBXopt_db* options) {
    kelv_library_state& s = kelv_state();
    std::memset(&s.config, 0, sizeof s.config);
    std::memcpy(&s.config, config, kelv_config_library_size);

    kelv_kit_config.product_string = s.config.Product_String != nullptr ? s.config.Product_String : kProductString;
    kit_set_config(&kelv_kit_config);
    if (kit_get_interpreter() == nullptr) kit_set_interpreter(kelv_registered_interpreter());
    set_roots(s.config);
    ink_define_from_options(s.config.optdb);
    take_pdf_credentials(options);

    if (kit_mem_init() < 0) {
        kelv_message("[kelv::startup] Error initializing RIP memory subsystem.\n");
        return 3;
    }
    if (kit_start() != 0) {
        // Without an interpreter the library cannot go on: as after a panic, only
        // kelv_finish is left.
        s.started = true;
        s.panic = true;
        kelv_message("[kelv::startup] RIP panic during startup. Possible missing library files?\n");
        return 4;
    }
    kelv_define_operators();
    s.started = true;
    s.panic = s.flushed = s.abort = false;
    kit_input("", 0);  // runs the init file
    if (s.panic) {
        kelv_message("[kelv::startup] RIP panic during startup. Possible missing library files?\n");
        return 4;
    }
    if (s.flushed) {
        kelv_message("[kelv::startup] RIP flushed during startup. Possible error in library files?\n");
        return 5;
    }
    return 0;
}

// Runs an export's work. The host is C and cannot unwind: whatever the work
// throws ends here, is reported as the call's failure and answered with
// `failed`; a job that was running is flushed, as after any error of its own.
template <class F>
int exported(const char* call, int failed, F&& work) noexcept {
    try {
        return work();
    } catch (...) {
        const char* error = kit_error_name(kit_error_of_exception());
        char text[160];
        std::snprintf(text, sizeof text, "[kelv::%s] Internal error: %s.\n", call,
                      error != nullptr ? error : "unregistered");
        kelv_message(text);
        kelv_state().flushed = true;
        return failed;
    }
}

}  // namespace

extern "C" {

static int kelv_callbacks_work(kelv_text_fn out, kelv_text_fn err, kelv_status_fn status, kelv_message_fn message,
                               kelv_progress_fn progress) {
    kelv_library_state& s = kelv_state();
    if (s.finished || out == nullptr || err == nullptr) {
        sequence_error("callbacks");
        return 2;
    }
    s.out = out;
    s.err = err;
    s.status = status;
    s.message = message;
    s.progress = progress;
    s.callbacks_set = true;
    return 0;
}

static int kelv_startup_work(const kelv_config* config) {
    if (!startup_allowed("startup")) return 2;
    if (config == nullptr) {
        sequence_error("startup");
        return 2;
    }
    return startup(config, config->optdb);
}

static int kelv_startup_qbxopt_work(QBXopt_db* options) {
    if (!startup_allowed("startup_qbxopt")) return 2;
    kelv_config config;
    if (options == nullptr || kelv_config_from_qbxopt(options, &config) != 0) return 2;
    return startup(&config, options);
}

static int kelv_configure_work(const kelv_config* config) {
    kelv_library_state& s = kelv_state();
    if (!s.started) {
        sequence_error("configure");
        return 1;
    }
    if (config == nullptr) {
        sequence_error("configure");
        return 2;
    }
    std::memcpy(&s.config, config, kelv_config_library_size);
    return 0;
}

static int kelv_input_work(const char* data, int length) {
    kelv_library_state& s = kelv_state();
    if (!s.started || s.finished || s.panic) {
        sequence_error("input");
        return 1;
    }
    if (data == nullptr) {
        s.flushed = false;
        s.abort = false;
        kit_end_job();
        // The job's end can still fail it (status 5 has told the host); the next
        // job starts clean all the same.
        s.flushed = false;
        s.abort = false;
        return 0;
    }
    // A flushed job takes no more input until the host ends it.
    if (!s.flushed) kit_input(data, length > 0 ? length : 0);
    if (s.flushed) {
        kelv_message("[kelv::input] RIP flushed during interpretation. Possible error in input file.\n");
        return 5;
    }
    return 0;
}

static int kelv_finish_work(void) {
    kelv_library_state& s = kelv_state();
    if (!s.started || s.finished) {
        sequence_error("finish");
        return 1;
    }
    if ((!s.panic && kit_running()) || s.abort) kit_shutdown(0, 1);
    // An interpreter that never ran or died still holds memory (and libgs allows
    // one instance per process): end it quietly so the next load can start.
    else kit_release();
    s.registered_pdf = nullptr;  // released with the kit memory
    pdf_credentials_clear();
    s.finished = true;
    return 0;
}

KELV_EXPORT int kelv_set_raster_callbacks(qbxras_open_fn open, qbxras_close_fn close, qbxras_geometry_fn geometry,
                                          qbxras_lwpalette_fn lwpalette, qbxras_compression_fn compression,
                                          qbxras_writeline_fn writeline, qbxras_endplate_fn endplate,
                                          qbxras_outputname_fn outputname, qbxras_names_fn names) {
    return kelv_set_raster_callbacksEx(open, close, geometry, lwpalette, compression, writeline, endplate, outputname,
                                       names, nullptr, nullptr);
}

KELV_EXPORT int kelv_set_raster_callbacksEx(qbxras_open_fn open, qbxras_close_fn close, qbxras_geometry_fn geometry,
                                            qbxras_lwpalette_fn lwpalette, qbxras_compression_fn compression,
                                            qbxras_writeline_fn writeline, qbxras_endplate_fn endplate,
                                            qbxras_outputname_fn outputname, qbxras_names_fn names,
                                            qbxras_palette_fn palette, qbxras_writeblock_fn writeblock) {
    kelv_library_state& s = kelv_state();
    s.qbx = {open,     close,      geometry, lwpalette, compression, writeline,
             endplate, outputname, names,    palette,   writeblock};
    s.qv.host_options = nullptr;
    s.qv_enabled = false;
    return 0;
}

KELV_EXPORT int kelv_set_qvras_callbacks(qvras_beginpage_fn beginpage, qvras_newstream_fn newstream,
                                         qvras_writeband_fn writeband, qvras_closestream_fn closestream,
                                         qvras_writepage_fn writepage, void* context, QBXopt_db* host_options) {
    kelv_library_state& s = kelv_state();
    s.qv = {beginpage, newstream, writeband, closestream, writepage, context, host_options};
    s.qv_enabled = beginpage && newstream && writeband && closestream && writepage;
    return 0;
}

// The exports that run the library's work, each behind its guard.
KELV_EXPORT int kelv_callbacks(kelv_text_fn out, kelv_text_fn err, kelv_status_fn status, kelv_message_fn message,
                               kelv_progress_fn progress) {
    return exported("callbacks", 2, [&] { return kelv_callbacks_work(out, err, status, message, progress); });
}
KELV_EXPORT int kelv_startup(const kelv_config* config) {
    return exported("startup", 4, [&] { return kelv_startup_work(config); });
}
KELV_EXPORT int kelv_startup_qbxopt(QBXopt_db* options) {
    return exported("startup_qbxopt", 4, [&] { return kelv_startup_qbxopt_work(options); });
}
KELV_EXPORT int kelv_configure(const kelv_config* config) {
    return exported("configure", 2, [&] { return kelv_configure_work(config); });
}
KELV_EXPORT int kelv_input(const char* data, int length) {
    return exported("input", 5, [&] { return kelv_input_work(data, length); });
}
KELV_EXPORT int kelv_finish(void) {
    return exported("finish", 1, [&] { return kelv_finish_work(); });
}

}  // extern "C"
