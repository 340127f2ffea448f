// A language resource library for the tests: build VERBAPACK_MAJOR.VERBAPACK_MINOR, whose one text
// of its own is the status bar's idle text.
#include "res/Verbapack.h"

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
const WIN32_STRING_RESOURCE kStrings[] = {{0xE001u, "Ready, in the language library's words"}};
}

TEST_EXPORT void GetBuildNum(int* major, int* minor) {
    *major = VERBAPACK_MAJOR;
    *minor = VERBAPACK_MINOR;
}

TEST_EXPORT const WIN32_STRING_RESOURCE* VerbapackStrings(size_t* count) {
    *count = sizeof kStrings / sizeof kStrings[0];
    return kStrings;
}

TEST_EXPORT const tess_mfc::ResourceTables* VerbapackResources() { return nullptr; }
