// The language resource library: the program's own resources, under the build number the
// program takes them at.
#include "res/Verbapack.h"

#include "res/TessalineResources.h"

#define VERBAPACK_EXPORT extern "C" __attribute__((visibility("default")))

VERBAPACK_EXPORT void GetBuildNum(int* major, int* minor) {
    *major = kVerbapackMajor;
    *minor = kVerbapackMinor;
}

VERBAPACK_EXPORT const WIN32_STRING_RESOURCE* VerbapackStrings(size_t* count) {
    *count = tess_string_table_size;
    return tess_string_table;
}

VERBAPACK_EXPORT const tess_mfc::ResourceTables* VerbapackResources() { return &TessalineResources(); }
