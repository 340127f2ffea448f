// Allocations fontconfig keeps in its own caches for the life of the process (reached through
// Poppler's and Qt's font lookups) are the library's, not ours: the leak checker of the sanitized
// test binaries leaves them out.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
