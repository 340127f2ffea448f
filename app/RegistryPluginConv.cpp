/*
 * Moves settings between registry layouts by way of a tree in memory. Load fills the tree, one
 * RegKey for each sub-key, Convert gives the keys to be rewritten a target and hangs
 * configurations under hot folders, and Save writes the values of those with a finished target. A
 * text containing a backslash counts as a full path, which is how BuildPath and SaveKeys tell
 * finished texts from bare names. Nothing here deletes an old key.
 */
#include "app/RegistryPluginConv.h"

#include "core/base/ErrStack.h"
#include "core/base/Win32ErrorText.h"
#include "platform/win32/win32.h"

#include <strings.h>
#include <new>

namespace {

// Remove is handed the list's head so that the loop moves on to the next node. Deleting a RegKey
// runs this function again on its children, so one call frees the whole tree below the list.
void DeleteList(NodeDoubleLink*& head) {
    while (head) {
        NodeDoubleLink* node = head;
        node->Remove(&head);
        delete static_cast<RegistryPluginConv::RegKey*>(node);
    }
}

// "Error(code,text)" of a registry result, as the messages show it.
std::string ErrorPart(LONG code) {
    const char* text = GetWin32ErrorText(int(code), "");
    return "Error(" + std::to_string(code) + (*text ? "," : "") + text + ")";
}

bool SameName(const std::string& name, const char* other) { return strcasecmp(name.c_str(), other) == 0; }

// The old plug-in keys and their new names; the resolution keys also say their process.
struct Rename {
    const char* from;
    const char* to;
    const char* processType;
};
constexpr Rename kRenames[] = {
    {"OstrelSingleRes", "Ostrel singleRes", "singleRes"},
    {"OstrelDualRes", "Ostrel dualRes", "dualRes"},
    {"OstrelDCS", "Ostrel dcs", nullptr},
    {"OstrelPS2PS", "Ostrel ps2ps", nullptr},
    {"EverglazeRIP", "Everglaze RIP", nullptr},
    {"EverglazePrint", "Everglaze Print", nullptr},
};

}  // namespace

RegistryPluginConv::RegKey::~RegKey() { DeleteList(m_child); }

RegistryPluginConv::~RegistryPluginConv() { DeleteList(m_head); }

RegistryPluginConv::RegKey* RegistryPluginConv::Find(const char* name) const {
    for (RegKey* key = GetFirst(); key; key = key->Next())
        if (SameName(key->m_name, name)) return key;
    return nullptr;
}

int RegistryPluginConv::TestWriteability(ErrStack* errors) {
    const char* tag = "[RegistryPluginConv::TestWriteability] ";
    HKEY product = nullptr;
    LONG r = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_ALL_ACCESS, &product);
    if (r != ERROR_SUCCESS) {
        if (errors) errors->Push(-1, (tag + ErrorPart(r) + " opening Registry.").c_str());
        return -1;
    }
    HKEY test = nullptr;
    DWORD disposition = 0;
    r = RegCreateKeyExA(product, "OstrelTestWrite", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &test,
                        &disposition);
    if (r != ERROR_SUCCESS) {
        if (errors) errors->Push(-1, (tag + ErrorPart(r) + " creating Registry key.").c_str());
    } else {
        RegCloseKey(test);
        RegDeleteKeyA(product, "OstrelTestWrite");
    }
    RegCloseKey(product);
    // r still holds the result of creating the test key; how its deletion went does not change the
    // answer.
    return r == ERROR_SUCCESS ? 0 : -1;
}

int RegistryPluginConv::Load(ErrStack* errors, RegKey* parent, const char* keyPath) {
    const std::string path = keyPath ? keyPath : kProductKey;
    HKEY key = nullptr;
    LONG r = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (r != ERROR_SUCCESS) {
        if (errors) errors->Push(-1, ("[RegistryPluginConv::Load]" + ErrorPart(r) + " opening Registry.").c_str());
        return -1;
    }
    NodeDoubleLink*& list = parent ? parent->m_child : m_head;
    int result = 0;
    for (DWORD index = 0; result == 0; ++index) {
        char name[301];
        // RegEnumKeyExA overwrites length with the length of the name it found, so the full buffer
        // size has to be set again for each call.
        DWORD length = sizeof name;
        r = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_NO_MORE_ITEMS) break;
        if (r != ERROR_SUCCESS) {
            if (errors)
                errors->Push(-1, ("[RegistryPluginConv::Load]" + ErrorPart(r) + " enumerating Registry subkey " +
                                  std::to_string(index) + ".")
                                     .c_str());
            result = -1;
            break;
        }
        auto* node = new (std::nothrow) RegKey;
        if (!node) {
            if (errors) errors->Push(-1, "[RegistryPluginConv::Load] Out of memory.");
            result = -1;
            break;
        }
        node->m_name = name;
        node->m_parent = parent;
        // Linked in before its values are read: if a later step fails, the half-loaded node
        // belongs to the tree and is freed with it.
        node->PushBack(&list);
        const std::string subkey = path + "\\" + name;
        if (node->m_values.LoadReg(subkey.c_str()) != 0) {
            if (errors)
                errors->Push(-1,
                             ("[RegistryPluginConv::Load] Error loading Registry SubKey \"" + subkey + "\".").c_str());
            // Ends the loop through its condition, so that RegCloseKey below still runs. The
            // levels above add messages of their own, which lead from the failing key up to the
            // top one.
            result = -1;
        } else if (Load(errors, node, subkey.c_str()) != 0) {
            if (errors)
                errors->Push(
                    -1, ("[RegistryPluginConv::Load] Error loading Registry SubKeys of \"" + subkey + "\".").c_str());
            result = -1;
        }
    }
    RegCloseKey(key);
    return result;
}

// Example: a target "ProcessOpts" below a folder with target "A" below a key with target
// "HotFolders" becomes kProductKey + "\HotFolders\A\ProcessOpts". An empty text stays empty, so a
// key without a target never gets one here.
void RegistryPluginConv::BuildPath(RegKey* key) {
    // Each text that is not a path yet gets its ancestors' texts in front, then the product key.
    for (std::string RegKey::*text : {&RegKey::m_name, &RegKey::m_target}) {
        std::string& own = key->*text;
        if (own.empty() || own.find('\\') != std::string::npos) continue;
        std::string path = own;
        bool rooted = false;
        for (RegKey* up = key->m_parent; up && !rooted; up = up->m_parent) {
            const std::string& above = up->*text;
            if (above.empty()) continue;
            path = above + "\\" + path;
            rooted = above.find('\\') != std::string::npos;  // an ancestor that is a full path already
        }
        own = rooted ? path : std::string(kProductKey) + "\\" + path;
    }
}

// Takes the first folder of the same name, case ignored, that has no child yet. A folder thus gets
// at most one configuration, and Convert's order of containers decides which one wins when several
// share the name. When no folder fits, the configuration gets the path of its old place and the
// caller puts it back.
bool RegistryPluginConv::AttachToHotFolder(RegKey* hotFolders, RegKey* config) {
    for (RegKey* folder = hotFolders->FirstChild(); folder; folder = folder->Next()) {
        if (!SameName(folder->m_name, config->m_name.c_str()) || folder->m_child) continue;
        // Parent and targets have to be set before BuildPath, which climbs through them.
        config->m_parent = folder;
        config->m_target = "ProcessOpts";
        folder->m_target = folder->m_name;
        BuildPath(config);
        config->PushBack(&folder->m_child);
        return true;
    }
    BuildPath(config);
    return false;
}

int RegistryPluginConv::Convert() {
    RegKey *rip = nullptr, *dcs = nullptr, *wc = nullptr, *hot = nullptr, *lumetra = nullptr;
    struct Remembered {
        const char* name;
        RegKey** key;
    };
    const Remembered remembered[] = {{"RIPConfigs", &rip},
                                     {"DCSConfigs", &dcs},
                                     {"WCConfigs", &wc},
                                     {"HotFolders", &hot},
                                     {"LumetraPrefs", &lumetra}};
    for (RegKey* key = GetFirst(); key; key = key->Next()) {
        for (const Rename& rename : kRenames) {
            if (key->m_name != rename.from) continue;
            key->m_target = rename.to;
            if (rename.processType) key->m_values.SetString("processType", rename.processType);
            BuildPath(key);
        }
        for (const Remembered& r : remembered)
            if (SameName(key->m_name, r.name)) *r.key = key;
    }

    if (hot) {
        // The bare name serves as a step in the targets of the configurations attached below; it
        // is cleared again once those are built.
        hot->m_target = hot->m_name;
        // Each configuration named like a hot folder becomes that folder's process options; the
        // others stay where they are.
        for (RegKey* container : {dcs, rip, wc}) {
            if (!container) continue;
            NodeDoubleLink* configs = container->m_child;
            NodeDoubleLink* kept = nullptr;
            container->m_child = nullptr;
            while (configs) {
                auto* config = static_cast<RegKey*>(configs);
                config->Remove(&configs);
                // Example: a RIP configuration with device "band", or with no device at all,
                // becomes "singleRes"; with another device it becomes "dualRes". A processType
                // already there is kept.
                if (container == rip && !config->m_values.Exists("processType"))
                    config->m_values.SetString(
                        "processType",
                        SameName(config->m_values.GetString("device", "band"), "band") ? "singleRes" : "dualRes");
                if (!AttachToHotFolder(hot, config)) config->PushBack(&kept);
            }
            container->m_child = kept;
        }
    }
    for (RegKey* container : {dcs, rip, wc})
        if (container) BuildPath(container);
    if (hot) hot->m_name.clear(), hot->m_target.clear();

    if (lumetra) {
        lumetra->m_target = lumetra->m_name;
        // With the name emptied, BuildPath works out the target alone. That is the key's own place
        // below kProductKey, so Save writes the values back there with the version added.
        lumetra->m_name.clear();
        BuildPath(lumetra);
        lumetra->m_values.SetString("version", "plugin");
    }
    if (hot) {
        for (RegKey* folder = hot->FirstChild(); folder; folder = folder->Next()) {
            if (folder->m_child) folder->m_name.clear();
            else BuildPath(folder);
            folder->m_target.clear();
        }
    }
    return 0;
}

// Goes down even where the key itself is not written: a hot folder has an empty target, while the
// process options below it have a full one.
void RegistryPluginConv::SaveKeys(RegKey* first) {
    for (RegKey* key = first; key; key = key->Next()) {
        if (key->m_target.find('\\') != std::string::npos) key->m_values.SaveReg(key->m_target.c_str());
        SaveKeys(key->FirstChild());
    }
}

int RegistryPluginConv::Save() {
    SaveKeys(GetFirst());
    return 0;
}
