// The one leak-suppression list of the sanitized test binaries, fuzzers and tools (a second
// definition anywhere would break their link). What it names is kept by libraries for the life of
// the process, not leaked by us: fontconfig's configuration and caches (reached through Poppler's,
// Ghostscript's and Qt's font lookups), D-Bus's connection caches (Qt's platform services), and the
// ICC profiles Ghostscript's colour conversion opens from memory and leaves behind when its
// instance is deleted.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:liblcms2.so\n";
}
