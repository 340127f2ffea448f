#pragma once
#include "app/queue/UnprocessedInputs.h"
#include "core/options/QBXOptsDb.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ErrStack;
class HFJob;
class HotFolderMgr;
class NameGrouper;

// A watched input folder with its settings (the ".hf" file) and its process options (the
// ".hfo" file beside it); also the in-memory folder "[Manual]" of a job queued by hand.
class HotFolder : public std::enable_shared_from_this<HotFolder> {
  public:
    HotFolder();
    virtual ~HotFolder();
    HotFolder(const HotFolder&) = delete;
    HotFolder& operator=(const HotFolder&) = delete;

    void Clear();
    int Reset();
    int SetDefaults();
    int Load(ErrStack* errors, const char* path);
    int Save(ErrStack* errors);
    // Deletes the ".hf" and ".hfo" files; a failure is only reported. 0.
    int DeleteFiles(ErrStack* errors);
    // 0, or the system's error number.
    static int DeleteFileQuiet(const char* path);
    bool HasGrouper() const;
    // The folder's grouper, made from "nameGrouper" on first use; null when none is named so.
    NameGrouper* GetGrouper();

    // The scan of the folder: arriving files become jobs (HotFolderScan.cpp).
    int Monitor(ErrStack* errors, HotFolderMgr& manager);
    bool IsScanDue();
    int CheckDiskSpace(ErrStack* errors);
    static long GetFreeDiskSpaceMB(const std::string& path);
    // The folder's file patterns: split at commas, semicolons and blanks, at most 99, without
    // repeats.
    std::vector<std::string> GetInputFilterList() const;
    int Monitor_FindFiles(ErrStack* errors, const std::vector<std::string>& patterns, HotFolderMgr& manager,
                          const std::string& subfolder);
    static int SanityCheckPath(ErrStack* errors, const std::string& path);
    int NewFile(ErrStack* errors, const std::string& path, HotFolderMgr& manager, const std::string& subfolder);
    int NewJob(ErrStack* errors, HFJob*& job, const std::string& subfolder);
    int AddToNameGrouper(ErrStack* errors, const std::string& path);
    int Monitor_Regroup(ErrStack* errors, HotFolderMgr& manager, const std::string& subfolder);

    // After a job: its inputs and outputs moved or deleted, the post-processing program run.
    int PostProcess_Complete(ErrStack* errors, HFJob& job);
    int PostProcess_Error(ErrStack* errors, HFJob& job);
    int PostProcess_InputFiles(ErrStack* errors, HFJob& job);
    int PostProcess_OutputFiles(ErrStack* errors, HFJob& job);
    int PostProcess_Execute(ErrStack* errors, HFJob& job, bool withOutputs);

    // Settings, with the defaults a reader takes for a missing key.
    std::string GetName() const { return m_settings.GetString("Name", ""); }
    bool IsRunning() const { return m_settings.GetBool("Running"); }
    void SetRunning(bool running) { m_settings.SetBool("Running", running); }
    std::string GetInputPath() const { return m_settings.GetString("InputPath", ""); }
    std::string GetInputFilters() const { return m_settings.GetString("InputFilters", ""); }
    std::string GetOutputPath() const { return m_settings.GetString("OutputPath", ""); }
    bool GetWriteToTemp() const { return m_settings.GetBool("WriteToTemp"); }
    bool GetWaitForExclusive() const { return m_settings.GetBool("WaitForExclusive"); }
    // In seconds, within 0 to an hour: a value that is no number is the default of a new folder
    // (30 and 5), one beyond a bound that bound.
    int GetInactiveTimeout() const { return BoundedSeconds("InactiveTimeout", 30); }
    int GetScanFrequency() const { return BoundedSeconds("ScanFrequency", 5); }
    bool GetOutDeleteInput() const { return m_settings.GetBool("OutDeleteInput"); }
    std::string GetOutSaveInputPath() const { return m_settings.GetString("OutSaveInputPath", ""); }
    bool GetErrDeleteInput() const { return m_settings.GetBool("ErrDeleteInput"); }
    std::string GetErrSaveInputPath() const { return m_settings.GetString("ErrSaveInputPath", ""); }
    std::string GetPostProcess() const { return m_settings.GetString("PostProcess", ""); }

    QBXOptsDb& GetSettings() { return m_settings; }
    QBXOptsDb& GetProcessOptions() { return m_processOptions; }
    const std::string& GetSettingsPath() const { return m_settingsPath; }
    int GetMinimumDiskSpace() const { return m_minimumDiskSpace; }
    void SetMinimumDiskSpace(int megabytes) { m_minimumDiskSpace = megabytes; }
    // The inputs whose post-processing failed, which the scan does not take again unchanged.
    UnprocessedInputs& GetUnprocessed() { return m_unprocessed; }
    uint32_t GetLastScanTick() const { return m_lastScanTick; }
    void SetLastScanTick(uint32_t tick) { m_lastScanTick = tick; }

  private:
    std::string ProcessOptionsPath() const;
    int BoundedSeconds(const char* key, int fallback) const;

    std::string m_settingsPath;
    mutable QBXOptsDb m_settings;
    QBXOptsDb m_processOptions;
    std::unique_ptr<NameGrouper> m_grouper;
    UnprocessedInputs m_unprocessed;
    uint32_t m_lastScanTick = 0;
    int m_minimumDiskSpace = 20;
};
