#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/options/QBXOptsDb.h"

class HotFolder;
class HotFolderMgr;
class Plugin;

// A saved configuration of a process plug-in: its name, its option file and its options (empty
// until first used), and the pseudo hot folder that its dropped files' jobs belong to (made on
// the first drop).
struct SavedConfig {
    std::string name;
    std::string path;
    QBXOptsDb options;
    std::shared_ptr<HotFolder> folder;
};

// One queue job per file, each with a fresh instance of plugin, running with the configuration's
// options.
void QueueConfigJobs(HotFolderMgr& manager, SavedConfig& config, const std::vector<std::string>& files, Plugin& plugin);
