/*
 * Reads and writes a plug-in's options by number, turning each id into the option library's text
 * key before the call. BuildMaps fills the id maps and completes the choice definitions from a
 * value table, so it has to run before InitializeDB passes those definitions to the library and
 * sets m_db. Access to option values then needs both a known id and m_db; if one is missing, the
 * result is null, 0 or false. The maps are function statics shared by the objects, so a later
 * table that reuses an id replaces its name.
 */
#include "jobs/PluginOpts.h"

#include <cstdio>
#include <cstring>

#include "core/options/QBXOptsDb.h"
#include "platform/win32/win32.h"

namespace {

// The position of name as a whole item of the comma list, or npos.
size_t FindItem(const std::string& list, const std::string& name) {
    // A hit inside a longer name is passed over and the search goes on one character later: for
    // "A4" in "A4Small,A4" the hit at 0 ends before an "S", so the result is 8.
    for (size_t at = list.find(name); at != std::string::npos; at = list.find(name, at + 1)) {
        const bool starts = at == 0 || list[at - 1] == ',';
        const size_t end = at + name.size();
        if (starts && (end == list.size() || list[end] == ',')) return at;
    }
    return std::string::npos;
}

}  // namespace

std::set<std::string>& PluginOpts::Texts() {
    // A set's nodes stay in place when more texts are inserted, so the c_str() pointers that
    // BuildMaps puts into the definitions stay valid. Equal texts share one copy.
    static std::set<std::string> texts;
    return texts;
}

std::map<int, std::string>& PluginOpts::KeyMap() {
    static std::map<int, std::string> map;
    return map;
}

std::map<int, std::string>& PluginOpts::ValueMap() {
    static std::map<int, std::string> map;
    return map;
}

std::map<std::pair<int, int>, int>& PluginOpts::ValueIdMap() {
    static std::map<std::pair<int, int>, int> map;
    return map;
}

PluginOptDef* PluginOpts::GetOptionTable(int* count) {
    if (count) *count = m_defCount;
    return m_defs;
}

int PluginOpts::InitializeDB(QBXOptsDb* db) {
    if (!m_defs || !db) return -1;
    db->Create();
    m_db = db->GetDb();
    for (int i = 0; i < m_defCount; ++i) {
        // Stops at the first entry that is refused; m_db stays set, and the definitions after it
        // are not tried.
        const int result = qbxopt_putentry(m_db, &m_defs[i].entry);
        if (result == 0) continue;
        // Under a debugger the developer may stop right at the faulty definition.
        const bool debugging = IsDebuggerPresent();
        char text[1200];
        std::snprintf(text, sizeof text, "[PluginOpts::InitializeDB] Error adding entry for \"%s\":\n\t%s%s",
                      m_defs[i].entry.name, m_db ? m_db->errtext : "NULL database",
                      debugging ? "\n(Press \"Cancel\" to break)" : "");
        if (MessageBoxA(nullptr, text, nullptr, debugging ? MB_OKCANCEL : MB_OK) == IDCANCEL && debugging) DebugBreak();
        return result;
    }
    return 0;
}

const char* PluginOpts::GetKeyName(int id) {
    auto it = KeyMap().find(id);
    // The pointer belongs to the map's string and holds until BuildMaps assigns this id again.
    return it == KeyMap().end() ? nullptr : it->second.c_str();
}

const char* PluginOpts::GetValueName(int valueId) {
    auto it = ValueMap().find(valueId);
    return it == ValueMap().end() ? nullptr : it->second.c_str();
}

int PluginOpts::FindValueId(int optionId, int position) {
    auto it = ValueIdMap().find({optionId, position});
    return it == ValueIdMap().end() ? -1 : it->second;
}

bool PluginOpts::HasOption(int id) {
    const char* key = GetKeyName(id);
    return key && m_db && qbxopt_exists(m_db, key);
}

const char* PluginOpts::GetString(int id) {
    const char* key = GetKeyName(id);
    return key && m_db ? qbxopt_get(m_db, key) : nullptr;
}

const char* PluginOpts::GetStdString(int id) { return GetString(id); }

int PluginOpts::GetInt(int id) {
    const char* key = GetKeyName(id);
    return key && m_db ? qbxopt_getint(m_db, key) : 0;
}

double PluginOpts::GetDouble(int id) {
    const char* key = GetKeyName(id);
    return key && m_db ? qbxopt_getdouble(m_db, key) : 0.0;
}

bool PluginOpts::IsTrue(int id) {
    const char* key = GetKeyName(id);
    return key && m_db && qbxopt_getbool(m_db, key);
}

bool PluginOpts::SetString(int id, const char* value) {
    const char* key = GetKeyName(id);
    return key && m_db && value && qbxopt_put(m_db, key, value) == 0;
}

bool PluginOpts::SetStdString(int id, const std::string& value) { return SetString(id, value.c_str()); }

bool PluginOpts::SetInt(int id, long value) { return SetString(id, std::to_string(value).c_str()); }

bool PluginOpts::SetDouble(int id, double value) {
    char text[51];
    // 13 decimals and the point take 14 of the 50 characters that fit, which leaves 36 for the
    // sign and the whole part. 1e40 has 41 whole digits, needs 55 characters and takes the longer
    // path.
    const int n = std::snprintf(text, sizeof text, "%.13lf", value);
    if (n >= 0 && n < static_cast<int>(sizeof text)) return SetString(id, text);
    // One more than n, because snprintf also writes the terminating zero; pop_back takes it off
    // again.
    std::string longer(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(longer.data(), longer.size(), "%.13lf", value);
    longer.pop_back();
    return SetString(id, longer.c_str());
}

bool PluginOpts::HasValue(int id, int valueId) {
    const char* list = GetString(id);
    const char* name = GetValueName(valueId);
    return list && name && FindItem(list, name) != std::string::npos;
}

bool PluginOpts::SetValueSet(int id, const std::set<int>& valueIds) {
    if (!GetString(id)) return false;
    std::string joined;
    // A set runs in ascending order, so {7, 3} writes the name of 3 before that of 7. One id
    // without a name gives up before anything is written.
    for (int valueId : valueIds) {
        const char* name = GetValueName(valueId);
        if (!name) return false;
        if (!joined.empty()) joined += ",";
        joined += name;
    }
    return SetString(id, joined.c_str());
}

bool PluginOpts::ToggleValue(int id, int valueId, bool on) {
    const char* key = GetKeyName(id);
    if (!key || !m_db) return false;
    const char* name = GetValueName(valueId);
    switch (qbxopt_gettype(m_db, key)) {
    // A single choice has no off state: turning a value off changes nothing and still reports
    // success.
    case qbxopt_single_choice: return on ? name && SetString(id, name) : true;
    case qbxopt_multi_choice: {
        const char* current = GetString(id);
        if (!current || !name) return false;
        std::string list = current;
        const size_t at = FindItem(list, name);
        if (on) {
            if (at != std::string::npos) return true;
            list += list.empty() ? name : std::string(",") + name;
        } else {
            if (at == std::string::npos) return true;
            // The first item goes with the comma after it, a later one with the comma before it.
            // From "a,b,c", removing "a" leaves "b,c"; removing "b", found at 2, erases two
            // characters from 1 and leaves "a,c".
            if (at == 0) {
                const size_t comma = list.find(',');
                list = comma == std::string::npos ? std::string() : list.substr(comma + 1);
            } else {
                list.erase(at - 1, std::strlen(name) + 1);
            }
        }
        return SetString(id, list.c_str());
    }
    default: return false;
    }
}

bool PluginOpts::BuildMaps(PluginOptDef* defs, int defCount, const PluginOptValue* values, int valueCount) {
    for (int i = 0; i < defCount; ++i) KeyMap()[defs[i].id] = defs[i].entry.name ? defs[i].entry.name : "";
    auto keep = [](const std::string& text) { return Texts().insert(text).first->c_str(); };
    bool complete = true;
    int position = 0;
    for (int v = 0; v < valueCount; ++v) {
        const PluginOptValue& value = values[v];
        ValueMap()[value.valueId] = value.name ? value.name : "";
        // Positions count from 0 within a run of records of one option, which is why those records
        // must be adjacent.
        ValueIdMap()[{value.optionId, position++}] = value.valueId;
        if (v + 1 < valueCount && values[v + 1].optionId == value.optionId) continue;
        position = 0;
        // The last value of its option: complete the option's definition.
        PluginOptDef* def = nullptr;
        for (int i = 0; i < defCount && !def; ++i)
            if (defs[i].id == value.optionId) def = &defs[i];
        if (!def) continue;
        int first = v;
        while (first > 0 && values[first - 1].optionId == value.optionId) --first;
        std::string names, descriptions, defaults;
        const char* flagged = nullptr;
        bool anyDescription = false;
        for (int i = first; i <= v; ++i) {
            names += (i > first ? "," : "") + std::string(values[i].name ? values[i].name : "");
            // A missing description keeps its place between the bars, so that descriptions and
            // names line up by position.
            descriptions += (i > first ? "|" : "") + std::string(values[i].description ? values[i].description : "");
            anyDescription = anyDescription || (values[i].description && *values[i].description);
            if (values[i].isDefault) {
                flagged = values[i].name;  // the last flagged one
                defaults += (defaults.empty() ? "" : ",") + std::string(values[i].name ? values[i].name : "");
            }
        }
        def->entry.valid = keep(names);
        if (anyDescription) def->entry.longhelp = keep(descriptions);
        // A single choice keeps a default it already has; else it gets the last flagged value, or
        // the first value when none is flagged. A multiple choice with values gets the flagged
        // names in any case: with B and C flagged out of A, B and C, the single default is "C" and
        // the multiple one "B,C".
        if (def->entry.type == qbxopt_single_choice && !def->entry.value)
            def->entry.value = keep(flagged ? flagged : values[first].name ? values[first].name : "");
        else if (def->entry.type == qbxopt_multi_choice) def->entry.value = keep(defaults);
    }
    // A definition may bring its own valid list, so a choice without value records can still pass.
    // The maps stay filled when the result is false.
    for (int i = 0; i < defCount; ++i) {
        const int type = defs[i].entry.type;
        if ((type == qbxopt_single_choice || type == qbxopt_multi_choice) &&
            (!defs[i].entry.valid || !*defs[i].entry.valid))
            complete = false;
    }
    return complete;
}
