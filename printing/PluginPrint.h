#pragma once
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/ErrStack.h"
#include "jobs/rip/PluginRIP.h"
#include "printers/connections/PrinterResource.h"

class ColorUsageFile;
class VeltoEG;
struct MediaEntry;
class PrintOptionSheet;

// The "print" process: rips a PostScript, EPS or PDF file into a ripped raster file with the RIP
// stage it derives from, then prints that file on an Everglaze cassette printer through a printer
// model and its connection. It also prints a ripped raster file as it stands (print only).
class PluginPrint : public PluginRIP {
  public:
    enum Flags { kRip = 1, kPrint = 2, kView = 4 };
    enum Stage { kStageNone = 0, kStageRip = 1, kStagePrint = 2 };

    PluginPrint();
    ~PluginPrint() override;

    // ---- Identity --------------------------------------------------------------------------
    Plugin* CreateInstance() override { return new PluginPrint; }
    // Its about box: dialog 784 with one OK button.
    static constexpr UINT kAboutDialog = 784;
    void ShowAbout(CWnd* parent) override;
    const char* GetMenuText() override { return m_menuText.c_str(); }
    const char* GetPrompt() override { return m_prompt.c_str(); }
    const char* GetDisplayName() override { return m_displayName.c_str(); }
    const char* GetName() override { return "print"; }
    const char* GetButtonText() override { return m_buttonText.c_str(); }
    int GetButtonTextId() override { return 303; }
    int GetButtonImageId() override { return 903; }
    int GetButtonImageHotId() override { return 902; }
    int GetButtonImagePressedId() override { return 901; }
    void GetVersion(int* major, int* minor) override { *major = 1, *minor = 10; }
    bool ShowInProcessList() override { return false; }
    bool ReservedE() override { return true; }
    void GetPrefsPath(char* out) override;
    // The RIP page, then the plug-in's own page (of PrefsPageKind).
    int CreatePrefsPage(CWnd* parent, const void* rect) override;
    CPagePrefs* GetPrefsPage() override;
    void DestroyPrefsPage() override;
    virtual int PrefsPageKind() const;
    void GetChooseTitle(char* out) override;
    void GetFileFilter(char* out, bool full) override;
    void Shutdown() override {}

    // ---- Set-up ------------------------------------------------------------------------------
    int Initialize(ErrStack* errors) override;
    void SetPrefsDefaults() override;
    // The RIP defaults, then the output folder, the printer type, name and model.
    static void SetDefaults(QBXOptsDb& prefs, int unit);
    void DefineOptions() override;
    // Reads the options stored in a ripped raster file, then takes the path as the input.
    void SetInputFile(const char* path) override;
    // The folder of the argument with the file name of "outputFile".
    void MakeOutputName(const char* folderOrPath) override;
    bool FilterCandidates(PluginResources::Candidates& candidates, const std::type_info& kind) override;
    bool AcquireLock() override;
    bool IsOptionsDialogOpen() override;
    int ShowOptions(CWnd* parent, void* unused, QBXOptsDb* jobOptions, QBXOptsDb* prefs) override;
    int Process(ErrStack* errors, PIProgress* progress) override;
    int Process_InitRaster(ErrStack* errors) override;
    // The version gate of printing: a library of version 0 (unknown) or at least 5.36 (level 3)
    // or 3.157 (level 2); otherwise false with the message.
    static bool CheckRipVersion(float version, int level, ErrStack* errors);

    // ---- The worker ------------------------------------------------------------------------
    int Prepare() override;
    int Run() override;
    void Finish() override;
    void ReportResult() override;
    void ReportPrintResult();

    // ---- Channels ----------------------------------------------------------------------------
    // The separation set-up from the channel lists, sent before the input.
    int SetupChannels() override;
    // Options made for no particular file (a hot folder's) take the channel lists of the job's
    // own input, as the option sheet sets them up for a dropped file.
    int InitInputOptions() override;
    // The channel lists as the Spot colors page first shows them: every input channel goes out
    // under its own name, as it is.
    static void ApplyChannelDefaults(QBXOptsDb& options);
    // The channel lists of a new page-description input, from its analysis.
    int InitChannelOptions(ErrStack* errors, QBXOptsDb& options, CWnd* parent, const ColorUsageFile& info);
    // The channel lists stored in a ripped raster file (or made from its ink names).
    int LoadRasterFileOptions(ErrStack* errors, const char* path, QBXOptsDb& options);
    // The cassette table of the print stage: 0, or -1 with its text in the print log.
    int SetupCassettes(int* lastPasses);
    // The separation set-up text of the channel lists; empty when nothing is to be sent.
    std::string ChannelSetupText();
    // One PostScript token at the start of text (blanks skipped): a parenthesised string without
    // its parentheses and with its escapes decoded, or the characters up to a blank. False for a
    // closing parenthesis without its partner; consumed says how far it read.
    static bool ParsePSString(const char* text, std::string& out, size_t* consumed);

    // ---- Printers ----------------------------------------------------------------------------
    // The model named by the preference "printing_printer_model"; null with "Bad printer model".
    virtual VeltoEG* CreatePrinterModel(ErrStack* errors);
    // "port", "usb", "file", "ethernet" or "Windows printer" by the form of the name.
    static std::string GetDestinationType(const char* name);
    // The destinations offered (USB, the print-file template, the system's queues), then the
    // configured printers.
    void GetPrinterList(std::vector<std::string>& names, ErrStack* errors);
    // The same list for the settings pages, which hold the print preferences but not the
    // plug-in: the registered plug-in's preferences when there is one, else prefs.
    static void GetPrinterList(QBXOptsDb& prefs, std::vector<std::string>& names, ErrStack* errors);
    // Adds a network printer to the configured list and as a printer resource.
    static bool AddEthernetPrinter(const char* address);
    static std::vector<std::string> GetConfiguredPrinters();
    // Queries each printer of the list once (network printers and USB ports), filling the
    // connections' status caches; on a thread of its own.
    static int StatusThreadProc(std::vector<std::string>* names);
    // Waits for the status thread started by the first initialisation, if it runs.
    static void JoinStatusThread();

    // ---- The last ripped file ----------------------------------------------------------------
    static std::string GetLastRippedFile();
    static void RecordLastRippedFile(const char* path);
    static void SavePrinterPrefs(QBXOptsDb& db);

    // The option sheet of ShowOptions; without one, the options stand as they are (OK). The
    // dialogs install theirs; tests install recording ones.
    static void SetOptionSheet(std::shared_ptr<PrintOptionSheet> sheet);

    int GetFlags() const { return m_flags; }
    void SetFlags(int flags) { m_flags = flags; }
    int GetStage() const { return m_stage; }
    VeltoEG* GetPrinterModel() const { return m_model.get(); }
    // Tests print through a model of their own (which the plug-in then owns).
    void SetPrinterModel(VeltoEG* model);
    std::string GetPrintLog() const { return m_printLog.str(); }
    ErrStack& GetPrintErrors() { return m_printErrors; }

    // A printer as an exclusive resource: the connection's own kind.
    using PrinterResource = ::PrinterResource;

  protected:
    // The checks before the sheet: a printer, a model, an output folder and the library's version.
    int CheckPrintSetup(ErrStack* errors, QBXOptsDb& prefs);
    // Analyses the input: a page description rips and prints, anything else prints as it is.
    int AnalyseOptionsInput(ErrStack* errors, QBXOptsDb& options, CWnd* parent);
    // The print stage's steps 6 to 19 after the RIP stage, for each page of the job in turn,
    // through one opening of the printer: 0, or -1 with the texts in the print log.
    int PrintStage(const std::vector<std::string>& files);
    // Opens a file for the printer model; false with the reason in the print log.
    bool OpenToPrint(const std::string& file);
    int SetUpModel(const std::string& file);
    bool SetUpMedia();
    bool SetUpMasks(int lastPasses);
    // Text into the print log, then the own error stack's text when asked, which is cleared.
    void PrintLog(const std::string& text, bool withErrors = false);

    ErrStack m_printErrors;
    std::unique_ptr<VeltoEG> m_model;
    std::unique_ptr<MediaEntry> m_customMedia;
    int m_ripStatus = 0;
    int m_finalStatus = 0;
    std::ostringstream m_printLog;
    int m_flags = kRip | kPrint;
    std::string m_menuText, m_prompt, m_buttonText, m_displayName, m_chooseTitle;
    int m_stage = kStageNone;
    std::shared_ptr<CPagePrefs> m_ownPage;
};
