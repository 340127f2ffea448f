#pragma once
#include "jobs/Plugin.h"

class ErrStack;

// Owns the registered instance of every built-in plug-in for the program's lifetime, in creation
// order, and makes fresh job instances of them. The shell asks for a plug-in by name or command,
// and walks the list (GetFirst, then each plug-in's GetNext) for menus, buttons and pages.
class PluginManager {
  public:
    PluginManager() = default;
    virtual ~PluginManager();
    PluginManager(const PluginManager&) = delete;
    PluginManager& operator=(const PluginManager&) = delete;

    // Creates, initialises and loads the preferences of the print, reprint and options-free
    // reprint plug-ins in this order; the first failure is returned at once and the plug-ins
    // made so far stay in the list. Defined with the print plug-ins (library jobs_print).
    int CreateBuiltins(ErrStack* errors);
    // Appends the plug-in (taking it over), then Initialize and LoadPrefs: 0, or the first
    // failure (the plug-in stays in the list).
    int Add(Plugin* plugin, ErrStack* errors);

    // The first plug-in whose name equals name, ignoring case; null when none.
    Plugin* Find(const char* name) const;
    // The first plug-in with the command id; null when none.
    Plugin* FindByCommand(int id) const;
    // The first registered plug-in of class T (or derived from it); null when none.
    template <class T>
    T* FindByClass() const {
        for (Plugin* p = GetFirst(); p; p = Next(p))
            if (T* found = dynamic_cast<T*>(p)) return found;
        return nullptr;
    }
    // A fresh, reset job instance of the named plug-in, which the caller owns; null when none.
    Plugin* CreateJobPlugin(const char* name) const;
    // Shutdown, unlink, delete.
    void DeletePlugin(Plugin* plugin);

    Plugin* GetFirst() const { return static_cast<Plugin*>(m_head); }
    static Plugin* Next(Plugin* plugin) { return static_cast<Plugin*>(plugin->GetNext()); }

    // The program's manager (the main frame's), through which plug-ins find their registered
    // instance; null until the program sets it.
    static PluginManager* GetMain();
    static void SetMain(PluginManager* manager);

  private:
    NodeDoubleLink* m_head = nullptr;
};
