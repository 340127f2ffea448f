// What the language resource library (libVerbapack.so) exports: its build number, which the
// program checks, and its resources, which stand in for the program's own at build 2.2.
#pragma once
#include <cstddef>

#include "platform/mfc/ResourceTables.h"
#include "platform/win32/win32_resources.h"

// "GetBuildNum": the library's build as major and minor number.
using VerbapackBuildNumFn = void (*)(int* major, int* minor);
// "VerbapackStrings": its string table and the table's length.
using VerbapackStringsFn = const WIN32_STRING_RESOURCE* (*)(size_t* count);
// "VerbapackResources": its dialogs, menus, pictures and the rest; may be null.
using VerbapackResourcesFn = const tess_mfc::ResourceTables* (*)();

constexpr int kVerbapackMajor = 2, kVerbapackMinor = 2;
