#pragma once
#include <memory>

class HotFolderMgr;
class Plugin;

// Queues a job for the plug-in, whose options the user accepted: it belongs to a folder
// "[Manual]" of its own, which leaves its inputs and outputs where they are.
void QueueManualJob(HotFolderMgr& manager, std::shared_ptr<Plugin> plugin);
