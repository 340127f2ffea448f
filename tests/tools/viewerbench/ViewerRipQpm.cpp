// Rips a file through the RIP job on the real libkelv3nt.so into a ripped raster file that stays,
// for the viewer benchmarks to show again and again (a large page takes a while to rip).
//
//   viewer-rip-qpm LIBRARY LIBRARY_FOLDER INPUT DPI OUTPUT
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/RipToQPM.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s LIBRARY LIBRARY_FOLDER INPUT DPI OUTPUT\n", argv[0]);
        return 2;
    }
    tess_test::TempDir temp;
    tess_test::ScopedRegistry registry(temp.file("registry.sqlite"));
    std::string written = temp.file("page.qpm"), log;
    if (!viewer_test::RipToQPM(argv[1], argv[2], argv[3], std::atoi(argv[4]), written, temp.path(), log)) {
        std::fprintf(stderr, "the rip failed:\n%s\n", log.c_str());
        return 1;
    }
    std::error_code error;
    std::filesystem::copy_file(written, argv[5], std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", argv[5], error.message().c_str());
        return 1;
    }
    return 0;
}
