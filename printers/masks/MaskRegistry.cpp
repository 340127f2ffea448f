// The user's masks under the Masks key: one key per mask ("type", "filename"), below it one per
// mask size "W x H", below that one per shape size with the two printing flags.
#include "core/base/SystemError.h"
#include "platform/win32/win32.h"
#include "printers/masks/MaskLibraryState.h"

#include <strings.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Closes a key when it goes.
class Key {
  public:
    Key() = default;
    ~Key() {
        // Closing in the destructor lets the functions below return early on an error without
        // leaking a handle.
        if (m_key) RegCloseKey(m_key);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    // Lets a Key be passed as the output argument of the registry calls. It does not close a
    // handle already held, so open each Key once, as the functions below do.
    HKEY* operator&() { return &m_key; }
    operator HKEY() const { return m_key; }

  private:
    HKEY m_key = nullptr;
};

// Shows the system's text of a failed registry call; answers whether it succeeded.
bool Check(LONG error) {
    if (error == ERROR_SUCCESS) return true;
    ShowSystemError(static_cast<unsigned>(error));
    return false;
}

// The names of a key's subkeys, in the registry's order.
bool SubKeyNames(HKEY key, std::vector<std::string>& names) {
    // Collects the whole list before returning, so that DeleteTree can remove the children
    // afterwards without shifting the indexes of an enumeration still in progress.
    for (DWORD i = 0;; ++i) {
        // A registry key name has at most 255 characters, which leaves room for the terminator.
        char name[256];
        // Set again for each name because the call overwrites it with the length found, without
        // the terminator.
        DWORD length = sizeof name;
        const LONG error = RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (error == ERROR_NO_MORE_ITEMS) return true;
        if (!Check(error)) return false;
        names.emplace_back(name, length);
    }
}

// "W x H" with both numbers above 0.
bool ParseSizeName(const std::string& name, int& w, int& h) {
    // Receives the number of characters read, so that trailing text is refused: "16 x 16" gives 7
    // of 7, "16 x 16b" gives 7 of 8. It stays 0 when the second number is absent.
    int used = 0;
    return std::sscanf(name.c_str(), "%d x %d%n", &w, &h, &used) == 2 && used == static_cast<int>(name.size()) &&
           w > 0 && h > 0;
}

std::string SizeName(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

bool DeleteTree(HKEY parent, const std::string& path) {
    Key key;
    LONG error = RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ | DELETE, &key);
    // A key that is already gone counts as deleted, so a save that stopped partway through its
    // deletions can be repeated.
    if (error == ERROR_FILE_NOT_FOUND) return true;
    if (!Check(error)) return false;
    std::vector<std::string> children;
    if (!SubKeyNames(key, children)) return false;
    // Children go first because RegDeleteKeyA refuses a key that still has subkeys.
    for (const std::string& child : children)
        if (!DeleteTree(key, child)) return false;
    return Check(RegDeleteKeyA(parent, path.c_str()));
}

bool LoadShapeSize(HKEY sizeKey, const std::string& name, MaskShapeSize& shape) {
    Key key;
    if (!Check(RegOpenKeyExA(sizeKey, name.c_str(), 0, KEY_READ, &key))) return false;
    // A flag absent keeps its value; "offset_printing" of another type too, while an
    // "offset_printing_inverted" of another type is bad data.
    struct Flag {
        const char* value;
        bool* flag;
        bool strict;
    } flags[] = {{"offset_printing", &shape.offset_printing, false},
                 {"offset_printing_inverted", &shape.offset_printing_inverted, true}};
    for (const Flag& f : flags) {
        // The size is reset for each flag since the query overwrites it. Data longer than a DWORD
        // comes back as ERROR_MORE_DATA and is handled like a value of another type.
        DWORD type = 0, data = 0, size = sizeof data;
        const LONG error = RegQueryValueExA(key, f.value, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
        if (error == ERROR_FILE_NOT_FOUND) continue;
        if (error == ERROR_SUCCESS && type == REG_DWORD && size == sizeof data) {
            *f.flag = data != 0;
        } else if (error == ERROR_SUCCESS || error == ERROR_MORE_DATA) {
            if (!f.strict) continue;
            ShowSystemError(ERROR_INVALID_DATA);
            return false;
        } else {
            // The error is not ERROR_SUCCESS here, so this shows the message and returns false.
            return Check(error);
        }
    }
    return true;
}

bool LoadMaskSize(HKEY maskKey, const std::string& name, MaskSize& size) {
    Key key;
    if (!Check(RegOpenKeyExA(maskKey, name.c_str(), 0, KEY_READ, &key))) return false;
    std::vector<std::string> names;
    if (!SubKeyNames(key, names)) return false;
    for (const std::string& shapeName : names) {
        int sw = 0, sh = 0;
        // Subkeys that are not shape sizes are skipped, while LoadMaskSizes fails on a subkey that
        // is not a mask size.
        if (!ParseSizeName(shapeName, sw, sh)) continue;
        // Render draws nothing for a shape larger than its cell. Such data ends the load without a
        // message.
        if (sw > size.width || sh > size.height) return false;
        // Flags absent from the registry read as true. The size is marked modified because a save
        // deletes the mask's key and writes back just the modified sizes; unmarked, it would be
        // lost.
        size.shapes.push_back({sw, sh, true, true, true});
        if (!LoadShapeSize(key, shapeName, size.shapes.back())) return false;
    }
    return true;
}

// The mask stored under keyName with its type; null (after a message for registry errors)
// when it has none that is known.
std::unique_ptr<MaskDefinition> LoadMaskType(HKEY masksKey, const std::string& keyName) {
    Key key;
    if (!Check(RegOpenKeyExA(masksKey, keyName.c_str(), 0, KEY_READ, &key))) return nullptr;
    char text[64] = {};
    // One byte less than the zeroed buffer, so the text stays terminated even if the stored string
    // has no terminator.
    DWORD type = 0, size = sizeof text - 1;
    if (!Check(RegQueryValueExA(key, "type", nullptr, &type, reinterpret_cast<BYTE*>(text), &size))) return nullptr;
    const std::string name = DecodeMaskKeyName(keyName);
    if (type == REG_SZ && strcasecmp(text, "shape") == 0)
        return std::make_unique<MaskDefinition>(name.c_str(), MaskDefinition::kShape);
    if (type == REG_SZ && strcasecmp(text, "imported") == 0)
        return std::make_unique<MaskDefinition>(name.c_str(), MaskDefinition::kImported);
    return nullptr;
}

// The file and the sizes of a stored mask. Sizes keep the registry's order.
bool LoadMaskSizes(HKEY masksKey, const std::string& keyName, MaskDefinition& mask) {
    Key key;
    if (!Check(RegOpenKeyExA(masksKey, keyName.c_str(), 0, KEY_READ, &key))) return false;
    // The first query asks for the length alone. A mask without a file name is no error, since
    // shapes have none.
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, "filename", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
        // The extra zero byte terminates a string that was stored without its terminator.
        std::vector<char> text(size + 1, '\0');
        if (RegQueryValueExA(key, "filename", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) ==
            ERROR_SUCCESS) {
            mask.m_fileName = text.data();
            // A file that does not load does not fail the mask; LoadFromLibrary reports the absent
            // bitmap when the mask is used.
            mask.m_bitmap = LoadMonoBitmapFile(mask.m_fileName);
        }
    }
    std::vector<std::string> names;
    if (!SubKeyNames(key, names)) return false;
    for (const std::string& sizeName : names) {
        int w = 0, h = 0;
        if (!ParseSizeName(sizeName, w, h)) return false;
        MaskSize* found = nullptr;
        // Different key names can mean the same size, such as "16 x 16" and "016 x 16"; their
        // shapes are gathered in one entry.
        for (MaskSize& s : mask.m_sizes)
            if (!found && s.width == w && s.height == h) found = &s;
        if (!found) {
            mask.m_sizes.push_back({w, h, {}});
            found = &mask.m_sizes.back();
        }
        if (!LoadMaskSize(key, sizeName, *found)) return false;
    }
    return true;
}

// A stored shape named like a built-in shape holds the sizes the user added to it (only those
// are saved), so they join the built-in sizes instead of replacing them.
void MergeShapeSizes(MaskDefinition& into, const MaskDefinition& stored) {
    for (const MaskSize& size : stored.m_sizes)
        for (const MaskShapeSize& shape : size.shapes) {
            MaskShapeSize* same = nullptr;
            for (MaskSize& s : into.m_sizes)
                if (s.width == size.width && s.height == size.height)
                    for (MaskShapeSize& t : s.shapes)
                        if (!same && t.width == shape.width && t.height == shape.height) same = &t;
            // The stored flags win over the built-in ones. For "Circle" at 16 x 16, a stored 12 x
            // 12 replaces the built-in shape size and a stored 10 x 10 is appended. Both carry the
            // modified mark, so the next save writes them again.
            if (same) *same = shape;
            else
                into.AddSize(size.width, size.height, shape.width, shape.height, shape.offset_printing,
                             shape.offset_printing_inverted, shape.modified);
        }
}

bool SaveShapeSize(HKEY masksKey, const std::string& sizePath, const MaskShapeSize& shape, bool& wrote) {
    if (!shape.modified) return true;
    Key key;
    // Mask, mask size and shape size form one path such as "Circle\16 x 16\10 x 10";
    // RegCreateKeyExA creates the levels that do not exist yet.
    const std::string path = sizePath + "\\" + SizeName(shape.width, shape.height);
    if (!Check(RegCreateKeyExA(masksKey, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr))) return false;
    const DWORD values[2] = {shape.offset_printing ? 1u : 0u, shape.offset_printing_inverted ? 1u : 0u};
    const char* names[2] = {"offset_printing", "offset_printing_inverted"};
    for (int i = 0; i < 2; ++i)
        if (!Check(RegSetValueExA(key, names[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&values[i]),
                                  sizeof values[i])))
            return false;
    // Set after both flags are written. It stays as it was for an unmodified size, which is how
    // SaveMask knows whether the mask needs a type.
    wrote = true;
    return true;
}

bool SaveMask(HKEY masksKey, const MaskDefinition& mask, bool& wrote) {
    if (mask.m_name.empty()) {
        ShowSystemError(ERROR_INVALID_NAME);
        return false;
    }
    const std::string maskPath = EncodeMaskKeyName(mask.m_name);
    bool typeWritten = false;
    for (const MaskSize& size : mask.m_sizes) {
        bool sizeWrote = false;
        const std::string sizePath = maskPath + "\\" + SizeName(size.width, size.height);
        for (const MaskShapeSize& shape : size.shapes)
            if (!SaveShapeSize(masksKey, sizePath, shape, sizeWrote)) break;
        // The type and file name are written once, after the first size that stored a shape. A
        // mask with nothing modified gets no key at all.
        if (!sizeWrote || typeWritten) continue;
        Key key;
        if (!Check(RegCreateKeyExA(masksKey, maskPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr)))
            return false;
        // Every type but kShape is stored as "imported", the one other word LoadMaskType accepts.
        const std::string type = mask.m_type == MaskDefinition::kShape ? "shape" : "imported";
        // The length of a REG_SZ value includes the terminator, hence the added 1.
        if (!Check(RegSetValueExA(key, "type", 0, REG_SZ, reinterpret_cast<const BYTE*>(type.c_str()),
                                  static_cast<DWORD>(type.size() + 1))))
            return false;
        if (!mask.m_fileName.empty() &&
            !Check(RegSetValueExA(key, "filename", 0, REG_SZ, reinterpret_cast<const BYTE*>(mask.m_fileName.c_str()),
                                  static_cast<DWORD>(mask.m_fileName.size() + 1))))
            return false;
        typeWritten = true;
    }
    wrote = typeWritten;
    return true;
}

}  // namespace

bool LoadUserMasks() {
    MaskLibraryState& state = GetMaskLibraryState();
    // GetMaskLibrary calls this with the mutex already held; the recursive mutex allows the second
    // lock.
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    Key masksKey;
    const std::string path = PrintPluginRegistryKey("Masks");
    // Creates the key when it does not exist, so a user without stored masks gets an empty list
    // instead of an error.
    if (!Check(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_CREATE_SUB_KEY, nullptr,
                               &masksKey, nullptr)))
        return false;
    std::vector<std::string> names;
    if (!SubKeyNames(masksKey, names)) return false;
    for (auto keyName = names.rbegin(); keyName != names.rend(); ++keyName) {
        std::unique_ptr<MaskDefinition> mask = LoadMaskType(masksKey, *keyName);
        // Nothing of this mask has reached the library yet, so a failure discards it whole and
        // keeps the masks handled before it.
        if (!mask || !LoadMaskSizes(masksKey, *keyName, *mask)) return false;
        auto existing = state.masks.find(mask->m_name);
        if (existing != state.masks.end()) {
            if (mask->HasSameMaskSizes(existing->second)) continue;
            // An imported mask leaves the library's mask of that name in place and takes another:
            // "Circle" becomes "Circle (user-defined)". A shape joins an existing shape, but
            // replaces a bitmap mask of its name.
            if (mask->m_type != MaskDefinition::kShape) {
                mask->m_name += " (user-defined)";
            } else if (existing->second.m_type == MaskDefinition::kShape) {
                MergeShapeSizes(existing->second, *mask);
                state.storedKeys[*keyName] = mask->m_name;
                continue;
            }
        }
        // Recorded under the key name as read, not the new name: after the renaming above, a save
        // removes the key "Circle" and writes the mask's sizes under "Circle (user-defined)".
        state.storedKeys[*keyName] = mask->m_name;
        // Copied out first because the mask, its m_name included, is moved into the map.
        std::string name = mask->m_name;
        state.masks.insert_or_assign(std::move(name), std::move(*mask));
    }
    return true;
}

bool SaveUserMasks() {
    MaskLibraryState& state = GetMaskLibraryState();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    Key masksKey;
    const std::string path = PrintPluginRegistryKey("Masks");
    if (!Check(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &masksKey,
                               nullptr)))
        return false;
    // Every mask this run read or wrote is in memory with all its stored sizes marked modified,
    // so its key can be written afresh; keys of masks this run never read are left alone.
    for (const auto& [keyName, name] : state.storedKeys)
        if (!DeleteTree(masksKey, keyName)) return false;
    // Cleared once all the deletions succeeded, then refilled below with the keys this save
    // writes. If a deletion fails, the list stays whole for the next attempt.
    state.storedKeys.clear();
    bool ok = true;
    for (const auto& [name, mask] : state.masks) {
        bool wrote = false;
        if (!SaveMask(masksKey, mask, wrote)) {
            ok = false;
            // A mask without a name makes the result false but does not keep the others from being
            // saved; after another failure the loop ends.
            if (!mask.m_name.empty()) break;
        }
        if (wrote) state.storedKeys[EncodeMaskKeyName(mask.m_name)] = mask.m_name;
    }
    return ok;
}
