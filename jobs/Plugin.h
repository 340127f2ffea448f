#pragma once
#include <atomic>
#include <ctime>
#include <memory>
#include <string>

#include "core/base/NodeDoubleLink.h"
#include "core/options/QBXOptsDb.h"
#include "jobs/PIProgress.h"
#include "jobs/PIProgressRow.h"
#include "jobs/PluginOpts.h"
#include "jobs/PluginResources.h"
#include "platform/win32/win32_types.h"

class CWnd;
class QImage;
class CPagePrefs;
class ErrStack;
class NGroup;
class VirtualLog;

// The process plug-in that one job runs: its options and preferences, its input and the files it
// produced, its status, the progress channel of the window that shows it, the exclusive resources
// it holds, and the worker thread on which the whole job runs.
//
// The job contract, as the shell drives it: a fresh instance (CreateInstance, Reset); set-up
// (LoadPrefs, LoadJobDefaults, input, options); Initialize, LoadPrefs, input and output names;
// TryAcquireResources (false: stay pending and try again later); Process, which starts the worker
// and returns at once (non-zero: the job did not start, the reasons are on the error stack);
// Resume for a job waiting in WaitForResume; at the end the worker runs Finish and posts
// WM_PI_FINISHED, and the status tells success (0), cancellation (2) or failure (3).
class Plugin : public NodeDoubleLink, public PluginOpts, public PluginResources::User {
  public:
    enum Status { kOk = 0, kWaiting = 1, kCancelled = 2, kFailed = 3 };
    static constexpr int kMaxRows = 10;

    // A file the job produced; the first is the ripped raster file the print stage works on.
    class PIFile : public NodeDoubleLink {
      public:
        explicit PIFile(std::string path) : m_path(std::move(path)) {}
        const std::string& GetPath() const { return m_path; }
        // The queue moves outputs after the job and passes their new place on.
        void SetPath(std::string path) { m_path = std::move(path); }

      private:
        std::string m_path;
    };

    Plugin();
    ~Plugin() override;
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // ---- Virtual operations, in the order of their slots --------------------------------------
    // 0: ready; asked before the options sheet.
    virtual int CheckReady(ErrStack* errors, CWnd* parent);
    // Closes both option databases, forgets channel and job log, status 0, no output files.
    virtual void Reset();
    virtual Plugin* CreateInstance() = 0;
    virtual void ShowAbout(CWnd* parent) = 0;
    // 0 when an input was chosen.
    virtual int ChooseInput(CWnd* parent) = 0;
    // Nothing in the program calls the reserved operations.
    virtual int ReservedA(void*, void*) { return 2; }
    // 0 OK, 2 cancelled, other failed.
    virtual int ShowOptions(CWnd* parent, void* unused, QBXOptsDb* jobOptions, QBXOptsDb* prefs) = 0;
    virtual void GetInputTitle(char* out) = 0;
    virtual const char* GetInputPath(int index) = 0;
    virtual const char* GetInitialDir() { return nullptr; }
    virtual void GetFileFilter(char* out, bool full) = 0;
    virtual const char* GetMenuText() = 0;
    virtual const char* GetPrompt() = 0;
    virtual int ReservedB() { return 0; }
    virtual const char* GetDisplayName() = 0;
    // The look-up name ("print", "reprint"), also the job option "processType".
    virtual const char* GetName() = 0;
    // The button's pictures (PNG resources of the three ids below); null without one.
    virtual std::unique_ptr<QImage> LoadButtonImage();
    virtual std::unique_ptr<QImage> LoadButtonImageHot();
    virtual std::unique_ptr<QImage> LoadButtonImagePressed();
    virtual int GetButtonImageId() = 0;
    virtual int GetButtonImageHotId() = 0;
    virtual int GetButtonImagePressedId() = 0;
    virtual const char* GetButtonText() { return ""; }
    virtual int GetButtonTextId() { return 0; }
    virtual void GetVersion(int* major, int* minor) = 0;
    virtual bool ReservedC() { return false; }
    virtual bool ShowInAbout() { return true; }
    virtual bool ReservedD() { return false; }
    virtual bool HasInput() = 0;
    // Closes both option databases and enters the plug-in in the list of initialised plug-ins.
    virtual int Initialize(ErrStack* errors);
    virtual bool ShowInProcessList() { return true; }
    virtual bool IsHotFolderJob() { return m_hotFolder; }
    virtual bool ReservedE() { return false; }
    // AcquireLock; when that fails, everything held is given back and the result is false.
    virtual bool TryAcquireResources();
    virtual bool IsOptionsDialogOpen() { return false; }
    // DefineOptions, then the resource-folder file named GetName(); a missing file is success.
    virtual int LoadJobDefaults(ErrStack* errors);
    // The layered preference files of GetPrefsPath (see LoadPrefs in Plugin.cpp).
    virtual int LoadPrefs(ErrStack* errors);
    // -99: no preference page.
    virtual int CreatePrefsPage(CWnd* parent, const void* rect);
    virtual void DestroyPrefsPage() {}
    virtual int ReservedF(void*) { return 0; }
    virtual CPagePrefs* GetPrefsPage() { return nullptr; }
    // "Main\\plugins\\process"; each derived class appends one part.
    virtual void GetPrefsPath(char* out);
    // Records the channel and sets it and the job running (status 0); derived classes start the
    // worker.
    virtual int Process(ErrStack* errors, PIProgress* progress);
    // With a channel: the row count, then every row in use.
    virtual void PostProgressRows();
    // 0 when the path was the single input, which is then gone.
    virtual int RemoveInput(const char* path) = 0;
    // Creates the job options from the plug-in's option table.
    virtual void DefineOptions() = 0;
    virtual void SetPrefsDefaults() {}
    virtual void SetHotFolderJob(bool hotFolder) { m_hotFolder = hotFolder; }
    virtual void SetInputGroup(NGroup*) {}
    virtual void SetInputFile(const char*) {}
    virtual void SaveInitialDir(const char*) {}
    virtual NGroup* GetInputGroup() { return nullptr; }
    virtual const char* GetInputFile() { return nullptr; }
    // Sets the job's output-name options from a folder or path.
    virtual void MakeOutputName(const char* folderOrPath) = 0;
    // Called by the manager before it deletes the registered instance.
    virtual void Shutdown() = 0;
    virtual const char* GetOutputFile() { return nullptr; }
    // Takes the job's exclusive resources; the base needs none.
    virtual bool AcquireLock() { return true; }
    // Turns a cancel on the channel into status 2; true while the status is 0. Blocks while the
    // window keeps the job paused.
    virtual bool CheckContinue();
    // The job's work on the worker thread.
    virtual int Run() = 0;
    // Clears the progress rows, status 0 unless the job was cancelled before its worker got here.
    virtual int Prepare();
    // Finish time, then every resource given back.
    virtual void Finish();
    // The worker body.
    virtual int ThreadMain();

    // ---- Statics and plain members ------------------------------------------------------------
    // Starts the worker; the plug-in when a thread was created, else null.
    static Plugin* StartThread(Plugin* plugin);
    static DWORD WINAPI ThreadProc(LPVOID plugin);
    // The initialised plug-in whose worker is the calling thread, else null.
    static Plugin* FromCurrentThread();
    int RegisterInstance();
    void UnregisterInstance();

    // 0, or -1 when out of memory.
    int AddOutputFile(const char* path);
    // Takes a file out of the list again (a page whose file was removed).
    void RemoveOutputFile(const char* path);
    // Worker: status 1, posts the row, waits for Resume. True once resumed; false with status 2
    // when the job is cancelled meanwhile (a cancel followed by a resume too), or status 3 when
    // the wait fails.
    bool WaitForResume(PIProgressRow& row);
    // User-interface thread: lets a job waiting in WaitForResume go on.
    void Resume();
    // The job's duration (from row 0's start to the finish time) as text.
    void FormatElapsed(char* out, size_t size) const;
    std::string FormatElapsed() const;
    // The row-progress callback handed to the raster sink: non-zero when the job must stop.
    static int OnRowProgress(PIProgressContext* context, int row, int value, const char* text);

    int GetStatus() const { return m_status; }
    void SetStatus(int status) { m_status = status; }
    int GetCommandId() const { return m_commandId; }
    void SetCommandId(int id) { m_commandId = id; }
    QBXOptsDb& GetJobOptions() { return m_jobOptions; }
    QBXOptsDb& GetPrefs() { return m_prefs; }
    PIProgress* GetProgress() const { return m_progress; }
    VirtualLog* GetJobLog() const { return m_jobLog; }
    void SetJobLog(VirtualLog* log) { m_jobLog = log; }
    DWORD GetWorkerThreadId() const { return m_workerThread; }
    PIProgressRow& GetRow(int index) { return m_rows[index]; }
    PIProgressContext* GetRowContext(int index) { return &m_rowContexts[index]; }
    int GetRowCount() const { return m_rowCount; }
    void SetRowCount(int count) { m_rowCount = count; }
    std::time_t GetFinishTime() const { return m_finishTime; }
    PIFile* GetOutputFiles() const { return m_outputFiles; }

  protected:
    // Appends a line to the job log, when there is one.
    void WriteLog(const char* text, bool lineEnd = true);

    int m_commandId = 0;
    QBXOptsDb m_jobOptions;
    QBXOptsDb m_prefs;
    std::atomic<DWORD> m_workerThread{0};
    PIProgress* m_progress = nullptr;
    PIProgressRow m_rows[kMaxRows];
    PIProgressContext m_rowContexts[kMaxRows];
    std::time_t m_finishTime = 0;
    VirtualLog* m_jobLog = nullptr;
    PIFile* m_outputFiles = nullptr;
    int m_rowCount = 0;
    std::atomic<int> m_status{kOk};
    bool m_hotFolder = false;
    std::atomic<HANDLE> m_pause{nullptr};

  private:
    void DeleteOutputFiles();
};
