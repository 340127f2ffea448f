// The print plug-in's option sheet: the checks before it, the RIP library's version gate, the
// input's analysis that decides between ripping and printing only, and the sheet's pages.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/ASCIIPathCheck.h"
#include "core/base/PathParts.h"
#include "core/base/SplitString.h"
#include "core/base/StringResource.h"
#include "jobs/JobWindows.h"
#include "platform/win32/win32_messagebox.h"
#include "printers/models/VeltoEG.h"
#include "printing/PluginPrint.h"
#include "printing/PrintOptionSheet.h"
#include "printing/PrintState.h"

namespace {

// Restores the process-wide flag on every exit.
class DialogOpenFlag {
  public:
    // Setting the flag hands back its earlier value, so a sheet opened while another is up leaves
    // the flag set when it closes.
    DialogOpenFlag() : m_previous(GetPrintState().dialogOpen.exchange(true)) {}
    ~DialogOpenFlag() { GetPrintState().dialogOpen = m_previous; }

  private:
    bool m_previous;
};

// Case does not matter. An empty or unknown type fails, which makes CheckPrintSetup ask for a
// printer before any model is built.
bool IsPrinterType(const char* type) {
    for (const char* known : {"file", "windows printer", "port", "usb", "ethernet"})
        if (strcasecmp(type, known) == 0) return true;
    return false;
}

// Without a sheet the General page's first look names the ripped file: the output folder of the
// preferences and the input's name.
void ApplyOutputDefault(QBXOptsDb& options, QBXOptsDb& prefs, const char* input) {
    // A name already chosen is kept, so showing the options again does not move the output.
    // Without an input there is no name to derive.
    if (!input || *options.GetString("outputFile", "")) return;
    const std::string folder = prefs.GetString("outputDir", "");
    PathParts path(folder.c_str(), true);
    // The output device takes its options separated by ';', which a file name may hold.
    std::string name = PathParts(input).GetFName();
    // An input named "a;b" goes out as "a_b", since the part after the semicolon would otherwise
    // be read as another option.
    std::replace(name.begin(), name.end(), ';', '_');
    path.SetFName(name.c_str());
    path.SetExt("qpm");
    options.SetString("outputDir", folder);
    options.SetString("outputFile", path.GetPath());
}

}  // namespace

// Fills what is still blank and keeps what the user has set. The handlings are the exception: they
// are kept only while their count matches the input channels. With six channels and four handlings
// all four are dropped and six times "as-is" is stored.
void PluginPrint::ApplyChannelDefaults(QBXOptsDb& options) {
    std::vector<std::string> names, handlings;
    if (!SplitString(options.GetString("chanInChannelName", ""), names, "|")) return;
    if (!*options.GetString("chanOutChannelName", ""))
        options.SetString("chanOutChannelName", options.GetString("chanInChannelName", ""));
    // The analysis' simulations of the spots, which the raster file records for each spot plate.
    if (!*options.GetString("chanSimulation", ""))
        options.SetString("chanSimulation", options.GetString("input_channel_simulations", ""));
    SplitString(options.GetString("chanHandling", ""), handlings, "|");
    if (handlings.size() != names.size()) {
        std::string text;
        JoinStrings(std::vector<std::string>(names.size(), "as-is"), text, "|");
        options.SetString("chanHandling", text);
    }
}

bool PluginPrint::CheckRipVersion(float version, int level, ErrStack* errors) {
    // Compared in thousandths, as the numbers are shown.
    const long have = std::lround(double(version) * 1000), need = level == 2 ? 3157 : 5360;
    // Rounding absorbs the error of the float: 5.36 is not held exactly but still becomes 5360 and
    // passes, while 5.359 becomes 5359 and is refused at level 3. A level other than 2 takes the
    // 5360 limit.
    if (have == 0 || have >= need) return true;
    if (errors) {
        char haveText[32], needText[32];
        std::snprintf(haveText, sizeof haveText, "%.3f", double(have) / 1000);
        std::snprintf(needText, sizeof needText, "%.3f", double(need) / 1000);
        errors->Push(-1,
                     FormatStringText(821, "The RIP DLL version number is %1 -- you need version %2 or later to print.",
                                      {haveText, needText})
                         .c_str());
    }
    return false;
}

// On success m_model is set, which ShowOptions relies on when it uses the model without a test.
int PluginPrint::CheckPrintSetup(ErrStack* errors, QBXOptsDb& prefs) {
    // The order of the tests matters: the model is built only once a printer type and name exist.
    // The comma expression replaces m_model and then tests it, so a failed creation leaves it null
    // and adds the general message after the model's own.
    const bool ready = IsPrinterType(prefs.GetString("printing_printer_type", "")) &&
                       *prefs.GetString("printing_printer", "") &&
                       (m_model.reset(CreatePrinterModel(errors)), m_model) && *prefs.GetString("outputDir", "");
    if (!ready) {
        if (errors)
            errors->Push(-1, LoadStringText(820, "You must set up a printer and output directory first.").c_str());
        return -1;
    }
    const char* levelText = prefs.GetString("psLevel", "3");
    // A missing setting counts as level 3, but text that does not start with a number, or a 0,
    // counts as level 2.
    const int level = std::atoi(levelText) == 0 ? 2 : std::atoi(levelText);
    KelvDLL dll;
    // The level's library has to be in use before its version can be asked. A failure returns the
    // library's own code, not -1.
    if (const int r = dll.UseLevel(errors, level); r != 0) return r;
    return CheckRipVersion(dll.GetVersionNumber(), level, errors) ? 0 : -1;
}

// Decides through m_flags what the job does. The flags are cleared first and set again only at a
// successful end, so after an error they stay 0.
int PluginPrint::AnalyseOptionsInput(ErrStack* errors, QBXOptsDb& options, CWnd* parent) {
    const char* input = GetInputPath(0);
    // Options for no particular file are valid; the flags then stay as they were.
    if (!input) return 0;
    const std::string path = input;
    m_flags = 0;
    ColorUsageFile info;
    // A file analysed before (the sheet shown again) keeps its analysis.
    const std::vector<std::string>& done = m_colorUsage.GetFiles();
    bool analysed = std::find(done.begin(), done.end(), path) != done.end();
    // An input whose record exists although it is not in the list of files is not analysed again.
    // It goes on as not analysed, with the record's error text if it has one.
    if (!analysed && !m_colorUsage.GetFileInfo(path, info)) {
        analysed = m_colorUsage.AddFile(path) == 0;
        m_colorUsage.TakeFirstFileInfo();
    }
    // Asked again after AddFile, since the first request found no record.
    m_colorUsage.GetFileInfo(path, info);
    // A page description the analysis refused (a count it cannot hold, a plate outside its
    // folder) is no ripped raster file either: the user is told why.
    if (!analysed && !info.GetError().empty()) {
        if (errors)
            errors->Push(-1, (FormatStringText(264, "Error determining input file type\n  for file '%1'.", {path}) +
                              "\n" + info.GetError())
                                 .c_str());
        return -1;
    }
    // What is left is no page description. Its settings come from the file itself, and without
    // kRip the sheet later leaves out its Screening page.
    if (!analysed || info.GetSubKind() == ColorUsageFile::kSubUnknown) {
        LoadRasterFileOptions(errors, path.c_str(), options);
        options.SetString("printing_filetype", "QPM");
        m_flags = kPrint;
        return 0;
    }
    // Only PDF inputs go through the path check; other page descriptions skip it.
    if (info.GetSubKind() == ColorUsageFile::kSubPdf) {
        const std::string kind = LoadStringText(214, "PDF file");
        ASCIIPathCheck check(kind.c_str(), path, false);
        if (!check.Get()) {
            if (errors) errors->Push(-1, check.GetMessage().c_str());
            return -1;
        }
    }
    // The channel lists come before the flags, so a job whose channels cannot be set up never gets
    // kRip.
    if (InitChannelOptions(errors, options, parent, info) != 0) return -1;
    m_flags = kRip | kPrint;
    options.SetString("printing_filetype", "TIFF");
    return 0;
}

// Runs the checks, the analysis and then the sheet, each only if the step before returned 0. The
// results 0 and 2 go back silently; another value first shows the collected errors in a message
// box. Null options or preferences stand for the plug-in's own.
int PluginPrint::ShowOptions(CWnd* parent, void*, QBXOptsDb* jobOptions, QBXOptsDb* prefs) {
    // Set before the checks, so the process counts as having its dialog open during the analysis
    // and the message box too.
    DialogOpenFlag open;
    QBXOptsDb& options = jobOptions ? *jobOptions : m_jobOptions;
    QBXOptsDb& preferences = prefs ? *prefs : m_prefs;
    ErrStack errors;
    int r = CheckPrintSetup(&errors, preferences);
    if (r == 0) r = AnalyseOptionsInput(&errors, options, parent);
    if (r == 0) {
        if (strcasecmp(options.GetString("compression", ""), "ZIP") != 0) options.SetString("compression", "ZIP");
        options.SetBool("ofnAppendPageNum", false);
        // Saved only once: a second showing, perhaps after the user changed the units, keeps the
        // first value.
        if (options.Exists("units") && !options.Exists("saved_units"))
            options.SetString("saved_units", options.GetString("units", ""));
        // 24 dots per millimetre are 609.6 dots per inch. Both the model and the option must
        // agree.
        if (m_model->SupportsDoubleResolution() && options.GetBool("everglaze_double_hres"))
            m_model->SetXResolution(Ostrel::Quantity(24, Ostrel::UnitsDotsPerMillimetre()));

        PrintOptionSheet::Setup setup;
        setup.parent = parent;
        setup.caption = LoadStringText(799, "Print");
        setup.name = "Ostrel print";
        setup.pages = {"General", "Spot colors"};
        if (m_flags != kPrint) setup.pages.push_back("Screening");
        setup.pages.insert(setup.pages.end(), {"Layout", "Everglaze"});
        setup.jobOptions = &options;
        setup.prefs = &preferences;
        setup.analysis = &m_colorUsage;
        if (const char* input = GetInputPath(0)) setup.input = input;
        setup.outputName = &m_output;
        setup.model = m_model.get();
        std::shared_ptr<PrintOptionSheet> sheet;
        {
            PrintState& state = GetPrintState();
            // The lock covers only the copying of the pointer. The mutex is not recursive, so a
            // sheet that asks for the configured printers while running under it would hang. The
            // copy also keeps the sheet alive if SetOptionSheet replaces it meanwhile.
            std::lock_guard<std::mutex> lock(state.mutex);
            sheet = state.sheet;
        }
        if (sheet) {
            r = sheet->Run(setup);
        } else {
            // Without a sheet the options stand as its pages first show them.
            ApplyChannelDefaults(options);
            ApplyOutputDefault(options, preferences, GetInputPath(0));
            r = 0;
        }
        if (r != 0 && r != 2) errors.Push(-1, "Error creating dialog!  (CPropertySheet)");
    }
    // The error stack is local and ends with this call, so its texts are shown here; the caller
    // gets only the code.
    if (r != 0 && r != 2)
        MessageBoxA(JobWindowHandle(parent), errors.Format("\n").c_str(), nullptr, MB_OK | MB_ICONERROR);
    return r;
}
