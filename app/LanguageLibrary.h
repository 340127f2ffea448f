#pragma once

#include "platform/win32/win32_types.h"

namespace tess_mfc {
struct ResourceTables;
}

// The language resource library (libVerbapack.so beside the program, or the file that
// TESSALINE_LANGUAGE_LIBRARY names): when it reports the build the program was made for, its
// dialogs, menus and texts stand in for the program's own for as long as it stays loaded.
// Another build is unloaded again, with a warning unless it reports 0.0; a missing library is
// no error.
class LanguageLibrary {
  public:
    LanguageLibrary() = default;
    LanguageLibrary(const LanguageLibrary&) = delete;
    LanguageLibrary& operator=(const LanguageLibrary&) = delete;
    // The program's own resources again.
    ~LanguageLibrary();

    void Load();
    bool IsLoaded() const { return m_module != nullptr; }

  private:
    HMODULE m_module = nullptr;
    const tess_mfc::ResourceTables* m_resources = nullptr;
};
