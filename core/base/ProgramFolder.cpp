/*
 * Places files beside the running program, with an environment variable able to override the full
 * path of one.
 */
#include "core/base/ProgramFolder.h"

#include <cstdlib>

#include "platform/win32/win32.h"

std::string ProgramFolder() {
    char path[4096];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A result that fills the buffer means the path was cut short.
    if (n == 0 || n >= sizeof path) return "./";
    const std::string program(path, n);
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? "./" : program.substr(0, slash + 1);
}

std::string LibraryBesideProgram(const char* variable, const char* name) {
    if (const char* path = variable ? std::getenv(variable) : nullptr; path && *path) return path;
    return ProgramFolder() + name;
}
