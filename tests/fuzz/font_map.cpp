// The font map of the interpreter's font folder is read, changed and written again by the
// font installer; whatever the map holds, reading it may not crash or leak, and a map written
// back reads as the same header lines and fonts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/queue/edirFonts.h"
#include "tests/fuzz/FuzzInputFile.h"

namespace {

bool SameFonts(const std::vector<edirFonts::Font>& a, const std::vector<edirFonts::Font>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].file != b[i].file || a[i].prefixed != b[i].prefixed) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz_support::FuzzInputFile input("Fontmap");
    if (!input.Write(data, size)) return 0;
    edirFonts map;
    if (map.Read(input.path().c_str()) != 0) return 0;
    if (map.Write() != 0) std::abort();
    edirFonts back;
    if (back.Read(input.path().c_str()) != 0 || back.GetHeaderLines() != map.GetHeaderLines() ||
        !SameFonts(back.GetFonts(), map.GetFonts()))
        std::abort();
    return 0;
}
