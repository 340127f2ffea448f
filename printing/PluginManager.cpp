/*
 * Keeps plug-ins in an ordered linked list and publishes one manager for the whole process.
 * Additions join the list before they are initialised, lookups walk from the head and return the
 * first match, and the destructor deletes from the head until the list is empty.
 */
#include "printing/PluginManager.h"

#include <strings.h>

#include <atomic>

namespace {
std::atomic<PluginManager*> g_main{nullptr};
}  // namespace

PluginManager::~PluginManager() {
    while (m_head) DeletePlugin(GetFirst());
    PluginManager* self = this;
    // Clears the global pointer only while it still names this manager, so destroying a different
    // one leaves the registered one in place.
    g_main.compare_exchange_strong(self, nullptr);
}

int PluginManager::Add(Plugin* plugin, ErrStack* errors) {
    plugin->PushBack(&m_head);
    if (const int r = plugin->Initialize(errors); r != 0) return r;
    return plugin->LoadPrefs(errors);
}

Plugin* PluginManager::Find(const char* name) const {
    if (!name) return nullptr;
    for (Plugin* p = GetFirst(); p; p = Next(p))
        if (strcasecmp(p->GetName(), name) == 0) return p;
    return nullptr;
}

Plugin* PluginManager::FindByCommand(int id) const {
    for (Plugin* p = GetFirst(); p; p = Next(p))
        if (p->GetCommandId() == id) return p;
    return nullptr;
}

Plugin* PluginManager::CreateJobPlugin(const char* name) const {
    Plugin* found = Find(name);
    if (!found) return nullptr;
    Plugin* job = found->CreateInstance();
    if (job) job->Reset();
    return job;
}

void PluginManager::DeletePlugin(Plugin* plugin) {
    if (!plugin) return;
    plugin->Shutdown();
    plugin->Remove(&m_head);
    delete plugin;
}

PluginManager* PluginManager::GetMain() { return g_main.load(); }

void PluginManager::SetMain(PluginManager* manager) { g_main = manager; }
