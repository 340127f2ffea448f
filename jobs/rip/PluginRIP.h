#pragma once
#include <boost/shared_ptr.hpp>

#include <list>
#include <string>
#include <vector>

#include "core/base/ErrStack.h"
#include "jobs/Plugin.h"
#include "jobs/rip/KelvDLL.h"

class Raster;

// The RIP stage of every job that interprets a PostScript, EPS or PDF file. It owns one run of
// the RIP library: the binding (loaded on the user-interface thread when the job starts), the
// start-up configuration, the raster sink and the raster pipeline's messages. On the worker it
// configures and starts the interpreter, sends the set-up PostScript and the input, and finishes
// and releases the library. The library's callbacks find their job by the calling thread.
class PluginRIP : public Plugin {
  public:
    // The RIP: one per process, so that one job rips at a time.
    class RIPResource : public PluginResources::Resource {};

    // The RIP states the library's status codes and this plug-in move through.
    enum RipState { kStateNone = 0, kStateFlushing = 6, kStateError = 9, kStateHalting = 10, kStateTerminated = 11 };

    PluginRIP();
    ~PluginRIP() override;

    // ---- Plugin slots ----------------------------------------------------------------------
    void Reset() override;
    void GetInputTitle(char* out) override;
    const char* GetInputPath(int index) override;
    bool HasInput() override { return !m_input.empty(); }
    void GetPrefsPath(char* out) override;
    int Process(ErrStack* errors, PIProgress* progress) override;
    void DefineOptions() override;
    void SetPrefsDefaults() override;
    void SetInputFile(const char* path) override { m_input = path ? path : ""; }
    const char* GetInputFile() override { return m_input.c_str(); }
    const char* GetOutputFile() override { return m_output.c_str(); }
    void Shutdown() override {}
    bool AcquireLock() override;
    bool CheckContinue() override;
    int Run() override;
    int Prepare() override;
    void Finish() override;

    // ---- Slots of the RIP stage --------------------------------------------------------------
    virtual void GetChooseTitle(char* out, size_t size);
    // The closing lines of the job log.
    virtual void ReportResult();
    // Creates the raster sink; the RIP stage alone has none (-1).
    virtual int Process_InitRaster(ErrStack* errors);
    virtual int FlushRaster();
    virtual int Process_LoadDLL(ErrStack* errors);
    virtual int SetupChannels();
    virtual int SetupOverprint();
    virtual int AfterRun() { return 0; }
    virtual bool WantsPlateProgress() { return true; }
    // The start-up configuration from the job options and preferences: 0, or non-zero with the
    // reasons in messages.
    virtual int PopulateConfig(std::vector<std::string>& messages);
    virtual int SetupScreening();
    virtual int SetupPageDevice();
    // The input file, wrapped as its kind needs, fed to the library.
    virtual int SendInput();

    // ---- Callbacks of the library ------------------------------------------------------------
    int OnRipStdout(const char* text, int length);
    int OnRipStderr(const char* text, int length);
    int OnRipMessage(const char* text, int length);
    int OnRipStatus(int code);
    int OnRipProgress(const char* name, int page, int percent);

    static int RipStdoutProc(const char* text, int length);
    static int RipStderrProc(const char* text, int length);
    static int RipStatusProc(int code);
    static int RipMessageProc();
    static int RipProgressProc(const char* name, int page, int percent);
    static int QvBeginPageProc(int value, void* context);
    static int QvNewStreamProc(QBXopt_db* attributes, void* context);
    static int QvWriteBandProc(uint8_t** planes, int planeCount, int firstLine, int lines, int zero, void* context);
    static int QvCloseStreamProc(void* context);
    static int QvWritePageProc(void* context);
    static int RasterCheckProc(void* context, int code, const char* text);

    // The texts of a preflight type (1 to 13) and of a RIP state.
    static std::string PreflightErrorText(int type);
    static std::string StateName(int state);

    // Enters the raster files that the sink created (its "created_name") in the output list.
    void RecordOutputFile();
    // Sends generated PostScript: 0, or -1 when the library refused it or the job must stop.
    int SendPostScript(const std::string& text);

    int GetRipState() const { return m_ripState; }
    void SetRipState(int state) { m_ripState = state; }
    int GetPreflightType() const { return m_preflightType; }
    int GetPageNumber() const { return m_pageNumber; }
    const boost::shared_ptr<KelvDLL>& GetDLL() const { return m_dll; }
    const boost::shared_ptr<Raster>& GetRaster() const { return m_raster; }
    ErrStack& GetRasterErrors() { return m_rasterErrors; }
    kelv_config& GetConfig() { return m_config; }
    QBXOptsDb& GetConfigStore() { return m_configStore; }

  protected:
    std::string m_input;
    std::string m_output;
    boost::shared_ptr<KelvDLL> m_dll;
    kelv_config m_config{};
    QBXOptsDb m_configStore;               // the host option store the library merges into each page
    std::list<std::string> m_configTexts;  // keeps the record's texts alive until the finish
    int m_ripState = kStateNone;
    int m_preflightType = 0;
    int m_pageNumber = 0;
    boost::shared_ptr<Raster> m_raster;
    std::vector<std::string> m_recordedNames;
    ErrStack m_rasterErrors;
};
