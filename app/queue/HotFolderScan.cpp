// The hot-folder scan: files found by a folder's patterns wait until they stop changing (and,
// when asked, until nobody else holds them), are grouped by the folder's grouper, and become
// queued jobs; jobs whose files vanished are dropped.
#include "app/queue/HFJob.h"
#include "app/queue/HotFolder.h"
#include "app/queue/HotFolderMgr.h"
#include "app/queue/NameGrouper.h"
#include "app/queue/QueueMessages.h"
#include "core/base/ErrStack.h"
#include "core/base/PathSeparator.h"
#include "jobs/Plugin.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>

namespace {

constexpr size_t kMaxPatterns = 99;
constexpr std::time_t kArrivalLimit = 10 * 60;

void Push(ErrStack* errors, int code, const char* tag, const std::string& text) {
    if (errors) errors->Push(code, (std::string(tag) + text).c_str());
}

// Now in seconds, to the fraction: the arrival wait is counted in real time.
double NowSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

uint32_t TickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The folder's entries that the scan takes, sorted, as (name, is a folder): its own subfolders
// (a link to a folder is not followed, so a loop of links cannot repeat a file) and regular
// files (a pipe or a device would hold whoever opened it).
std::vector<std::pair<std::string, bool>> Entries(const std::string& folder, int& error) {
    std::vector<std::pair<std::string, bool>> entries;
    error = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        error = errno;
        return entries;
    }
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = JoinPath(folder, name);
        struct stat own, target;
        if (::lstat(path.c_str(), &own) == 0) {
            if (S_ISDIR(own.st_mode)) entries.emplace_back(name, true);
            else if (::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode)) entries.emplace_back(name, false);
        }
        errno = 0;
    }
    if (errno) error = errno;
    ::closedir(dir);
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace

int HotFolderMgr::Monitor(ErrStack* errors, bool dueOnly) {
    int result = 0;
    for (const auto& folder : m_hotFolders) {
        if (!folder->IsRunning() || (dueOnly && !folder->IsScanDue())) continue;
        // Each folder's scan keeps its own messages, so that a later folder's clean pass does not
        // clear those of one that failed.
        ErrStack own;
        int r = folder->Monitor(&own, *this);
        if (r == 1) r = 0;
        if (r != 0) {
            for (int i = 0; errors && i < own.GetCount(); ++i)
                errors->Push(own.GetEntry(i).GetCode(), own.GetEntry(i).GetText());
            if (errors) errors->Push(r, ("[HotFolderMgr::Monitor] " + QueueText(698, {folder->GetName()})).c_str());
            result = r;
            // A folder whose scan stopped it does not stop the others.
            if (folder->IsRunning()) break;
        }
    }
    for (HFJob* job = GetPending(); job;) {
        HFJob* next = job->Next();
        // A job whose worker waits for its printer is still alive; only its own end drops it.
        const bool alive = job->GetPlugin() && job->GetPlugin()->GetStatus() == Plugin::kWaiting;
        NameGrouper* grouper = job->GetHotFolder().HasGrouper() ? job->GetHotFolder().GetGrouper() : nullptr;
        if (!alive && job->IsStale(grouper ? grouper->ChecksEachName() : true)) {
            RemovePending(job);
            delete job;
        }
        job = next;
    }
    return result;
}

bool HotFolder::IsScanDue() {
    const uint32_t now = TickCount();
    // A folder never scanned is due at once, whatever its frequency.
    if (m_lastScanTick == 0) return true;
    if (now < m_lastScanTick) {
        m_lastScanTick = now;
        return true;
    }
    return now - m_lastScanTick >= static_cast<uint32_t>(GetScanFrequency()) * 1000u;
}

long HotFolder::GetFreeDiskSpaceMB(const std::string& path) {
    struct statvfs info;
    if (::statvfs(path.c_str(), &info) != 0) return -1;
    return static_cast<long>((static_cast<unsigned long long>(info.f_bavail) * info.f_frsize) >> 20);
}

int HotFolder::CheckDiskSpace(ErrStack* errors) {
    // Without a save folder the inputs stay where they are: only a save folder that is set is
    // checked.
    std::vector<std::pair<std::string, const char*>> folders{{GetOutputPath(), "output"}};
    if (!GetErrDeleteInput() && !GetErrSaveInputPath().empty()) folders.emplace_back(GetErrSaveInputPath(), "error");
    if (!GetOutDeleteInput() && !GetOutSaveInputPath().empty()) folders.emplace_back(GetOutSaveInputPath(), "save");
    for (const auto& [folder, kind] : folders) {
        // A folder that is not there has no free space to speak of: it is said to be missing,
        // once, and only its hot folder stops.
        struct stat info;
        if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            SetRunning(false);
            Push(errors, -1, "[HotFolder::CheckDiskSpace] ",
                 std::string("The ") + kind + " folder \"" + folder + "\" of the " + GetName() +
                     " hot folder is missing; the hot folder was stopped.");
            return -1;
        }
        const long free = GetFreeDiskSpaceMB(folder);
        if (free < m_minimumDiskSpace) {
            if (errors) errors->Push(0, QueueText(722, {folder, free}).c_str());
            return HFJob::kDiskFull;
        }
    }
    return 0;
}

std::vector<std::string> HotFolder::GetInputFilterList() const {
    const std::string text = GetInputFilters();
    std::vector<std::string> patterns;
    size_t from = 0;
    while (from < text.size() && patterns.size() < kMaxPatterns) {
        const size_t end = std::min(text.find_first_of(",; ", from), text.size());
        if (end > from) {
            const std::string p = text.substr(from, end - from);
            bool repeat = false;
            for (const std::string& q : patterns) repeat = repeat || strcasecmp(q.c_str(), p.c_str()) == 0;
            if (!repeat) patterns.push_back(p);
        }
        from = end + 1;
    }
    return patterns;
}

int HotFolder::Monitor(ErrStack* errors, HotFolderMgr& manager) {
    IsScanDue();  // the folders are scanned at every step of the monitor
    // An input folder that went away is said once, and only its hot folder stops.
    struct stat input;
    if (::stat(GetInputPath().c_str(), &input) != 0 || !S_ISDIR(input.st_mode)) {
        SetRunning(false);
        Push(errors, -1, "[HotFolder::Monitor] ",
             "The input folder \"" + GetInputPath() + "\" of the " + GetName() +
                 " hot folder is missing; the hot folder was stopped.");
        return -1;
    }
    if (const int r = CheckDiskSpace(errors); r != 0) return r;
    const std::vector<std::string> patterns = GetInputFilterList();
    m_lastScanTick = std::max<uint32_t>(TickCount(), 1);  // 0 means never scanned
    if (const int r = Monitor_FindFiles(errors, patterns, manager, ""); r != 0) {
        Push(errors, r, "[HotFolder::Monitor] ", QueueText(682, {GetName()}));
        return r;
    }
    m_unprocessed.ForgetUnseen();
    return 0;
}

int HotFolder::SanityCheckPath(ErrStack* errors, const std::string& path) {
    const bool root =
        path.empty() || path[0] == '.' || path == "/" || path == "\\" || (path.size() == 2 && path[1] == ':') || [&] {
            const size_t colon = path.find(":\\"), dollar = path.find("$\\");
            return (colon != std::string::npos && colon + 2 == path.size()) ||
                   (dollar != std::string::npos && dollar + 2 == path.size());
        }();
    if (!root) return 0;
    Push(errors, -1, "[HotFolder::SanityCheckPath] ", QueueText(670, {path}));
    return -1;
}

int HotFolder::Monitor_FindFiles(ErrStack* errors, const std::vector<std::string>& patterns, HotFolderMgr& manager,
                                 const std::string& subfolder) {
    const std::string folder = subfolder.empty() ? GetInputPath() : JoinPath(GetInputPath(), subfolder);
    if (SanityCheckPath(errors, folder) != 0) return -1;
    int error = 0;
    const auto entries = Entries(folder, error);
    if (error && error != ENOENT) {
        Push(errors, error, "[HotFolder::Monitor_FindFiles] ", QueueText(678, {error}));
        return error;
    }
    for (const std::string& pattern : patterns) {
        for (const auto& [name, isFolder] : entries) {
            if (isFolder || ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
            const std::string path = JoinPath(folder, name);
            if (HFJob* job = manager.FindPendingJob(path.c_str(), subfolder)) {
                if (job->GetState() & (kJobArrivingExclusive | kJobArriving)) {
                    const int r = job->CheckArrival(errors, GetInactiveTimeout(), GetWaitForExclusive());
                    if (r == 1) manager.m_pendingChanged = true;
                    if (r == -1) {
                        Push(errors, -1, "[HotFolder::Monitor_FindFiles] ", QueueText(679, {path}));
                        return -1;
                    }
                }
                // A job whose file kept changing is dropped; the file stays for its owner.
                if (job->GetState() & kJobCanceling) {
                    manager.RemovePending(job);
                    delete job;
                }
            } else if (!manager.FindRunningJob(path.c_str(), subfolder) && !m_unprocessed.Skips(path)) {
                if (const int r = NewFile(errors, path, manager, subfolder); r != 0) return r;
            }
        }
    }
    if (errors) errors->Clear();
    if (HasGrouper())
        if (const int r = Monitor_Regroup(errors, manager, subfolder); r != 0) return r;
    if (manager.GetRecurseSubfolders()) {
        for (const auto& [name, isFolder] : entries) {
            if (!isFolder) continue;
            bool skipped = false;
            for (const char* s : {".HSancillary", ".AppleDouble", ".rsrc"})
                skipped = skipped || strcasecmp(name.c_str(), s) == 0;
            if (skipped) continue;
            const std::string sub = subfolder.empty() ? name : subfolder + kPathSeparator + name;
            if (const int r = Monitor_FindFiles(errors, patterns, manager, sub); r != 0) return r;
        }
    }
    return 0;
}

int HotFolder::NewFile(ErrStack* errors, const std::string& path, HotFolderMgr& manager, const std::string& subfolder) {
    if (HasGrouper()) {
        AddToNameGrouper(errors, path);
        return 0;
    }
    HFJob* job = nullptr;
    if (const int r = NewJob(errors, job, subfolder); r != 0) {
        Push(errors, r, "[HotFolder::NewFile] ", QueueText(673));
        return r;
    }
    job->SetInputFile(path.c_str());
    job->SetPreserveSubfolders(manager.GetPreserveSubfolders());
    manager.AddPending(job, false);
    return 0;
}

int HotFolder::NewJob(ErrStack*, HFJob*& job, const std::string& subfolder) {
    job = new HFJob(kHotFolderJob, shared_from_this());
    job->SetState(GetWaitForExclusive() ? kJobArrivingExclusive : kJobArriving);
    job->SetSubfolder(subfolder);
    return 0;
}

int HotFolder::AddToNameGrouper(ErrStack* errors, const std::string& path) {
    NameGrouper* grouper = GetGrouper();
    if (!grouper) {
        Push(errors, -1, "[HotFolder::AddToNameGrouper] ", QueueText(668));
        return -1;
    }
    if (grouper->SkipsName(path.c_str())) return 0;
    return grouper->AddFile(path.c_str());
}

int HotFolder::Monitor_Regroup(ErrStack* errors, HotFolderMgr& manager, const std::string& subfolder) {
    NameGrouper* grouper = GetGrouper();
    if (!grouper || grouper->CountNames() == 0) return 0;
    const char* tag = "[HotFolder::Monitor_Regroup] ";
    auto mine = [&](HFJob* job) { return &job->GetHotFolder() == this && job->GetSubfolder() == subfolder; };
    for (HFJob* job = manager.GetPending(); job; job = job->Next()) {
        if (!mine(job)) continue;
        if (!job->GetInputGroup()) {
            Push(errors, -1, tag, QueueText(674, {GetName()}));
            return -1;
        }
        job->GetInputGroup()->SetSeen(false);
        if (grouper->AddGroupNames(*job->GetInputGroup()) != 0) {
            Push(errors, -1, tag, QueueText(675, {GetName()}));
            return -1;
        }
    }
    if (grouper->Regroup() != 0) return -1;
    for (int g = grouper->CountGroups() - 1; g >= 0; --g) {
        NGroup* group = grouper->GetGroup(g);
        HFJob* found = nullptr;
        for (HFJob* job = manager.GetPending(); job && !found; job = job->Next()) {
            if (!mine(job) || !job->GetInputGroup()) continue;
            for (int i = 0; i < group->GetCount() && !found; ++i)
                if (job->HasInputFile(group->GetAt(i)->GetPath().c_str())) found = job;
        }
        if (!found) continue;
        grouper->RemoveGroup(group);
        if (!found->GetInputGroup()->SameMembers(*group)) {
            found->SetLastChangeMoment(NowSeconds());
            found->GetInputGroup()->TakeMembers(*group);
        }
        found->GetInputGroup()->SetSeen(true);
        delete group;
    }
    for (HFJob* job = manager.GetPending(); job;) {
        HFJob* next = job->Next();
        if (mine(job) && job->GetInputGroup() && !job->GetInputGroup()->IsSeen()) {
            manager.RemovePending(job);
            delete job;
        }
        job = next;
    }
    while (NGroup* group = grouper->GetGroup(0)) {
        HFJob* job = nullptr;
        if (const int r = NewJob(errors, job, subfolder); r != 0) return r;
        grouper->RemoveGroup(group);
        job->SetNameGroup(group);
        job->SetPreserveSubfolders(manager.GetPreserveSubfolders());
        manager.AddPending(job, false);
    }
    return 0;
}

int HFJob::Monitor_InputLastAccess(ErrStack* errors, long long recorded, long long& newest) {
    newest = 0;
    for (int n = 0; const char* path = GetInputPath(n); ++n) {
        struct stat info;
        if (::stat(path, &info) != 0) {
            // Gone or unreadable for now: it counts as changed.
            newest = recorded + 1;
            return 0;
        }
        const long long written =
            static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + static_cast<long long>(info.st_mtim.tv_nsec);
        newest = std::max(newest, written);
    }
    (void)errors;
    return 0;
}

namespace {

// Whether any descriptor of the processes we may look into refers to the file (the fallback
// where the system refuses a lease: a file of another owner, a file system without leases).
bool OpenAnywhere(const struct stat& file) {
    DIR* proc = ::opendir("/proc");
    if (!proc) return false;
    bool open = false;
    while (const dirent* process = ::readdir(proc)) {
        if (open) break;
        if (process->d_name[0] < '0' || process->d_name[0] > '9') continue;
        const std::string fds = std::string("/proc/") + process->d_name + "/fd";
        DIR* dir = ::opendir(fds.c_str());
        if (!dir) continue;
        while (const dirent* fd = ::readdir(dir)) {
            struct stat target;
            if (fd->d_name[0] != '.' && ::stat((fds + "/" + fd->d_name).c_str(), &target) == 0 &&
                target.st_dev == file.st_dev && target.st_ino == file.st_ino) {
                open = true;
                break;
            }
        }
        ::closedir(dir);
    }
    ::closedir(proc);
    return open;
}

// True when nobody else holds the file: no other process has it open (an ordinary writer that
// keeps writing, however slowly, keeps it open) and no one holds a lock on it.
bool HeldByNobody(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    bool free = false;
    // The system grants a write lease only while no other descriptor refers to the file.
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        free = true;
    } else if (errno != EAGAIN) {
        struct stat file;
        // Our own descriptor is one of those the search finds; it looks with it closed.
        if (::fstat(fd, &file) == 0) {
            ::close(fd);
            if (OpenAnywhere(file)) return false;
            const int again = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            if (again < 0) return false;
            const bool locked = ::flock(again, LOCK_EX | LOCK_NB) == 0;
            ::close(again);
            return locked;
        }
    }
    if (free) free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

}  // namespace

bool HFJob::Monitor_LockExclusive(ErrStack* errors) {
    if (m_plugin) {
        Push(errors, -1, "[HFJob::Monitor_LockExclusive] ", QueueText(644));
        return false;
    }
    // Nobody else may hold an input; its mode is never changed to find out.
    for (int n = 0; const char* path = GetInputPath(n); ++n)
        if (!HeldByNobody(path)) return false;
    return !errors || errors->IsEmpty();
}

int HFJob::CheckArrival(ErrStack* errors, int timeoutSeconds, bool waitForExclusive) {
    long long newest = 0;
    if (Monitor_InputLastAccess(errors, m_lastInputWrite, newest) != 0) return -1;
    const double now = NowSeconds();
    if (newest == m_lastInputWrite) {
        if (now < m_lastChangeMoment + timeoutSeconds) return 0;
        if (waitForExclusive) {
            if (errors) errors->Clear();
            if (!Monitor_LockExclusive(errors)) return errors && !errors->IsEmpty() ? -1 : 0;
        }
        SetState((m_state & ~(kJobArrivingExclusive | kJobArriving)) | kJobQueued);
        SetLastChangeMoment(now);
        return 1;
    }
    m_lastInputWrite = newest;
    SetLastChangeMoment(now);
    if (std::time_t(now) - m_creationTime > kArrivalLimit) Cancel();
    return 0;
}
