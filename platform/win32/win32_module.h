/* Shared libraries loaded at run time. */
#ifndef TESS_WIN32_MODULE_H
#define TESS_WIN32_MODULE_H

#include "platform/win32/win32_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef INT_PTR(WINAPI* FARPROC)();

/* dlopen with RTLD_NOW | RTLD_LOCAL; loading the same library again gives the same module,
 * counted, as on Windows. The name is used as given (no ".dll" translation). */
HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
/* A stdcall-decorated name ("_f@4") finds the plain export "f" too. */
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
/* The last FreeLibrary of a module unloads it (dlclose). */
BOOL WINAPI FreeLibrary(HMODULE hLibModule);

#ifdef __cplusplus
}
#endif

#endif
