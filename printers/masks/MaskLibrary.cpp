/*
 * Keeps one process-wide map of printing masks and turns an entry into the bits a print job
 * applies. The first GetMaskLibrary call fills the map with the built-in masks and then the user's
 * stored ones, so that stored sizes can join built-in shapes. Callers work on the map through the
 * returned lock object, and LoadFromLibrary holds it just for the lookup and the rendering. The
 * key name functions translate between mask names and single registry key names.
 */
#include "printers/masks/MaskLibrary.h"

#include "printers/masks/BuiltInMaskBitmap.h"
#include "printers/masks/MaskBitmap.h"
#include "printers/masks/MaskLibraryState.h"

namespace {

struct BuiltInShapeSize {
    int w, h, sw, sh;
    bool offset_printing;
};

struct BuiltInShape {
    const char* name;
    BuiltInShapeSize sizes[3];
    int count;
};

constexpr BuiltInShape kBuiltInShapes[] = {
    {"Circle", {{16, 16, 12, 12, false}, {32, 32, 24, 24, false}, {64, 64, 48, 48, true}}, 3},
    {"Offset circle", {{26, 26, 19, 19, true}}, 1},
    {"Square", {{16, 16, 12, 12, false}, {32, 32, 24, 24, false}, {64, 64, 48, 48, true}}, 3},
    {"Vertical stripe", {{16, 16, 12, 16, true}, {32, 32, 24, 32, true}, {64, 64, 48, 64, true}}, 3},
    {"Horizontal stripe", {{16, 16, 16, 12, false}, {32, 32, 32, 24, false}, {64, 64, 64, 48, true}}, 3},
};

void AddBuiltInMasks(MaskMap& masks) {
    for (const BuiltInShape& shape : kBuiltInShapes) {
        MaskDefinition mask(shape.name, MaskDefinition::kShape);
        for (int i = 0; i < shape.count; ++i) {
            const BuiltInShapeSize& s = shape.sizes[i];
            // The last argument leaves the size unmodified, so SaveUserMasks does not write it to
            // the registry.
            mask.AddSize(s.w, s.h, s.sw, s.sh, s.offset_printing, true, false);
        }
        masks.insert_or_assign(shape.name, std::move(mask));
    }
    // When the bitmap does not load, the mask is left out of the library.
    if (MonoBitmapPtr bitmap = LoadBuiltInMaskBitmap()) {
        MaskDefinition mask(std::move(bitmap), "");
        // The bitmap constructor leaves the name empty, and SaveMask refuses a mask without one.
        mask.m_name = kOptimizedMaskName;
        mask.AddSize(56, 48, 56, 48, false, true, false);
        masks.insert_or_assign(kOptimizedMaskName, std::move(mask));
    }
}

}  // namespace

MaskLibraryState& GetMaskLibraryState() {
    static MaskLibraryState state;
    return state;
}

MaskLibraryLock GetMaskLibrary() {
    MaskLibraryState& state = GetMaskLibraryState();
    // Locked before the emptiness test, so two threads cannot both fill the map. LoadUserMasks
    // locks the same mutex again, which works because it is recursive.
    MaskLibraryLock lock(state.mutex, state.masks);
    if (state.masks.empty()) {
        state.storedKeys.clear();
        AddBuiltInMasks(state.masks);
        LoadUserMasks();
    }
    return lock;
}

std::string PrintPluginRegistryKey(const char* leaf) {
    return std::string("Software\\Ostrel\\Tessaline\\Current_Version\\Main\\plugins\\process\\RIP\\print\\") + leaf;
}

std::string EncodeMaskKeyName(const std::string& name) {
    std::string key;
    for (char c : name) {
        // Escaping '%' itself keeps the encoding reversible: the name "a%5Cb" is stored as
        // "a%255Cb" and decodes to "a%5Cb", not to "a\b".
        if (c == '%') key += "%25";
        else if (c == '\\') key += "%5C";
        else key += c;
    }
    return key;
}

std::string DecodeMaskKeyName(const std::string& key) {
    std::string name;
    for (size_t i = 0; i < key.size(); ++i) {
        if (key.compare(i, 3, "%25") == 0) {
            name += '%';
            // Skips two characters of the escape; the loop's own step skips the third.
            i += 2;
        } else if (key.compare(i, 3, "%5C") == 0 || key.compare(i, 3, "%5c") == 0) {
            name += '\\';
            i += 2;
        } else {
            name += key[i];
        }
    }
    return name;
}

bool MaskBitmap::LoadFromLibrary(const char* source, const char* name, int w, int h, int sw, int sh, bool inverted,
                                 std::string* failure) {
    auto fail = [&](const std::string& why) {
        if (failure) *failure = why;
        return false;
    };
    if (!source || !name) return fail("No printing mask is named");
    const std::string quoted = std::string("The printing mask \"") + name + "\"";
    const std::string sizes = std::to_string(w) + " x " + std::to_string(h) + " with a shape of " + std::to_string(sw) +
                              " x " + std::to_string(sh);
    MonoBitmapPtr rendered;
    {
        MaskLibraryLock library = GetMaskLibrary();
        auto it = library->find(name);
        if (it == library->end()) return fail(quoted + " is not in the mask library");
        const MaskDefinition& mask = it->second;
        // Printed without its pattern, the mask would blank the whole page.
        if (mask.m_type != MaskDefinition::kShape && !mask.m_bitmap)
            return fail(quoted + " has no bitmap: \"" + mask.m_fileName +
                        "\" is missing or not a whole monochrome bitmap");
        // A width of 0 or less goes on to Render, which refuses it with the more fitting message
        // below.
        if (w > 0 && !MaskCellFits(w, h)) return fail(quoted + " at " + sizes + " is too large");
        if (!mask.Render(w, h, sw, sh, inverted, rendered, nullptr))
            return fail(quoted + " cannot be made at " + sizes);
    }
    // The lock is already released here: rendered is owned by this call, so edits to the library
    // cannot touch it. SetBits takes its stride in bits, hence the factor 8.
    if (!SetBits(rendered->GetBits(), 0, rendered->GetStride() * 8, rendered->GetWidth(), rendered->GetHeight(), false))
        return fail(quoted + " at " + sizes + " cannot be loaded");
    return true;
}
