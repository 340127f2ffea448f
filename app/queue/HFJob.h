#pragma once
#include "core/base/NodeDoubleLink.h"
#include "core/base/VirtualLog.h"

#include <ctime>
#include <memory>
#include <string>

class ErrStack;
class HotFolder;
class NGroup;
class Plugin;
class QBXOptsDb;

enum HFJobKind { kHotFolderJob = 1, kQueueJob = 2 };

// The bits of a queue job's state.
enum HFJobState : int {
    kJobArrivingExclusive = 0x1,
    kJobArriving = 0x2,
    kJobQueued = 0x4,
    kJobHeld = 0x8,
    kJobFolderHeld = 0x10,
    kJobProcessing = 0x20,
    kJobComplete = 0x40,
    kJobError = 0x80,
    kJobCanceling = 0x100,
};

// One job of the processing queue: its input file or group, the plug-in instance working on
// it, its log, its state and times, and the hot folder whose settings say what becomes of
// its files.
class HFJob : public NodeDoubleLink {
  public:
    HFJob(int kind, std::shared_ptr<HotFolder> folder);
    ~HFJob() override;
    HFJob(const HFJob&) = delete;
    HFJob& operator=(const HFJob&) = delete;

    void SetInputFile(const char* path);
    // Takes the group over.
    void SetNameGroup(NGroup* group);
    const char* GetInputPath(int n) const;
    const char* GetPreviousInputPath(int n) const;
    bool HasInputFile(const char* path) const;
    void RemoveInputFile(const char* path);
    // The display title, asked of the plug-in once; "(none)" without input.
    const std::string& GetTitle(Plugin* plugin);

    // Replaces the state, stamping the queued time when the queued bit comes and the end time
    // when the job first completes or fails.
    void SetState(int state);
    void Cancel();
    // Queued, neither held, and the plug-in took its exclusive resources.
    bool IsReady();
    // Drops input files that are gone; with firstOnly, whether the first one is still there.
    bool CheckInputFiles(bool firstOnly);
    bool IsStale(bool firstOnly);

    // The arrival check of the scan: 1 queued now, 0 still arriving, -1 error.
    int CheckArrival(ErrStack* errors, int timeoutSeconds, bool waitForExclusive);
    int Monitor_InputLastAccess(ErrStack* errors, long long recorded, long long& newest);
    bool Monitor_LockExclusive(ErrStack* errors);

    // Set-up of the plug-in before its start: 0, or the failure (pushed onto errors).
    int Init(ErrStack* errors, QBXOptsDb* prefs);

    // File operations: 0, a system error number, -1, or kDiskFull.
    static constexpr int kDiskFull = -1001;
    int HFDeleteFile(ErrStack* errors, const char* path);
    int HFMoveFile(ErrStack* errors, const char* source, const char* target);
    int DeleteInputFiles(ErrStack* errors);
    int MoveInput(ErrStack* errors, const char* folder);
    int MoveOutput(ErrStack* errors, const char* folder);
    int MoveLog(ErrStack* errors, const char* folder, const char* name);
    int CreateOutputSubfolders(ErrStack* errors, const std::string& base, const std::string& subfolder);

    int GetKind() const { return m_kind; }
    int GetState() const { return m_state; }
    HotFolder& GetHotFolder() const { return *m_folder; }
    const std::shared_ptr<HotFolder>& GetHotFolderPtr() const { return m_folder; }
    Plugin* GetPlugin() const { return m_plugin.get(); }
    void SetPlugin(std::shared_ptr<Plugin> plugin) { m_plugin = std::move(plugin); }
    VirtualLog& GetLog() { return m_log; }
    NGroup* GetInputGroup() const { return m_group; }
    const std::string& GetSubfolder() const { return m_subfolder; }
    void SetSubfolder(std::string subfolder) { m_subfolder = std::move(subfolder); }
    bool GetPreserveSubfolders() const { return m_preserveSubfolders; }
    void SetPreserveSubfolders(bool preserve) { m_preserveSubfolders = preserve; }
    std::time_t GetQueuedTime() const { return m_queuedTime; }
    std::time_t GetStartTime() const { return m_startTime; }
    void SetStartTime(std::time_t t) { m_startTime = t; }
    std::time_t GetEndTime() const { return m_endTime; }
    std::time_t GetCreationTime() const { return m_creationTime; }
    // The scan's ten-minute limit for a growing input counts from the creation time.
    void SetCreationTime(std::time_t t) { m_creationTime = t; }
    std::time_t GetLastChangeTime() const { return m_lastChangeTime; }
    void SetLastChangeTime(std::time_t t) { SetLastChangeMoment(double(t)); }
    // The last change to the fraction of a second (seconds since 1970), which the arrival wait
    // counts from.
    void SetLastChangeMoment(double seconds) {
        m_lastChangeMoment = seconds;
        m_lastChangeTime = std::time_t(seconds);
    }
    long long GetLastInputWriteTime() const { return m_lastInputWrite; }
    void SetLastInputWriteTime(long long t) { m_lastInputWrite = t; }
    HFJob* Next() const { return static_cast<HFJob*>(GetNext()); }
    // This job (First) or the next one on (Next) whose subfolder is the filter (case ignored);
    // every job for a null filter.
    HFJob* FirstWithSubfolder(const char* filter);
    HFJob* NextWithSubfolder(const char* filter) const;
    // Deletes the job's log file.
    void DiscardLog() { m_log.Discard(VirtualLog::ReadBack::No); }

  private:
    int InitPlugin(ErrStack* errors, QBXOptsDb* prefs, const char* tag);
    int InitLog(ErrStack* errors, const char* tag);
    // The plug-in's outputs are named in this folder (or the temporary folder).
    void NameOutputs(const std::string& folder);

    std::shared_ptr<HotFolder> m_folder;
    int m_kind;
    int m_state = 0;
    std::time_t m_queuedTime = 0;
    std::time_t m_startTime = 0;
    std::time_t m_endTime = 0;
    std::time_t m_creationTime;
    std::time_t m_lastChangeTime;
    double m_lastChangeMoment;
    long long m_lastInputWrite = 0;
    std::shared_ptr<Plugin> m_plugin;
    VirtualLog m_log;
    std::string m_inputPath;
    std::string m_previousInputPath;
    std::string m_subfolder;
    std::string m_title;
    NGroup* m_group = nullptr;
    NGroup* m_previousGroup = nullptr;
    bool m_preserveSubfolders = false;
};

// The folder part of a path, without its last separator.
std::string FolderPart(const std::string& path);
// folder + separator + name.
std::string JoinPath(const std::string& folder, const std::string& name);
// The temporary folder of the program.
std::string QueueTempFolder();
