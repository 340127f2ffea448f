/*
 * Builds a folder for this one job from the plug-in's own options, ties folder and plug-in
 * together in a new job, and hands it to the manager as pending.
 */
#include "app/queue/ManualJob.h"

#include "app/queue/HFJob.h"
#include "app/queue/HotFolder.h"
#include "app/queue/HotFolderMgr.h"
#include "jobs/NGroup.h"
#include "jobs/Plugin.h"

void QueueManualJob(HotFolderMgr& manager, std::shared_ptr<Plugin> plugin) {
    auto folder = std::make_shared<HotFolder>();
    folder->GetProcessOptions().CopyFrom(plugin->GetJobOptions().GetDb());
    folder->GetSettings().Create();
    folder->GetSettings().SetString("Name", "[Manual]");
    folder->GetSettings().SetBool("WriteToTemp", false);
    auto* job = new HFJob(kQueueJob, folder);
    job->SetPlugin(plugin);
    if (plugin->HasInput()) {
        if (NGroup* group = plugin->GetInputGroup()) {
            // Plug-in and job are given the same clone, so both work on one group.
            if (NGroup* copy = group->Clone()) {
                plugin->SetInputGroup(copy);
                job->SetNameGroup(copy);
            }
        } else {
            // The path is copied first because the setter is handed text that came from the same
            // plug-in.
            const std::string file = plugin->GetInputFile() ? plugin->GetInputFile() : "";
            plugin->SetInputFile(file.c_str());
        }
    }
    job->SetInputFile(plugin->GetInputPath(0));
    job->SetState(kJobQueued);
    manager.AddPending(job, false);
}
