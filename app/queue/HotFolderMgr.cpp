/*
 * Owns the processing queue's jobs and keeps them in four linked lists, with a changed flag per
 * list. Init has to come before any hot folder is loaded, since loading copies a preference into
 * each folder. From there a job enters the pending list, NextReadyJob picks one whose resources
 * could be taken, and StartJob prepares and runs its plug-in. Neither of these moves the job: the
 * caller takes it out of one list and adds it to the next. Failures are pushed on the error stack
 * layer by layer, the innermost message first.
 */
#include "app/queue/HotFolderMgr.h"

#include "app/queue/HFJob.h"
#include "app/queue/HotFolder.h"
#include "app/queue/QueueMessages.h"
#include "core/base/ErrStack.h"
#include "core/base/RegularFile.h"
#include "core/options/BoundedSetting.h"
#include "core/options/QBXOptsDb.h"
#include "jobs/Plugin.h"
#include "printing/PluginManager.h"

#include <dirent.h>
#include <strings.h>
#include <algorithm>
#include <cerrno>
#include <new>

namespace {

// Remove gets the address of the head so that the head moves on to the next node; this ends the
// loop with a null head and keeps it from pointing at a deleted job. The cast requires that
// nothing but HFJob nodes is ever linked into these lists.
void DestroyAll(NodeDoubleLink*& head) {
    while (head) {
        NodeDoubleLink* node = head;
        node->Remove(&head);
        delete static_cast<HFJob*>(node);
    }
}

// Compares addresses only, walking the list from its head, so each guarded removal costs time in
// proportion to the list's length.
bool InList(NodeDoubleLink* head, const HFJob* job) {
    for (NodeDoubleLink* n = head; n; n = n->GetNext())
        if (n == job) return true;
    return false;
}

}  // namespace

HFJob* HotFolderMgr::Head(NodeDoubleLink* head) { return static_cast<HFJob*>(head); }

HotFolderMgr::~HotFolderMgr() {
    // The jobs go before the folders, because each job refers to the hot folder it was created
    // with.
    for (NodeDoubleLink** list : {&m_pending, &m_running, &m_completed, &m_rejected}) DestroyAll(*list);
    m_hotFolders.clear();
}

int HotFolderMgr::Init(ErrStack*, QBXOptsDb& prefs, PluginManager* plugins) {
    // The manager is borrowed: the destructor does not delete it, so it has to outlive its use
    // here.
    m_plugins = plugins;
    m_recurse = prefs.GetBool("hfRecurseSubDirs");
    m_preserve = prefs.GetBool("hfPreserveSubDirs");
    // The same bounds as the RIP's own reading of the key: a negative or unreadable value
    // would otherwise let a hot folder take jobs onto a full disk.
    m_minimumDiskSpace =
        static_cast<int>(BoundedSetting(prefs, "hfMinimumDiskSpace", 20, 0, 1L << 30, "the queue preferences"));
    // A negative cap would empty the ended lists to one job at each addition, a huge one wrap
    // through the int; the preferences page itself offers up to 5000.
    m_logCap = static_cast<int>(BoundedSetting(prefs, "maxHFJobsInLog", 500, 0, 5000, "the queue preferences"));
    return 0;
}

int HotFolderMgr::LoadHotFolders(ErrStack* errors, const char* folder) {
    DIR* dir = ::opendir(folder ? folder : "");
    if (!dir) {
        // errno is saved at once, since building the message could overwrite it. A folder that
        // does not exist counts as one without hot folders, not as a failure.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return 0;
        if (errors)
            errors->Push(
                -1, ("[HotFolderMgr::LoadHotFolder] " + SystemErrorText(692, error, folder ? folder : "")).c_str());
        return -1;
    }
    std::vector<std::string> names;
    // The length test asks for more than the three characters of the extension: "A.HF" is taken, a
    // file called just ".hf" is not.
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // A pipe or a device named like a hot-folder file is none: opening it would wait.
        if (name.size() > 3 && strcasecmp(name.c_str() + name.size() - 3, ".hf") == 0 &&
            IsRegularFile(JoinPath(folder, name)))
            names.push_back(name);
    }
    ::closedir(dir);
    // The file system's order is no order at all here; names keep the loading repeatable.
    std::sort(names.begin(), names.end());
    // Folders loaded before a failing one stay in the list; with a, b and c where b fails, a
    // remains and c is not tried.
    for (const std::string& name : names)
        if (const int r = LoadHotFolder(errors, JoinPath(folder, name).c_str()); r != 0) return r;
    return 0;
}

int HotFolderMgr::LoadHotFolder(ErrStack* errors, const char* path) {
    auto folder = std::make_shared<HotFolder>();
    const int r = folder->Load(errors, path);
    if (r != 0 && errors)
        errors->Push(r, ("[HotFolderMgr::LoadHotFolder] " + QueueText(691, {path ? path : ""})).c_str());
    // The limit is copied into the folder here, so a later change of m_minimumDiskSpace does not
    // reach folders already loaded.
    folder->SetMinimumDiskSpace(m_minimumDiskSpace);
    if (r == 0) m_hotFolders.push_back(folder);
    return r;
}

// Names are not checked for duplicates on loading, so of two folders whose names differ only in
// case the one loaded first is found.
std::shared_ptr<HotFolder> HotFolderMgr::FindHotFolder(const char* name) const {
    for (const auto& f : m_hotFolders)
        if (name && strcasecmp(f->GetName().c_str(), name) == 0) return f;
    return {};
}

void HotFolderMgr::StartHotFolder(HotFolder& folder) { folder.SetRunning(true); }

void HotFolderMgr::StopHotFolder(HotFolder& folder) {
    folder.SetRunning(false);
    for (HFJob* job = GetPending(); job;) {
        // The successor is read before the job may be deleted, as its link goes with it. Jobs in
        // the running list are not visited.
        HFJob* next = job->Next();
        if (&job->GetHotFolder() == &folder && job->GetState() != kJobProcessing) {
            RemovePending(job);
            delete job;
        }
        job = next;
    }
}

// The list takes ownership of the job. A job is its own link node, so it has to be out of any
// other list before it is added.
void HotFolderMgr::AddPending(HFJob* job, bool atFront) {
    if (atFront) job->PushFront(&m_pending);
    else job->PushBack(&m_pending);
    m_pendingChanged = true;
}

// Unlinks without deleting: the caller then owns the job and either deletes it or adds it to
// another list. A null job or one that is not pending changes nothing, not even the flag.
void HotFolderMgr::RemovePending(HFJob* job) {
    if (!job || !InList(m_pending, job)) return;
    job->Remove(&m_pending);
    m_pendingChanged = true;
}

void HotFolderMgr::AddRunning(HFJob* job) {
    job->PushBack(&m_running);
    m_runningChanged = true;
}

void HotFolderMgr::RemoveRunning(HFJob* job) {
    if (!job || !InList(m_running, job)) return;
    job->Remove(&m_running);
    m_runningChanged = true;
}

// New jobs go to the back, so the head is the oldest and is the one given up. It is deleted, so
// pointers to ended jobs must not be kept across an addition.
void HotFolderMgr::AddCapped(NodeDoubleLink*& list, HFJob* job) {
    if (list && list->Count() > m_logCap) {
        NodeDoubleLink* oldest = list;
        oldest->Remove(&list);
        delete static_cast<HFJob*>(oldest);
    }
    job->PushBack(&list);
}

void HotFolderMgr::AddCompleted(HFJob* job) {
    AddCapped(m_completed, job);
    m_completedChanged = true;
}

void HotFolderMgr::AddRejected(HFJob* job) {
    AddCapped(m_rejected, job);
    m_rejectedChanged = true;
}

void HotFolderMgr::ClearCompleted() {
    DestroyAll(m_completed);
    m_completedChanged = true;
}

void HotFolderMgr::ClearRejected() {
    DestroyAll(m_rejected);
    m_rejectedChanged = true;
}

int HotFolderMgr::CountRunning() const { return m_running ? m_running->Count() : 0; }

bool HotFolderMgr::MakeJobPlugin(HFJob* job) {
    if (job->GetPlugin()) return true;
    const std::string type = job->GetHotFolder().GetProcessOptions().GetString("processType", "");
    Plugin* plugin = m_plugins ? m_plugins->CreateJobPlugin(type.c_str()) : nullptr;
    if (!plugin) return false;
    // The plug-in is marked before the job gets it. From the next line on the shared pointer owns
    // it, so nothing else may delete it.
    plugin->SetHotFolderJob(true);
    job->SetPlugin(std::shared_ptr<Plugin>(plugin));
    return true;
}

// IsReady takes resources when it succeeds, so the walk ends at the first success and the caller
// should go on to start that job. A plug-in that could not be made is not reported here;
// StartJob_HotFolder tries again and gives the message. The job stays in the pending list.
HFJob* HotFolderMgr::NextReadyJob() {
    for (HFJob* job = GetPending(); job; job = job->Next()) {
        // A hot-folder job gets its plug-in before the check, which takes the plug-in's
        // exclusive resources: a job without one would start without them.
        if (job->GetKind() == kHotFolderJob && (job->GetState() & kJobQueued)) MakeJobPlugin(job);
        if (job->IsReady()) return job;
    }
    return nullptr;
}

HFJob* HotFolderMgr::FindJobByPlugin(const Plugin* plugin) const {
    // Running jobs are searched first, the rejected ones last.
    for (NodeDoubleLink* list : {m_running, m_pending, m_completed, m_rejected})
        for (HFJob* job = Head(list); job; job = job->Next())
            if (job->GetPlugin() == plugin) return job;
    return nullptr;
}

namespace {
// Both the subfolder, ignoring case, and the input file have to match. The scan relies on this to
// tell a file that already belongs to a job from a new one.
HFJob* FindWithFile(HFJob* job, const char* file, const std::string& subfolder) {
    for (; job; job = job->Next())
        if (strcasecmp(job->GetSubfolder().c_str(), subfolder.c_str()) == 0 && job->HasInputFile(file)) return job;
    return nullptr;
}
}  // namespace

HFJob* HotFolderMgr::FindPendingJob(const char* file, const std::string& subfolder) const {
    return FindWithFile(GetPending(), file, subfolder);
}

HFJob* HotFolderMgr::FindRunningJob(const char* file, const std::string& subfolder) const {
    return FindWithFile(GetRunning(), file, subfolder);
}

HFJob* HotFolderMgr::FindPendingBySubfolder(const char* filter) const {
    // The search is a method of the job and starts at the one it is called on, so an empty list
    // has to be caught first.
    HFJob* first = GetPending();
    return first ? first->FirstWithSubfolder(filter) : nullptr;
}

HFJob* HotFolderMgr::FindRunningBySubfolder(const char* filter) const {
    HFJob* first = GetRunning();
    return first ? first->FirstWithSubfolder(filter) : nullptr;
}

Plugin* HotFolderMgr::FindPlugin(const char* name) const { return m_plugins ? m_plugins->Find(name) : nullptr; }

int HotFolderMgr::CreateQueueJobForFolder(ErrStack* errors, std::shared_ptr<HotFolder> folder,
                                          std::shared_ptr<Plugin> plugin) {
    auto* job = new (std::nothrow) HFJob(kQueueJob, std::move(folder));
    if (!job) {
        if (errors) errors->Push(-1, ("[HotFolderMgr::CreateQueueJob] " + QueueText(673)).c_str());
        return -1;
    }
    job->SetPlugin(std::move(plugin));
    // The job starts out queued, skipping the arrival states a scanned job passes through, as it
    // has no files to wait for. NextReadyJob makes plug-ins for hot-folder jobs only, so this kind
    // has to bring its own.
    job->SetState(kJobQueued);
    job->SetPreserveSubfolders(m_preserve);
    AddPending(job, false);
    return 0;
}

int HotFolderMgr::CreateQueueJob(ErrStack* errors, const char* name, std::shared_ptr<Plugin> plugin) {
    std::shared_ptr<HotFolder> folder = FindHotFolder(name);
    if (!folder) {
        if (errors) errors->Push(-1, ("[HotFolderMgr::CreateQueueJob] " + QueueText(693, {name ? name : ""})).c_str());
        return -1;
    }
    return CreateQueueJobForFolder(errors, std::move(folder), std::move(plugin));
}

int HotFolderMgr::StartJob(ErrStack* errors, HFJob* job, PIProgress* progress, QBXOptsDb* prefs) {
    int result = 0;
    if (job->GetKind() == kHotFolderJob) result = StartJob_HotFolder(errors, job, progress, prefs);
    else if (job->GetKind() == kQueueJob) result = StartJob_Queue(errors, job, progress, prefs);
    else return 0;
    // Adds the outermost message. When a hot-folder job gets no plug-in, for example, the stack
    // receives 694 and then 696, and the result is -1.
    if (result != 0 && errors)
        errors->Push(result,
                     ("[HotFolderMgr::StartJob] " + QueueText(job->GetKind() == kHotFolderJob ? 696 : 697)).c_str());
    return result;
}

namespace {

// A job's set-up and its plug-in's run, each failure told under the starter's tag.
int InitAndProcess(const char* tag, ErrStack* errors, HFJob* job, PIProgress* progress, QBXOptsDb* prefs) {
    const char* name = job->GetPlugin() ? job->GetPlugin()->GetDisplayName() : "";
    // Process runs only after Init has returned 0. Whatever code either one fails with, the caller
    // sees -1, and the message number tells which step it was: 646 for Init, 695 for Process.
    if (job->Init(errors, prefs) != 0) {
        if (errors) errors->Push(-1, (tag + QueueText(646, {name})).c_str());
        return -1;
    }
    if (job->GetPlugin()->Process(errors, progress) != 0) {
        if (errors) errors->Push(-1, (tag + QueueText(695, {name})).c_str());
        return -1;
    }
    return 0;
}

}  // namespace

int HotFolderMgr::StartJob_Queue(ErrStack* errors, HFJob* job, PIProgress* progress, QBXOptsDb* prefs) {
    return InitAndProcess("[HotFolderMgr::StartJob_Queue] ", errors, job, progress, prefs);
}

int HotFolderMgr::StartJob_HotFolder(ErrStack* errors, HFJob* job, PIProgress* progress, QBXOptsDb* prefs) {
    const char* tag = "[HotFolderMgr::StartJob_HotFolder] ";
    // The readiness check made the job's plug-in when the scan queued it; a job without one
    // gets it now.
    if (!MakeJobPlugin(job)) {
        // The type is read again only to name it in the message, since MakeJobPlugin reports no
        // more than false.
        const std::string type = job->GetHotFolder().GetProcessOptions().GetString("processType", "");
        if (errors) errors->Push(-1, (tag + QueueText(694, {type})).c_str());
        return -1;
    }
    return InitAndProcess(tag, errors, job, progress, prefs);
}
