/*
 * Turns a list of file names into pending queue jobs that share one saved configuration. The first
 * call fills empty options and builds a folder holding a copy of them; later calls find that
 * folder in the configuration and go straight to the loop over the files.
 */
#include "app/road/ConfigJobs.h"

#include "app/queue/HFJob.h"
#include "app/queue/HotFolder.h"
#include "app/queue/HotFolderMgr.h"
#include "jobs/Plugin.h"

void QueueConfigJobs(HotFolderMgr& manager, SavedConfig& config, const std::vector<std::string>& files,
                     Plugin& plugin) {
    if (!config.folder) {
        if (config.options.GetCount() == 0) {
            plugin.DefineOptions();
            config.options.CopyFrom(plugin.GetJobOptions().GetDb());
            QBXOptsDb stored;
            // The defaults stay alone when there is no path or the load returns non-zero.
            if (!config.path.empty() && stored.Load(config.path.c_str()) == 0) config.options.Merge(stored.GetDb());
        }
        auto folder = std::make_shared<HotFolder>();
        folder->GetProcessOptions().CopyFrom(config.options.GetDb());
        folder->GetSettings().Create();
        // With the name "A", a configuration without a path gives "A", one with a path "Config:
        // A".
        const std::string name =
            config.name.empty() ? "[Dropped files]" : (config.path.empty() ? config.name : "Config: " + config.name);
        folder->GetSettings().SetString("Name", name.c_str());
        folder->GetSettings().SetBool("WriteToTemp", false);
        // Set last: from here on the setup is skipped, so later changes to config.options are not
        // copied to the folder here.
        config.folder = folder;
    }
    for (const std::string& file : files) {
        std::shared_ptr<Plugin> instance(plugin.CreateInstance());
        if (!instance) continue;
        auto* job = new HFJob(kQueueJob, config.folder);
        job->SetPlugin(instance);
        job->SetInputFile(file.c_str());
        job->SetState(kJobQueued);
        manager.AddPending(job, false);
    }
}
