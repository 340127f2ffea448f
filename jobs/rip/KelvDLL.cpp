/*
 * Loads a RIP library at run time, looks up its exported functions by name and forwards calls to
 * them, turning an exception that escapes the library into an error text and a crashed flag.
 * UseLevel or Load comes first and finds or creates a DLLInfo; BindExports then holds the module
 * and fills in the entry points. After that the callbacks can be set, followed by Startup, Input
 * and Finish. Bindings share a DLLInfo through a cache of weak pointers, so its entry points, last
 * error and crashed flag are common to them.
 */
#include "jobs/rip/KelvDLL.h"

#include <boost/make_shared.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/shared_mutex.hpp>
#include <boost/weak_ptr.hpp>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "core/base/ErrStack.h"
#include "core/base/StringResource.h"
#include "core/base/Win32ErrorText.h"
#include "core/options/VersionInfo.h"
#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_module.h"

namespace {

using ModuleHolder = boost::shared_ptr<void>;

// Ties one successful LoadLibraryA to one FreeLibrary, which runs when the last copy of the holder
// goes away.
ModuleHolder HoldModule(HMODULE module) {
    return ModuleHolder(static_cast<void*>(module), [](void* m) { FreeLibrary(static_cast<HMODULE>(m)); });
}

// The versions from which the library's exports carry their stdcall decoration.
constexpr float kDecoratedFrom = 4.5f;

// Lets the getters return a reference even when no library record exists.
const std::string& Empty() {
    static const std::string empty;
    return empty;
}

std::mutex& ProgramFolderLock() {
    static std::mutex lock;
    return lock;
}

// Read and write this only with ProgramFolderLock held. An empty text means no override.
std::string& ProgramFolderOverride() {
    static std::string folder;
    return folder;
}

}  // namespace

// One loaded library file, shared by every binding to it.
struct DLLInfo {
    // Second copy of the binding's holder, set by BindExports. Release drops only the binding's
    // copy, so the library stays loaded while this record keeps its own.
    ModuleHolder module;
    std::string fullPath;
    // Stays -1 when the file was loaded by path and UseLevel never set it.
    int level = -1;
    // Stays 0 when no version could be read, which makes BindExports look for the undecorated
    // names.
    float version = 0;
    VersionInfo versionInfo;
    // Set just before the library's startup call; Finish calls the library's finish only when this
    // is set.
    bool started = false;
    bool crashed = false;
    std::string lastError;
    decltype(&kelv_callbacks) callbacks = nullptr;
    // decltype takes the signature from the library header without evaluating the name, so these
    // fields need no link-time reference to the library.
    decltype(&kelv_startup) startup = nullptr;
    decltype(&kelv_finish) finish = nullptr;
    decltype(&kelv_input) input = nullptr;
    decltype(&kelv_set_raster_callbacks) setRasterCallbacks = nullptr;
    decltype(&kelv_set_qvras_callbacks) setQvRasCallbacks = nullptr;

    // Leaves path, version, last error and crashed flag alone, so they can still be queried after
    // Release. The forwarding methods check for null and then refuse the call.
    void ClearEntryPoints() {
        started = false;
        callbacks = nullptr;
        startup = nullptr;
        finish = nullptr;
        input = nullptr;
        setRasterCallbacks = nullptr;
        setQvRasCallbacks = nullptr;
    }
};

struct KelvDLL::Impl {
    // Set by BindExports only; while it is held, Load returns at once.
    ModuleHolder module;
    boost::shared_ptr<DLLInfo> info;
};

namespace {

// Loaded files by path (the requested one and the full one), held weakly.
struct Cache {
    boost::shared_mutex lock;
    std::map<std::string, boost::weak_ptr<DLLInfo>> files;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

// F is deduced from the field, so the address gets that field's signature. On failure the field is
// null and lastError names the missing export.
template <class F>
bool Bind(HMODULE module, const char* name, F& entry, std::string& lastError) {
    // Through void (*)(): the generic function type that converts to any other without a warning.
    entry = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    if (entry) return true;
    lastError = FormatStringText(582,
                                 "A problem with your RIP DLL occurred yielding the following error message:\n"
                                 "Error getting function pointer \"%1\"",
                                 {name});
    return false;
}

}  // namespace

KelvDLL::KelvDLL() : m_impl(boost::make_shared<Impl>()) {}

KelvDLL::~KelvDLL() = default;

// Only the exact text "3" selects the first name; null or any other text gives the second.
const char* KelvDLL::LibraryFileName(const char* level) {
    return level && std::strcmp(level, "3") == 0 ? "libkelv3nt.so" : "libkelvnt.so";
}

void KelvDLL::LibraryPath(const char* level, std::string& out) { out = ProgramFolder() + LibraryFileName(level); }

void KelvDLL::LibraryFolder(std::string& out) { out = ProgramFolder() + "lib/kelv3/"; }

// Returns the override if one is set, else the folder of the running executable with its trailing
// slash: "/opt/app/rip" gives "/opt/app/".
std::string KelvDLL::ProgramFolder() {
    {
        std::lock_guard guard(ProgramFolderLock());
        if (!ProgramFolderOverride().empty()) return ProgramFolderOverride();
    }
    char path[4096];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A result as large as the buffer means the path was cut off, so it is treated like a failure
    // and the current folder is used.
    if (n == 0 || n >= sizeof path) return "./";
    std::string folder(path, n);
    return folder.substr(0, folder.rfind('/') + 1);
}

// Adds the trailing slash that the path methods rely on when they append names. An empty folder
// removes the override.
void KelvDLL::SetProgramFolder(const std::string& folder) {
    std::lock_guard guard(ProgramFolderLock());
    ProgramFolderOverride() = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// Accepts levels 2 and 3. A failed load pushes two entries when errors is given: the path that
// failed, then the reason Load recorded.
int KelvDLL::UseLevel(ErrStack* errors, int level) {
    std::string path;
    LibraryPath(std::to_string(level).c_str(), path);
    if (level < 2 || level > 3) {
        if (errors) errors->PushF(-1, "[KelvDLL::UseLevel] Error translating Level '%d'.", level);
        return -1;
    }
    const int result = Load(path.c_str());
    if (result != 0) {
        if (errors) {
            const std::string text =
                FormatStringText(585,
                                 "A problem with your RIP DLL occurred yielding the following error message:\n"
                                 "Error loading \"%1\".",
                                 {path});
            errors->PushF(result, "[KelvDLL::UseLevel] %s", text.c_str());
            errors->Push(result, GetLastError().c_str());
        }
        return result;
    }
    m_impl->info->level = level;
    return 0;
}

// Finds or creates the record for a file without binding it: the library is loaded only long
// enough to learn its full path, and BindExports loads it again to keep it. Returns 0 on success
// and -1 on failure.
int KelvDLL::Load(const char* path) {
    if (m_impl->module) return 0;
    Cache& cache = TheCache();
    {
        // An upgrade lock admits plain readers but no other writer, so the iterator is still valid
        // when the lock is raised to exclusive for the erase.
        boost::upgrade_lock<boost::shared_mutex> shared(cache.lock);
        auto it = cache.files.find(path);
        if (it != cache.files.end()) {
            // The weak pointer yields a record only while some binding still owns it; otherwise
            // the stale entry is removed and the file is loaded anew.
            if (auto info = it->second.lock()) {
                m_impl->info = info;
                return 0;
            }
            boost::upgrade_to_unique_lock<boost::shared_mutex> exclusive(shared);
            cache.files.erase(it);
        }
    }
    auto info = boost::make_shared<DLLInfo>();
    // Stored before the load is tried, so GetLastError can report why it failed. A failed record
    // never enters the cache.
    m_impl->info = info;
    bool ok = false;
    {
        HMODULE module = LoadLibraryA(path);
        if (!module) {
            info->lastError =
                FormatStringText(583,
                                 "A problem with your RIP DLL occurred yielding the following error message:\n"
                                 "Error loading library \"%1\"",
                                 {path});
        } else {
            ModuleHolder temporary = HoldModule(module);
            char full[520];
            const DWORD n = GetModuleFileNameA(module, full, sizeof full);
            if (n > 0 && n < sizeof full) {
                info->fullPath.assign(full, n);
                ok = true;
            } else {
                info->lastError = LoadStringText(584,
                                                 "A problem with your RIP DLL occurred yielding the following error "
                                                 "message:\nError getting fully qualified library file name.");
            }
        }  // the temporary holder frees this load again
    }
    if (!ok) {
        m_impl->module.reset();
        m_errCallback = nullptr;
        info->ClearEntryPoints();
        return -1;
    }
    {
        boost::unique_lock<boost::shared_mutex> exclusive(cache.lock);
        cache.files[info->fullPath] = info;
        // The second key lets a later Load with the same requested spelling find the record
        // without loading the file.
        if (info->fullPath != path) cache.files[path] = info;
    }
    if (info->versionInfo.Open(info->fullPath.c_str()) == 0) {
        const char* text = info->versionInfo.GetValue("FileVersion");
        float version = 0;
        // Only the leading number counts: "4.53.1" gives 4.53.
        if (text && std::sscanf(text, "%f", &version) == 1) info->version = version;
    }
    return 0;
}

// Returns 0 when the needed exports are found, 1 when there is no record or the library does not
// load, and -1 when an export is missing.
int KelvDLL::BindExports() {
    DLLInfo* info = m_impl->info.get();
    if (!info) return 1;
    HMODULE module = LoadLibraryA(info->fullPath.c_str());
    if (!module) {
        info->lastError = FormatStringText(583,
                                           "A problem with your RIP DLL occurred yielding the following error "
                                           "message:\nError loading library \"%1\"",
                                           {info->fullPath});
        return 1;
    }
    m_impl->module = HoldModule(module);
    info->module = m_impl->module;
    info->setQvRasCallbacks = nullptr;
    // A stdcall name ends in the byte size of its arguments, four for each here: the five
    // callbacks give @20, the nine raster callbacks @36. Version 4.5 uses these names, 4.25 the
    // plain ones.
    const bool decorated = info->version >= kDecoratedFrom;
    // The chain stops at the first missing export, so lastError names that one. The last export is
    // required only of decorated versions.
    const bool bound =
        Bind(module, decorated ? "_kelv_callbacks@20" : "kelv_callbacks", info->callbacks, info->lastError) &&
        Bind(module, decorated ? "_kelv_startup@4" : "kelv_startup", info->startup, info->lastError) &&
        Bind(module, decorated ? "_kelv_finish@0" : "kelv_finish", info->finish, info->lastError) &&
        Bind(module, decorated ? "_kelv_input@8" : "kelv_input", info->input, info->lastError) &&
        Bind(module, decorated ? "_kelv_set_raster_callbacks@36" : "kelv_set_raster_callbacks",
             info->setRasterCallbacks, info->lastError) &&
        (!decorated || Bind(module, "_kelv_set_qvras_callbacks@28", info->setQvRasCallbacks, info->lastError));
    return bound ? 0 : -1;
}

int KelvDLL::SetCallbacks(kelv_text_fn out, kelv_text_fn err, kelv_status_fn status, kelv_message_fn message,
                          kelv_progress_fn progress) {
    DLLInfo* info = m_impl->info.get();
    if (!info || !info->callbacks) return -1;
    // Kept before the call, so OnFault can already report through it if this very call throws.
    m_errCallback = err;
    try {
        return info->callbacks(out, err, status, message, progress);
    } catch (...) {
        OnFault();
        return 1;
    }
}

int KelvDLL::SetRasterCallbacks(qbxras_open_fn open, qbxras_close_fn close, qbxras_geometry_fn geometry,
                                qbxras_lwpalette_fn palette, qbxras_compression_fn compression,
                                qbxras_writeline_fn writeLine, qbxras_endplate_fn endPlate,
                                qbxras_outputname_fn outputName, qbxras_names_fn names) {
    DLLInfo* info = m_impl->info.get();
    if (!info || !info->setRasterCallbacks) return -1;
    try {
        return info->setRasterCallbacks(open, close, geometry, palette, compression, writeLine, endPlate, outputName,
                                        names);
    } catch (...) {
        OnFault();
        return 1;
    }
}

void KelvDLL::SetQvRasCallbacks(qvras_beginpage_fn beginPage, qvras_newstream_fn newStream,
                                qvras_writeband_fn writeBand, qvras_closestream_fn closeStream,
                                qvras_writepage_fn writePage, void* context, QBXopt_db* hostOptions) {
    DLLInfo* info = m_impl->info.get();
    // Libraries with undecorated names have no such entry point, so the call is silently skipped
    // for them.
    if (!info || !info->setQvRasCallbacks) return;
    try {
        info->setQvRasCallbacks(beginPage, newStream, writeBand, closeStream, writePage, context, hostOptions);
    } catch (...) {
        OnFault();
    }
}

// Opens the library's init file first, so a missing or unreadable one gives a message with its
// path and the system's reason instead of a failed startup.
int KelvDLL::Startup(kelv_config* config) {
    DLLInfo* info = m_impl->info.get();
    if (!info || !info->startup) return 1;
    std::string folder;
    LibraryFolder(folder);
    const std::string initFile = folder + "lib/init.ps";
    HANDLE file = CreateFileA(initFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // The :: selects the system function, as the member GetLastError would hide it. It is read
        // first, before another call can change it.
        const DWORD error = ::GetLastError();
        info->lastError = FormatStringText(848, "The required RIP library file '%1' is not accessible : %2",
                                           {initFile, GetWin32ErrorText(int(error), "")});
        return 1;
    }
    CloseHandle(file);
    // Set before the call, so Finish also runs the library's finish after a startup that failed or
    // threw.
    info->started = true;
    try {
        return info->startup(config);
    } catch (...) {
        OnFault();
        return 1;
    }
}

int KelvDLL::Input(const void* data, int length) {
    DLLInfo* info = m_impl->info.get();
    if (!info || !info->input) return 1;
    try {
        return info->input(static_cast<const char*>(data), length);
    } catch (...) {
        OnFault();
        return 1;
    }
}

// Release runs in every case, even if the library was never started or its finish throws.
void KelvDLL::Finish() {
    DLLInfo* info = m_impl->info.get();
    if (info && info->started && info->finish) {
        try {
            info->finish();
        } catch (...) {
            OnFault();
        }
    }
    Release();
}

// The entry points belong to the shared record, so other bindings to it lose them too and need
// BindExports again.
void KelvDLL::Release() {
    m_impl->module.reset();
    m_errCallback = nullptr;
    if (DLLInfo* info = m_impl->info.get()) info->ClearEntryPoints();
}

// Called from the catch blocks. The text goes to the error callback on a line of its own, if one
// was set, and stays available through GetLastError.
void KelvDLL::OnFault() {
    DLLInfo* info = m_impl->info.get();
    if (!info) return;
    info->lastError =
        LoadStringText(127, "An error occurred in the RIP DLL, therefore no correct output could be generated.");
    if (m_errCallback) {
        m_errCallback("\n", 1);
        m_errCallback(info->lastError.c_str(), int(info->lastError.size()));
        m_errCallback("\n", 1);
    }
    info->crashed = true;
}

const std::string& KelvDLL::GetLibraryPath() const { return m_impl->info ? m_impl->info->fullPath : Empty(); }

const std::string& KelvDLL::GetLastError() const { return m_impl->info ? m_impl->info->lastError : Empty(); }

// 0 means no record yet, -1 a record whose level was never set.
int KelvDLL::GetLevel() const { return m_impl->info ? m_impl->info->level : 0; }

float KelvDLL::GetVersionNumber() const { return m_impl->info ? m_impl->info->version : 0; }

VersionInfo* KelvDLL::GetVersionInfo() const { return m_impl->info ? &m_impl->info->versionInfo : nullptr; }

// Leaves text unchanged when there is no record or the file has no "FileVersion" value.
float KelvDLL::GetFileVersion(std::string& text) const {
    if (!m_impl->info) return 0;
    const char* value = m_impl->info->versionInfo.GetValue("FileVersion");
    if (value) text = value;
    return m_impl->info->version;
}

bool KelvDLL::HasCrashed() const { return m_impl->info && m_impl->info->crashed; }
