/*
 * Keeps one job of the queue: its input, either a single path or a group of names, its plug-in,
 * its state bits and their times. Changing the input clears the cached title, which GetTitle then
 * works out again with a plug-in. IsReady tells whether the job can start, IsStale whether it has
 * outlived its input files.
 */
#include "app/queue/HFJob.h"

#include "app/queue/HotFolder.h"
#include "app/queue/NameGrouper.h"
#include "app/queue/QueueMessages.h"
#include "core/base/KPathFile.h"
#include "core/base/PathSeparator.h"
#include "jobs/Plugin.h"

#include <strings.h>
#include <sys/stat.h>
#include <chrono>

std::string FolderPart(const std::string& path) {
    const size_t at = FindLastPathSeparator(path);
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return EndsInPathSeparator(folder) ? folder + name : folder + kPathSeparator + name;
}

std::string QueueTempFolder() {
    KPathFile path;
    path.SetTempFolder(true);
    std::string folder = path.GetPath();
    while (folder.size() > 1 && EndsInPathSeparator(folder)) folder.pop_back();
    return folder;
}

HFJob::HFJob(int kind, std::shared_ptr<HotFolder> folder)
    : m_folder(std::move(folder)),
      m_kind(kind),
      m_creationTime(std::time(nullptr)),
      m_lastChangeTime(m_creationTime),
      m_lastChangeMoment(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count()) {}

HFJob::~HFJob() {
    // The plug-in is shared and may live on after the job, so it has to let go of the log and the
    // group before they are destroyed.
    if (m_plugin) {
        m_plugin->SetJobLog(nullptr);
        m_plugin->SetInputGroup(nullptr);
    }
    m_plugin.reset();
    delete m_group;
    delete m_previousGroup;
}

void HFJob::SetInputFile(const char* path) {
    m_inputPath = path ? path : "";
    m_title.clear();
}

void HFJob::SetNameGroup(NGroup* group) {
    // The job owns its group; setting the one it already has must not delete it.
    if (group != m_group) delete m_group;
    m_group = group;
    m_title.clear();
}

const char* HFJob::GetInputPath(int n) const {
    if (m_group) {
        const NameGrouperName* name = m_group->GetAt(n);
        return name ? name->GetPath().c_str() : nullptr;
    }
    return n == 0 && !m_inputPath.empty() ? m_inputPath.c_str() : nullptr;
}

const char* HFJob::GetPreviousInputPath(int n) const {
    if (m_previousGroup) {
        const NameGrouperName* name = m_previousGroup->GetAt(n);
        return name ? name->GetPath().c_str() : nullptr;
    }
    return n == 0 && !m_previousInputPath.empty() ? m_previousInputPath.c_str() : nullptr;
}

bool HFJob::HasInputFile(const char* path) const {
    if (!path) return false;
    if (!m_inputPath.empty()) return strcasecmp(m_inputPath.c_str(), path) == 0;
    return m_group && m_group->Find(path);
}

void HFJob::RemoveInputFile(const char* path) {
    if (!path) return;
    const std::string removed = path;  // path may be the text being removed
    if (m_group) {
        delete m_group->Take(m_group->Find(removed.c_str()));
    } else if (strcasecmp(m_inputPath.c_str(), removed.c_str()) == 0) {
        m_inputPath.clear();
    }
    m_title.clear();
    if (m_plugin) m_plugin->RemoveInput(removed.c_str());
}

const std::string& HFJob::GetTitle(Plugin* plugin) {
    // The plug-in is lent the input just for the title and has it taken away again below, so it
    // keeps no pointer to this job's group.
    if (m_title.empty() && plugin && (m_group || !m_inputPath.empty())) {
        if (m_group) plugin->SetInputGroup(m_group);
        else plugin->SetInputFile(m_inputPath.c_str());
        char title[1024] = {};
        plugin->GetInputTitle(title);
        m_title = title;
        if (m_group) plugin->SetInputGroup(nullptr);
        else plugin->SetInputFile("");
    }
    if (m_title.empty()) m_title = QueueText(498);
    return m_title;
}

HFJob* HFJob::FirstWithSubfolder(const char* filter) {
    if (!filter || strcasecmp(m_subfolder.c_str(), filter) == 0) return this;
    return NextWithSubfolder(filter);
}

HFJob* HFJob::NextWithSubfolder(const char* filter) const {
    for (HFJob* job = Next(); job; job = job->Next())
        if (!filter || strcasecmp(job->m_subfolder.c_str(), filter) == 0) return job;
    return nullptr;
}

void HFJob::SetState(int state) {
    const std::time_t now = std::time(nullptr);
    // Times are taken only when the bits go from clear to set: passing from complete to error
    // leaves the end time alone.
    if (!(m_state & kJobQueued) && (state & kJobQueued)) m_queuedTime = now;
    if (!(m_state & (kJobComplete | kJobError)) && (state & (kJobComplete | kJobError))) m_endTime = now;
    m_state = state;
}

void HFJob::Cancel() {
    // A status other than kOk is kept, so cancelling does not hide how the plug-in had already
    // ended.
    if (m_plugin && m_plugin->GetStatus() == Plugin::kOk) m_plugin->SetStatus(Plugin::kCancelled);
    SetState(kJobCanceling);
}

bool HFJob::IsReady() {
    // The job must be queued and held in neither way. Resources are asked for last, so a job that
    // cannot start does not take any.
    return (m_state & (kJobQueued | kJobHeld | kJobFolderHeld)) == kJobQueued && m_plugin &&
           m_plugin->TryAcquireResources();
}

bool HFJob::CheckInputFiles(bool firstOnly) {
    for (int n = 0; const char* path = GetInputPath(n);) {
        struct stat info;
        if (::stat(path, &info) != 0) {
            // path points into the entry being removed and is not used afterwards. The search
            // starts over at 0 because the positions have changed: with the second of three files
            // gone, the remaining two are checked from the first again.
            RemoveInputFile(path);
            if (firstOnly) return false;
            n = 0;
            continue;
        }
        if (firstOnly) return true;
        ++n;
    }
    return GetInputPath(0) != nullptr;
}

bool HFJob::IsStale(bool firstOnly) {
    // The time is checked first because CheckInputFiles changes the job, dropping files that are
    // gone; before the timeout the input is left as it is.
    return std::time(nullptr) >= m_lastChangeTime + m_folder->GetInactiveTimeout() && !CheckInputFiles(firstOnly);
}
