// The user's printing masks are read from the registry, and an imported mask's pattern from the
// monochrome bitmap file it names: both are outside input. Whatever they hold, loading the
// library, rendering each mask at each of its sizes and applying the pattern may not crash or
// leak.
//
// The input: registry entries below the Masks key, one a line, "key\sub\...:value=data" (data
// of digits a REG_DWORD, "@" the path of the bitmap file, anything else REG_SZ text; a line
// without ":" only makes the key), up to a line "=", after which come the bitmap file's bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/win32.h"
#include "platform/win32/win32_messagebox.h"
#include "printers/masks/MaskBitmap.h"
#include "printers/masks/MaskDefinition.h"
#include "printers/masks/MaskLibrary.h"
#include "printers/masks/MaskLibraryState.h"
#include "tests/fuzz/FuzzInputFile.h"

namespace {

// Sizes rendered: a stored size may be anything, the renders of large ones take the time.
constexpr int kMaxSide = 256;
constexpr int kMaxRenders = 32;
constexpr size_t kMaxLines = 64;

struct Sandbox {
    fuzz_support::FuzzInputFile bitmap{"mask.bmp"};
    int runs = 0;

    Sandbox() {
        // Registry errors are shown in a box: no one reads them here.
        Win32SetMessageBoxSink([](HWND, const char*, const char*, unsigned) { return IDOK; });
    }
    // Two registry files in turn: each input starts on an empty one, while the registry's
    // connection still holds the other.
    void FreshRegistry() {
        const std::string path = bitmap.folder().file("registry" + std::to_string(runs++ % 2) + ".sqlite");
        ::unlink(path.c_str());
        Win32SetRegistryLocation(path);
    }
};

void WriteEntry(const std::string& line, const std::string& bitmapPath) {
    const size_t colon = line.find(':');
    const std::string keyPath = PrintPluginRegistryKey("Masks") + "\\" + line.substr(0, colon);
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    if (colon != std::string::npos) {
        const std::string entry = line.substr(colon + 1);
        const size_t equals = entry.find('=');
        const std::string name = entry.substr(0, equals);
        const std::string data = equals == std::string::npos ? std::string() : entry.substr(equals + 1);
        if (!data.empty() && data.find_first_not_of("0123456789") == std::string::npos) {
            const DWORD value = DWORD(std::strtoul(data.c_str(), nullptr, 10));
            RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        } else {
            const std::string& text = data == "@" ? bitmapPath : data;
            RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           DWORD(text.size() + 1));
        }
    }
    RegCloseKey(key);
}

// Every mask the registry gave at each of its sizes (within bounds), normal and inverted, applied
// to a band; the built-in masks alone render the same for every input.
void RenderAll() {
    struct Render {
        std::string name;
        int w, h, sw, sh;
    };
    std::vector<Render> renders;
    {
        MaskLibraryLock library = GetMaskLibrary();
        std::set<std::string> stored;
        for (const auto& [key, name] : GetMaskLibraryState().storedKeys) stored.insert(name);
        for (const auto& [name, mask] : *library)
            for (const MaskSize& size : stored.count(name) ? mask.m_sizes : std::vector<MaskSize>())
                for (const MaskShapeSize& shape : size.shapes)
                    if (renders.size() < kMaxRenders && size.width <= kMaxSide && size.height <= kMaxSide)
                        renders.push_back({name, size.width, size.height, shape.width, shape.height});
    }
    std::vector<uint8_t> band(64 * 40);
    for (const Render& r : renders) {
        for (bool inverted : {false, true}) {
            MaskBitmap bitmap;
            std::string failure;
            if (!bitmap.LoadFromLibrary("fuzz", r.name.c_str(), r.w, r.h, r.sw, r.sh, inverted, &failure)) {
                if (failure.empty()) std::abort();  // a refusal says why
                continue;
            }
            bitmap.Apply(band.data(), 3, 64 * 8, 5, 7, 64 * 8 - 3, 40);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Sandbox sandbox;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t end = text.compare(0, 2, "=\n") == 0 ? 0 : text.find("\n=\n");
    const std::string entries = text.substr(0, end);
    const std::string bitmap = end == std::string::npos ? std::string() : text.substr(end + (end == 0 ? 2 : 3));
    if (!sandbox.bitmap.Write(reinterpret_cast<const uint8_t*>(bitmap.data()), bitmap.size())) return 0;

    sandbox.FreshRegistry();
    size_t lines = 0;
    for (size_t start = 0; start < entries.size() && lines < kMaxLines; ++lines) {
        size_t stop = entries.find('\n', start);
        if (stop == std::string::npos) stop = entries.size();
        const std::string line = entries.substr(start, stop - start);
        if (line.find('\0') == std::string::npos) WriteEntry(line, sandbox.bitmap.path());
        start = stop + 1;
    }
    // The library is built anew from the built-in masks and this registry.
    {
        MaskLibraryState& state = GetMaskLibraryState();
        std::lock_guard<std::recursive_mutex> lock(state.mutex);
        state.masks.clear();
        state.storedKeys.clear();
    }
    RenderAll();
    // The bitmap as the printing-masks dialog imports it, rendered into a cell of another size.
    if (MonoBitmapPtr loaded = LoadMonoBitmapFile(sandbox.bitmap.path())) {
        const MaskDefinition mask(std::move(loaded), sandbox.bitmap.path());
        MonoBitmapPtr rendered;
        uint8_t* bits = nullptr;
        if (mask.Render(20, 12, 20, 12, true, rendered, &bits) && !bits) std::abort();
    }
    return 0;
}
