// The program's built-in plug-ins, in the order the shell lists them.
#include "printing/PluginManager.h"
#include "printing/PluginReprint.h"

int PluginManager::CreateBuiltins(ErrStack* errors) {
    using Factory = Plugin* (*)();
    static const Factory kBuiltins[] = {
        []() -> Plugin* { return new PluginPrint; },
        []() -> Plugin* { return new PluginReprint; },
        []() -> Plugin* { return new PluginReprintNoOpts; },
    };
    for (Factory make : kBuiltins)
        if (const int r = Add(make(), errors); r != 0) return r;
    return 0;
}
