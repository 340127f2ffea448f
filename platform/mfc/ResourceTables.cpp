/*
 * Looks up resources by id in tables that modules register at run time. RegisterResources and
 * UnregisterResources maintain one ordered list of table pointers under a lock, and the Find
 * functions walk it in order, so the earlier module wins when two use the same id. Tables are
 * neither copied nor owned: what a Find function returns points into them, and they must outlive
 * both their registration and any use of those results.
 */
#include "platform/mfc/ResourceTables.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/win32/win32_resources.h"

namespace tess_mfc {
namespace {

std::mutex g_lock;
// Built on first call, so tables can be registered during static initialisation whatever order the
// source files are initialised in.
std::vector<const ResourceTables*>& Modules() {
    static std::vector<const ResourceTables*> modules;
    return modules;
}

// The member pointers select which array and which count of each module to read, so one loop
// serves every record type. The lock is held while match runs and is not recursive, so match must
// not call back into these functions.
template <class Record, class Match>
const Record* Search(const Record* ResourceTables::*table, int ResourceTables::*count, Match match) {
    std::lock_guard guard(g_lock);
    for (const ResourceTables* module : Modules())
        for (int i = 0; i < module->*count; ++i)
            if (match((module->*table)[i])) return &(module->*table)[i];
    return nullptr;
}

}  // namespace

void RegisterResources(const ResourceTables* tables, bool first) {
    std::lock_guard guard(g_lock);
    auto& modules = Modules();
    // A table already listed keeps its place, even if first now asks for another.
    if (std::find(modules.begin(), modules.end(), tables) != modules.end()) return;
    modules.insert(first ? modules.begin() : modules.end(), tables);
}

void UnregisterResources(const ResourceTables* tables) {
    std::lock_guard guard(g_lock);
    auto& modules = Modules();
    modules.erase(std::remove(modules.begin(), modules.end(), tables), modules.end());
}

const char* FindString(unsigned id) {
    // The program's string table first; the registered tables (tests, modules) after it.
    const char* text = nullptr;
    // A length of 0 asks for a pointer to the string instead of a copy. A pointer that was set
    // counts as found even with a length of 0, so an empty string does not fall through to the
    // registered tables.
    if (LoadStringA(nullptr, id, reinterpret_cast<LPSTR>(&text), 0) > 0 || text) return text;
    const ResString* s =
        Search(&ResourceTables::strings, &ResourceTables::stringCount, [id](const ResString& r) { return r.id == id; });
    return s ? s->text : nullptr;
}

const ResMenu* FindMenu(unsigned id) {
    return Search(&ResourceTables::menus, &ResourceTables::menuCount, [id](const ResMenu& r) { return r.id == id; });
}

const ResDialog* FindDialog(unsigned id) {
    return Search(&ResourceTables::dialogs, &ResourceTables::dialogCount,
                  [id](const ResDialog& r) { return r.id == id; });
}

const ResAcceleratorTable* FindAccelerators(unsigned id) {
    return Search(&ResourceTables::accelerators, &ResourceTables::acceleratorCount,
                  [id](const ResAcceleratorTable& r) { return r.id == id; });
}

// The type must match exactly, including case; a null type finds nothing.
const ResData* FindData(unsigned id, const char* type) {
    return Search(&ResourceTables::data, &ResourceTables::dataCount,
                  [id, type](const ResData& r) { return r.id == id && type && std::strcmp(r.type, type) == 0; });
}

const ResToolBar* FindToolBar(unsigned id) {
    return Search(&ResourceTables::toolBars, &ResourceTables::toolBarCount,
                  [id](const ResToolBar& r) { return r.id == id; });
}

const ResVersionInfo* FindVersionInfo(unsigned id) {
    return Search(&ResourceTables::versions, &ResourceTables::versionCount,
                  [id](const ResVersionInfo& r) { return r.id == id; });
}

// Unlike the other lookups this gathers several records, in table order, and is empty when no
// module has one.
std::vector<const ResDlgInit*> FindDlgInit(unsigned dialogId) {
    std::lock_guard guard(g_lock);
    std::vector<const ResDlgInit*> found;
    for (const ResourceTables* module : Modules()) {
        for (int i = 0; i < module->dlgInitCount; ++i)
            if (module->dlgInits[i].dialogId == dialogId) found.push_back(&module->dlgInits[i]);
        if (!found.empty()) break;  // one module's dialog
    }
    return found;
}

// The type outranks the module order: each type is sought through all modules before the next, so
// a BITMAP in the last module is chosen over a PNG of the same id in the first.
const ResData* FindPicture(unsigned id) {
    for (const char* type : {"BITMAP", "PNG", "ICON"})
        if (const ResData* data = FindData(id, type)) return data;
    return nullptr;
}

}  // namespace tess_mfc
