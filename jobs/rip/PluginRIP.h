#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/base/ErrStack.h"
#include "jobs/ColorUsageScanner.h"
#include "jobs/Plugin.h"
#include "jobs/rip/KelvCfg.h"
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
    int ChooseInput(CWnd* parent) override;
    void GetInputTitle(char* out) override;
    const char* GetInputPath(int index) override;
    const char* GetInitialDir() override;
    void GetFileFilter(char* out, bool full) override;
    bool HasInput() override { return !m_input.empty() || m_group; }
    void GetPrefsPath(char* out) override;
    int Process(ErrStack* errors, PIProgress* progress) override;
    // Takes the path out of the input group, and empties the input when it is the path
    // (compared without regard to case).
    int RemoveInput(const char* path) override;
    void DefineOptions() override;
    void SetPrefsDefaults() override;
    void SetInputFile(const char* path) override { m_input = path ? path : ""; }
    // The files a grouper put together, taken as one input. The group stays its giver's (the
    // queue job's), which takes it back before it deletes it.
    void SetInputGroup(NGroup* group) override { m_group = group; }
    NGroup* GetInputGroup() override { return m_group; }
    void SaveInitialDir(const char* folder) override;
    const char* GetInputFile() override { return m_input.c_str(); }
    // "outputDir", "outputFile" and "outputFileThumb" from a folder or path, or the input's folder.
    void MakeOutputName(const char* folderOrPath) override;
    void Shutdown() override {}
    // The job option "outputFile".
    const char* GetOutputFile() override;
    bool AcquireLock() override;
    bool CheckContinue() override;
    int Run() override;
    int Prepare() override;
    void Finish() override;

    // ---- Slots of the RIP stage --------------------------------------------------------------
    virtual void GetChooseTitle(char* out);
    // The closing lines of the job log.
    virtual void ReportResult();
    // Creates the raster sink; the RIP stage alone has none (-1).
    virtual int Process_InitRaster(ErrStack* errors);
    virtual int FlushRaster();
    virtual int Process_LoadDLL(ErrStack* errors);
    // The separation order and the spot colours.
    virtual int SetupChannels();
    // The overprint rules of the job.
    virtual int SetupOverprint();
    virtual int AfterRun() { return 0; }
    // Job options that follow from the analysed input, set before the configuration is built:
    // 0, or -1 after writing why into the job log.
    virtual int InitInputOptions() { return 0; }
    virtual bool WantsPlateProgress() { return true; }
    // The RIP preference page that the preferences dialog shows under "PostScript/PDF" (made
    // by CreatePrefsPage with the plug-in's own page); null while it has no window.
    virtual CPagePrefs* GetRIPPrefsPage();
    int CreatePrefsPage(CWnd* parent, const void* rect) override;
    void DestroyPrefsPage() override;

    // ---- Generated PostScript and the input feed; each 0 when sent ------------------------
    // The halftone screens of the whole job (null) or of one plate.
    int SetupScreening(const char* plate);
    // Orientation, mirror and negative.
    int SetupPageDevice();
    // The input file, wrapped as its kind needs.
    int SendInput();
    // length bytes from offset (-1: to the end), in chunks, counted on progress row 0.
    int SendFile(FILE* file, long offset, long length);
    int SendPostScript(FILE* file, long offset);
    int SendEps(FILE* file, long offset, long length);
    int SendPlates(FILE* file, const ColorUsageFile& info);
    // Closes the file: the interpreter opens the document by its name.
    int SendPdf(FILE* file, const ColorUsageFile& info);
    // Logs that the input gave no page: -1.
    int NoPage();
    // Page size (points), the box's lower-left corner and the scale of page index page (-1: the
    // whole file): 0, or -1 for a box without area.
    int ComputePlacement(double* width, double* height, double* llx, double* lly, double* scaleX, double* scaleY,
                         int page);
    // Analyses the input when the colour analyser has not seen it yet: 0, or -1 when the
    // analysis failed.
    int AnalyseInput();
    // With an input group: analyses its files and takes the documents among them, the files
    // that are a page description and no other file's plate, in the group's order; the first
    // becomes the input. 0, or -1 when the group holds no document.
    int ChooseDocuments();
    // The input's name for the output names: the group's only file, the group's title, or the
    // input; without its folder and extension, and with nothing in it that would end an option
    // of the output device.
    std::string OutputBaseName();

    // ---- Callbacks of the library ------------------------------------------------------------
    int OnRipStdout(const char* text, int length);
    int OnRipStderr(const char* text, int length);
    int OnRipMessage(const char* text, int length);
    int OnRipStatus(int code);
    int OnRipProgress(const char* name, int page, int percent);
    // Status 3 unless the job was cancelled.
    void Fail();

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
    static void* RasOpenProc(const char* name, int format, const char* mode, int options);
    static int RasCloseProc(void* handle);
    static int RasGeometryProc(void* handle, int width, int height, double widthIn, double heightIn, int bits,
                               int samples, int kind, int unit);
    static int RasLwPaletteProc(void* handle, int count, const void* palette, int flag);
    static int RasCompressionProc(void* handle, int compression, int quality);
    static int RasWriteLineProc(void* handle, const uint8_t* line, int index, int plate);
    static int RasEndPlateProc(void* handle);
    static int RasOutputNameProc(int format, void* pageRecord);
    static int RasNamesProc(void* handle, const char* names, const void* values);

    // The texts of a preflight type (1 to 13) and of a RIP state.
    static std::string PreflightErrorText(int type);
    static std::string StateName(int state);

    // Enters the raster files that the sink created (its "created_name") in the output list.
    void RecordOutputFile();
    // Sends generated PostScript by the rule of every generated text: nothing in RIP state 6 or
    // 9 (-1); a refused text sets state 9 and is the result; -1 when the state became 6 or 9.
    int Write(const std::string& text);

    int GetRipState() const { return m_ripState; }
    void SetRipState(int state) { m_ripState = state; }
    int GetPreflightType() const { return m_preflightType; }
    int GetPageNumber() const { return m_pageNumber; }
    const boost::shared_ptr<KelvDLL>& GetDLL() const { return m_dll; }
    const boost::shared_ptr<Raster>& GetRaster() const { return m_raster; }
    ErrStack& GetRasterErrors() { return m_rasterErrors; }
    KelvCfg& GetKelvCfg() { return m_cfg; }
    kelv_config& GetConfig() { return m_cfg.GetRecord(); }
    QBXOptsDb& GetConfigStore() { return m_cfg.GetOptDb(); }
    ColorUsageScanner& GetColorUsage() { return m_colorUsage; }

  protected:
    bool IsStopped() const;
    int SendPageSize(int page);
    void PostRow(int index);

    std::string m_input;
    std::string m_output;
    ColorUsageScanner m_colorUsage;
    boost::shared_ptr<KelvDLL> m_dll;
    KelvCfg m_cfg;
    int m_ripState = kStateNone;
    int m_preflightType = 0;
    int m_pageNumber = 0;
    boost::shared_ptr<Raster> m_raster;
    std::vector<std::string> m_recordedNames;
    ErrStack m_rasterErrors;
    NGroup* m_group = nullptr;
    // The files of a group that are ripped, the first the input; empty without a group.
    std::vector<std::string> m_documents;
    std::shared_ptr<CPagePrefs> m_ripPage;
};
