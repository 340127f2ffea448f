/*
 * Finds the reprint plug-in by its class, makes a new instance and hands it with the path to the
 * road, which shares ownership of it.
 */
#include "app/ReprintFile.h"

#include <memory>

#include "app/road/DropRoad.h"
#include "printing/PluginManager.h"
#include "printing/PluginReprint.h"

bool ReprintFile(DropRoad& road, const std::string& path) {
    PluginManager* plugins = PluginManager::GetMain();
    PluginReprintNoOpts* reprint = plugins ? plugins->FindByClass<PluginReprintNoOpts>() : nullptr;
    if (path.empty() || !reprint) return false;
    std::shared_ptr<Plugin> holder(reprint->CreateInstance());
    road.ProcessFile(holder, path, false);
    return true;
}
