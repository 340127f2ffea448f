// Shared libraries over dlopen, and the file a module was loaded from.
#include "platform/win32/win32_module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_handles.h"

namespace tess_win32 {
namespace {

class ModuleObject : public HandleObject {
  public:
    ModuleObject(void* library, std::string path)
        : HandleObject(HandleKind::Module), library(library), path(std::move(path)) {}
    ~ModuleObject() override { ::dlclose(library); }
    void* const library;
    const std::string path;
    unsigned loads = 1;  // guarded by g_modulesLock
};

// Serialises loading and freeing, so that a module's count and its handle agree.
std::mutex g_modulesLock;

std::string LibraryPath(void* library) {
    struct link_map* map = nullptr;
    if (::dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !*map->l_name) return {};
    char* full = ::realpath(map->l_name, nullptr);  // Windows reports the full path
    std::string path = full ? full : map->l_name;
    std::free(full);
    return path;
}

std::string ExecutablePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        if (static_cast<size_t>(length) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

// "_name@8" (stdcall) gives "name"; anything else gives an empty text.
std::string Undecorated(const char* name) {
    std::string text(name);
    size_t at = text.rfind('@');
    if (text.size() < 3 || text[0] != '_' || at == std::string::npos || at < 2 || at + 1 == text.size() ||
        text.find_first_not_of("0123456789", at + 1) != std::string::npos)
        return {};
    return text.substr(1, at - 1);
}

}  // namespace
}  // namespace tess_win32

using namespace tess_win32;

extern "C" {

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
    if (!lpLibFileName || !*lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard guard(g_modulesLock);
    void* library = ::dlopen(lpLibFileName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // A library that is loaded already keeps its module and counts one load more.
    HANDLE existing = FindHandle(HandleKind::Module, [&](const HandleObject& object) {
        return static_cast<const ModuleObject&>(object).library == library;
    });
    if (existing) {
        ::dlclose(library);  // the module holds one reference per load already
        auto module = LookUp<ModuleObject>(existing, HandleKind::Module);
        ++module->loads;
        return reinterpret_cast<HMODULE>(existing);
    }
    return reinterpret_cast<HMODULE>(AddHandle(std::make_shared<ModuleObject>(library, LibraryPath(library))));
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    auto module = LookUp<ModuleObject>(hModule, HandleKind::Module);
    if (!module) return nullptr;
    if (reinterpret_cast<uintptr_t>(lpProcName) < 0x10000) {  // null or an ordinal: no ordinals here
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* symbol = ::dlsym(module->library, lpProcName);
    if (!symbol) {
        std::string plain = Undecorated(lpProcName);
        if (!plain.empty()) symbol = ::dlsym(module->library, plain.c_str());
    }
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    FARPROC function;
    static_assert(sizeof function == sizeof symbol);
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
    std::shared_ptr<HandleObject> last;
    {
        std::lock_guard guard(g_modulesLock);
        auto module = LookUp<ModuleObject>(hLibModule, HandleKind::Module);
        if (!module) return FALSE;
        if (--module->loads > 0) return TRUE;
        last = RemoveHandle(hLibModule, {HandleKind::Module});
        module.reset();
        last.reset();  // dlclose now, under the lock, so a new load cannot find the old library
    }
    return TRUE;
}

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
    std::string path;
    if (!hModule) {
        path = ExecutablePath();
    } else {
        auto module = LookUp<ModuleObject>(hModule, HandleKind::Module);
        if (!module) return 0;
        path = module->path;
    }
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!lpFilename || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Windows cuts a long name to the buffer and says so.
    if (path.size() >= nSize) {
        std::memcpy(lpFilename, path.data(), nSize - 1);
        lpFilename[nSize - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    std::memcpy(lpFilename, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

}  // extern "C"
