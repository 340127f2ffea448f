/*
 * Maps a resource library, compares the build number it reports with the program's, and on a match
 * puts its string table and resource tables in place; the destructor withdraws both. Once a module
 * is held, a further Load does nothing.
 */
#include "app/LanguageLibrary.h"

#include <cstdio>

#include "core/base/ProgramFolder.h"
#include "platform/win32/win32.h"
#include "res/Verbapack.h"

LanguageLibrary::~LanguageLibrary() {
    if (!m_module) return;
    SetLanguageStringTable(nullptr, 0);
    // Null when the library exports no resource tables or returned none; nothing was registered
    // then.
    if (m_resources) tess_mfc::UnregisterResources(m_resources);
    // The library stays mapped: texts handed out by pointer (the once-loaded tables of the queue
    // and the dialogs) may outlive the application object.
}

void LanguageLibrary::Load() {
    if (m_module) return;
    HMODULE module = LoadLibraryA(LibraryBesideProgram("TESSALINE_LANGUAGE_LIBRARY", "libVerbapack.so").c_str());
    if (!module) return;
    // Both stay 0 when the library has no GetBuildNum, so such a file is refused like one that
    // reports 0.0.
    int major = 0, minor = 0;
    if (auto build =
            reinterpret_cast<VerbapackBuildNumFn>(reinterpret_cast<void*>(GetProcAddress(module, "GetBuildNum"))))
        build(&major, &minor);
    if (major != kVerbapackMajor || minor != kVerbapackMinor) {
        FreeLibrary(module);
        if (major == 0 && minor == 0) return;
        char text[160];
        std::snprintf(text, sizeof text, "Executable (%d.%d) and Verbapack (%d.%d) build numbers do not match",
                      kVerbapackMajor, kVerbapackMinor, major, minor);
        ::MessageBoxA(nullptr, text, "Build numbers do not match", MB_ICONWARNING);
        return;
    }
    // Set only after the builds matched, since the destructor takes it as the sign that there is
    // something to withdraw. Each export below may be missing without undoing the load.
    m_module = module;
    if (auto strings =
            reinterpret_cast<VerbapackStringsFn>(reinterpret_cast<void*>(GetProcAddress(module, "VerbapackStrings")))) {
        size_t count = 0;
        const WIN32_STRING_RESOURCE* table = strings(&count);
        SetLanguageStringTable(table, count);
    }
    if (auto resources = reinterpret_cast<VerbapackResourcesFn>(
            reinterpret_cast<void*>(GetProcAddress(module, "VerbapackResources")))) {
        const tess_mfc::ResourceTables* tables = resources();
        if (tables) tess_mfc::RegisterResources(tables, true);
        m_resources = tables;
    }
}
