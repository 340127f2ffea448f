#include "printers/models/SpotCassetteTable.h"

#include "core/options/QBXOptsDb.h"
#include "platform/win32/win32_registry.h"
#include "printers/connections/CassetteTable.h"

#include <strings.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

namespace {

constexpr const char* kRowCountKey = "_last_internal_color";

struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

using SpotEntries = std::map<std::string, int, CaseLess>;

struct SpotTable {
    std::shared_mutex mutex;
    SpotEntries entries;
    std::string registryPath;
    bool loadedFromRegistry = false;
    // What the registry copy at registryPath was last written with: an unchanged table is not
    // written again (every print plug-in that is made syncs it, and a write is a transaction per
    // entry).
    std::optional<SpotEntries> saved;
};

SpotTable& TheTable() {
    static SpotTable table;
    return table;
}

void PutBuiltInRows(SpotTable& table, int first) {
    for (int i = first; i < CassetteTableCount; ++i) table.entries[CassetteTable[i].name] = CassetteTable[i].cassetteId;
}

// The copy is the user's own: it lives under the current user's root, as the masks do.
// Entries of the registry copy; false when it holds nothing.
bool LoadRegistryCopy(SpotTable& table) {
    QBXOptsDb copy;
    if (copy.Create() != 0) return false;
    if (qbxopt_resload_under(copy.GetDb(), HKEY_CURRENT_USER, table.registryPath.c_str()) != 0 || copy.GetCount() == 0)
        return false;
    std::shared_ptr<char*[]> keys = copy.GetKeys();
    for (int i = 0; keys && keys[i]; ++i)
        table.entries[keys[i]] = static_cast<int>(qbxopt_getint(copy.GetDb(), keys[i]));
    return true;
}

void Load(SpotTable& table) {
    if (table.registryPath.empty()) {
        if (table.entries.empty()) PutBuiltInRows(table, 0);
        return;
    }
    if (table.loadedFromRegistry) return;
    table.loadedFromRegistry = true;
    SpotEntries before;
    before.swap(table.entries);
    if (!LoadRegistryCopy(table)) {
        table.entries.swap(before);
        if (table.entries.empty()) PutBuiltInRows(table, 0);
        return;
    }
    // A copy records how many built-in rows it was written with; the rows added since join it.
    int rows = kSpotTableOldRowCount;
    auto count = table.entries.find(kRowCountKey);
    if (count != table.entries.end()) {
        if (count->second != 0) rows = std::clamp(count->second, 0, CassetteTableCount);
        table.entries.erase(count);
    }
    PutBuiltInRows(table, rows);
}

bool Save(SpotTable& table) {
    if (table.registryPath.empty() || table.entries.empty() || table.saved == table.entries) return true;
    QBXOptsDb copy;
    if (copy.Create() != 0) return false;
    for (const auto& [name, id] : table.entries)
        if (copy.SetString(name.c_str(), std::to_string(id)) != 0) return false;
    if (copy.SetString(kRowCountKey, std::to_string(CassetteTableCount)) != 0) return false;
    if (qbxopt_ressave_under(copy.GetDb(), HKEY_CURRENT_USER, table.registryPath.c_str(), 0, 1) != 0) return false;
    table.saved = table.entries;
    return true;
}

}  // namespace

void SetSpotCassetteRegistryPath(const std::string& path) {
    SpotTable& table = TheTable();
    std::unique_lock<std::shared_mutex> lock(table.mutex);
    if (path != table.registryPath) table.loadedFromRegistry = false, table.saved.reset();
    table.registryPath = path;
}

std::string GetSpotCassetteRegistryPath() {
    SpotTable& table = TheTable();
    std::shared_lock<std::shared_mutex> lock(table.mutex);
    return table.registryPath;
}

bool SyncSpotCassetteTable(QBXopt_db* db, bool reset) {
    SpotTable& table = TheTable();
    std::unique_lock<std::shared_mutex> lock(table.mutex);
    if (reset) {
        table.entries.clear();
        PutBuiltInRows(table, 0);
        // The registry copy is overwritten below; reading it later would undo the reset.
        table.loadedFromRegistry = !table.registryPath.empty();
    } else {
        Load(table);
    }
    if (db) {
        std::unique_ptr<char*[], void (*)(char**)> keys(qbxopt_tags(db), [](char** tags) { qbxopt_xfree(tags); });
        for (int i = 0; keys && keys[i]; ++i) table.entries[keys[i]] = static_cast<int>(qbxopt_getint(db, keys[i]));
    }
    return Save(table);
}

int LookupSpotCassette(const char* name) {
    SpotTable& table = TheTable();
    {
        std::shared_lock<std::shared_mutex> lock(table.mutex);
        const bool loaded = table.registryPath.empty() ? !table.entries.empty() : table.loadedFromRegistry;
        if (loaded) {
            auto found = table.entries.find(name ? name : "");
            return found == table.entries.end() ? -1 : found->second;
        }
    }
    SyncSpotCassetteTable(nullptr, false);
    std::shared_lock<std::shared_mutex> lock(table.mutex);
    auto found = table.entries.find(name ? name : "");
    return found == table.entries.end() ? -1 : found->second;
}
