#pragma once
#include <memory>
#include <string>
#include <vector>

class ErrStack;
class HFJob;
class NodeDoubleLink;
class HotFolder;
class PIProgress;
class Plugin;
class PluginManager;
class QBXOptsDb;

// The model of the processing queue: the hot folders and the four job lists (pending,
// running, completed, rejected), each with a flag that tells its view to redraw.
class HotFolderMgr {
  public:
    HotFolderMgr() = default;
    virtual ~HotFolderMgr();
    HotFolderMgr(const HotFolderMgr&) = delete;
    HotFolderMgr& operator=(const HotFolderMgr&) = delete;

    // Keeps the plug-in manager and reads the queue's keys of the preferences ("Main.prf").
    int Init(ErrStack* errors, QBXOptsDb& prefs, PluginManager* plugins);
    // Every "*.hf" of the folder; stops at the first that does not load.
    int LoadHotFolders(ErrStack* errors, const char* folder);
    int LoadHotFolder(ErrStack* errors, const char* path);
    std::shared_ptr<HotFolder> FindHotFolder(const char* name) const;
    const std::vector<std::shared_ptr<HotFolder>>& GetHotFolders() const { return m_hotFolders; }
    void StartHotFolder(HotFolder& folder);
    void StopHotFolder(HotFolder& folder);

    void AddPending(HFJob* job, bool atFront);
    void RemovePending(HFJob* job);
    void AddRunning(HFJob* job);
    void RemoveRunning(HFJob* job);
    void AddCompleted(HFJob* job);
    void AddRejected(HFJob* job);
    void ClearCompleted();
    void ClearRejected();
    int CountRunning() const;
    // The first pending job that is ready (it takes its plug-in's resources); null when none.
    HFJob* NextReadyJob();
    HFJob* FindJobByPlugin(const Plugin* plugin) const;
    HFJob* FindPendingJob(const char* file, const std::string& subfolder) const;
    // The first pending (running) job, or with a filter the first of that subfolder (case
    // ignored); HFJob::NextWithSubfolder walks on.
    HFJob* FindPendingBySubfolder(const char* filter) const;
    HFJob* FindRunningBySubfolder(const char* filter) const;
    // The plug-in manager's plug-in of that name; null when none.
    Plugin* FindPlugin(const char* name) const;
    // A queued job of the folder for the plug-in at the end of the pending list, without input:
    // 0, or -1 (CreateQueueJob: when no hot folder has that name).
    int CreateQueueJobForFolder(ErrStack* errors, std::shared_ptr<HotFolder> folder, std::shared_ptr<Plugin> plugin);
    int CreateQueueJob(ErrStack* errors, const char* name, std::shared_ptr<Plugin> plugin);
    HFJob* FindRunningJob(const char* file, const std::string& subfolder) const;

    // Prepares and starts the job's plug-in: 0 when its worker runs.
    int StartJob(ErrStack* errors, HFJob* job, PIProgress* progress, QBXOptsDb* prefs);

    // The hot-folder scan: arriving files become jobs, stale jobs are dropped. With dueOnly only
    // the folders whose ScanFrequency has passed since their last scan are scanned.
    int Monitor(ErrStack* errors, bool dueOnly = false);

    HFJob* GetPending() const { return Head(m_pending); }
    HFJob* GetRunning() const { return Head(m_running); }
    HFJob* GetCompleted() const { return Head(m_completed); }
    HFJob* GetRejected() const { return Head(m_rejected); }
    bool m_pendingChanged = false, m_runningChanged = false, m_completedChanged = false, m_rejectedChanged = false;

    bool GetRecurseSubfolders() const { return m_recurse; }
    bool GetPreserveSubfolders() const { return m_preserve; }
    int GetLogCap() const { return m_logCap; }
    PluginManager* GetPluginManager() const { return m_plugins; }

  private:
    int StartJob_Queue(ErrStack* errors, HFJob* job, PIProgress* progress, QBXOptsDb* prefs);
    int StartJob_HotFolder(ErrStack* errors, HFJob* job, PIProgress* progress, QBXOptsDb* prefs);
    void AddCapped(NodeDoubleLink*& list, HFJob* job);
    // A hot-folder job's plug-in, made from its folder's "processType"; false when none.
    bool MakeJobPlugin(HFJob* job);
    static HFJob* Head(NodeDoubleLink* head);

    PluginManager* m_plugins = nullptr;
    std::vector<std::shared_ptr<HotFolder>> m_hotFolders;
    NodeDoubleLink* m_pending = nullptr;
    NodeDoubleLink* m_completed = nullptr;
    NodeDoubleLink* m_rejected = nullptr;
    NodeDoubleLink* m_running = nullptr;
    bool m_recurse = true;
    bool m_preserve = false;
    int m_minimumDiskSpace = 20;
    int m_logCap = 500;
};
