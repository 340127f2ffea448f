// Setting a queue job's plug-in up before its start.
#include "app/queue/HFJob.h"
#include "app/queue/HotFolder.h"
#include "app/queue/QueueMessages.h"
#include "core/base/ErrStack.h"
#include "jobs/Plugin.h"

namespace {

// Returns -1 so that a caller can report and leave in one statement.
int Fail(ErrStack* errors, const char* tag, unsigned id, std::initializer_list<MessageInsert> inserts = {}) {
    if (errors) errors->Push(-1, (std::string(tag) + QueueText(id, inserts)).c_str());
    return -1;
}

}  // namespace

// Runs first in both branches of Init: the steps after it use m_plugin without a test and rely on
// the null check here. Null prefs let the plug-in load its own.
int HFJob::InitPlugin(ErrStack* errors, QBXOptsDb* prefs, const char* tag) {
    if (!m_plugin) return Fail(errors, tag, 644);
    if (m_plugin->Initialize(errors) != 0) return Fail(errors, tag, 646);
    if (m_plugin->GetJobOptions().CopyFrom(m_folder->GetProcessOptions().GetDb()) != 0) return Fail(errors, tag, 647);
    if (!prefs) {
        if (m_plugin->LoadPrefs(errors) != 0) return Fail(errors, tag, 649);
    } else if (m_plugin->GetPrefs().CopyFrom(prefs->GetDb()) != 0) {
        return Fail(errors, tag, 648);
    }
    return 0;
}

int HFJob::InitLog(ErrStack* errors, const char* tag) {
    if (m_log.Create(errors, QueueTempFolder().c_str()) != 0) return Fail(errors, tag, 651);
    // The plug-in gets the address of the job's own member, so it must not use the log once the
    // job is gone.
    m_plugin->SetJobLog(&m_log);
    return 0;
}

void HFJob::NameOutputs(const std::string& folder) {
    // MakeOutputName takes a folder ending in its separator, the output's name following.
    m_plugin->MakeOutputName(JoinPath(folder, "").c_str());
}

// Input comes first, then output names, then the log. A failure usually leaves two messages, the
// precise one and the general 652 or 653 on top; a kind that is neither of the two returns 0 with
// nothing set up.
int HFJob::Init(ErrStack* errors, QBXOptsDb* prefs) {
    int result = 0;
    if (m_kind == kQueueJob) {
        const char* tag = "[HFJob::Init_Queue] ";
        result = InitPlugin(errors, prefs, tag);
        if (result == 0) {
            m_plugin->SetInputFile(m_inputPath.c_str());
            // The folder is read from the plug-in's present output name before NameOutputs sets a
            // new one.
            const char* output = m_plugin->GetOutputFile();
            NameOutputs(m_folder->GetWriteToTemp() ? QueueTempFolder() : FolderPart(output ? output : ""));
            result = InitLog(errors, tag);
        }
    } else if (m_kind == kHotFolderJob) {
        const char* tag = "[HFJob::Init_HotFolders] ";
        result = InitPlugin(errors, prefs, tag);
        if (result == 0) {
            if (m_group) m_plugin->SetInputGroup(m_group);
            else m_plugin->SetInputFile(m_inputPath.c_str());
            const bool sub = m_preserveSubfolders && !m_subfolder.empty();
            std::string folder = m_folder->GetOutputPath();
            if (sub) folder = JoinPath(folder, m_subfolder);
            NameOutputs(m_folder->GetWriteToTemp() ? QueueTempFolder() : folder);
            if (sub) {
                // The subfolders are made even when the outputs are first written to the temporary
                // folder, because MoveOutput can later move them there and creates no folders
                // itself.
                if (const int r = CreateOutputSubfolders(errors, m_folder->GetOutputPath(), m_subfolder); r != 0) {
                    if (errors)
                        errors->Push(r, (std::string(tag) + QueueText(650, {m_folder->GetOutputPath()})).c_str());
                    // Leaves at once, so message 650 takes the place of the general 652.
                    return r;
                }
            }
            result = InitLog(errors, tag);
        }
    } else {
        return 0;
    }
    if (result != 0 && errors) errors->Push(result, QueueText(m_kind == kHotFolderJob ? 652 : 653).c_str());
    return result;
}
