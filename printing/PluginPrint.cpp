// The print plug-in's identity, preferences and job options, and how a job starts.
#include "printing/PluginPrint.h"

#include <strings.h>
#include <boost/make_shared.hpp>

#include <cstring>

#include "core/base/ErrStack.h"
#include "core/base/PathParts.h"
#include "core/base/StringResource.h"
#include "jobs/JobWindows.h"
#include "jobs/PrefsPageKit.h"
#include "jobs/raster/RasterEverglaze.h"
#include "jobs/rip/RIPOptions.h"
#include "printers/connections/VeltoUSBPrinter.h"
#include "printers/masks/MaskLibrary.h"
#include "printers/models/MediaEntry.h"
#include "printers/models/SpotCassetteTable.h"
#include "printers/models/VeltoEG.h"
#include "printing/PluginManager.h"
#include "printing/PrintState.h"

#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_files.h"

namespace {

// Entries are separated by semicolons. The two literals join into one string, so the space after
// "(*)" must stay.
constexpr char kScreening[] =
    "(Cyan) 50lpi 108 Ellipse;(Magenta) 50lpi 162 Ellipse;(Yellow) 50lpi 90 Ellipse;(Black) 50lpi 45 Ellipse;(*) "
    "50lpi 45 Ellipse";

// The options the print plug-in adds to the RIP job's table.
const QBXopt_entry kPrintChoices[] = {
    {"processType", "RIP", nullptr, 0, qbxopt_single_choice, 0, nullptr, nullptr, "RIP,print,reprint", nullptr},
    {"rasterColorSpace", "cmyk", nullptr, 0, qbxopt_single_choice, 0, nullptr, nullptr, "gray,rgb,cmyk,cmy,multiink",
     nullptr},
    {"outputColorspace", "cmyk", nullptr, 0, qbxopt_single_choice, 0, nullptr, nullptr, "gray,rgb,cmyk,cmy,multiink",
     nullptr},
};

// A job option and its preset text. DefineOptions writes these after the base class has defined
// its options, so they replace a base value under the same key.
struct TextValue {
    const char* key;
    const char* value;
};
// The printer model here is only the job option; CreatePrinterModel reads the preference of the
// same name, which SetDefaults fills separately.
constexpr TextValue kPrintTexts[] = {
    {"screening", kScreening},
    {"device", "band"},
    {"format", "tiff"},
    {"compression", "ZIP"},
    {"rasterBitDepth", "1bit"},
    {"ofnExtension", ".qpm"},
    {"everglaze_compression", "RLE"},
    {"printing_mask_name", "Optimized (Color Offset OFF)"},
    {"printing_mask_source", "builtin"},
    {"printing_printer_model", "eg2"},
};
struct IntValue {
    const char* key;
    int value;
};
constexpr IntValue kPrintInts[] = {
    {"tiffStripSize", 1280},          {"vignettePolygons", 3},    {"layRotate", 0},
    {"printing_mask_wpix", 16},       {"printing_mask_hpix", 16}, {"printing_mask_shape_wpix", 16},
    {"printing_mask_shape_hpix", 12},
};
struct BoolValue {
    const char* key;
    bool value;
};
constexpr BoolValue kPrintBools[] = {
    {"antialias", false},        {"ofnAppendColor", false},         {"ofnAppendFormat", false},
    {"ofnAppendPageNum", false}, {"ofnAppendSerialNum", false},     {"preserveOverprint", false},
    {"everglaze_ucr", true},     {"printing_mask_inverted", false}, {"printing_offset_CMYK", false},
};

// The print options with units, registered once for every option database.
const bool g_unitsRegistered = [] {
    // This lambda runs during static initialisation, so it must not depend on objects built in
    // other source files.
    for (const char* key : {"rasterResolution", "rasterResolutionX", "rasterResolutionY", "ctlwLWResolution",
                            "ctlwCTResolution", "raspsPreviewResolution", "raspsProofResolution", "outputTNResolution"})
        QBXOptsDb::RegisterResolutionOption(key);
    for (const char* key : {"layPgSzHeight", "layPgSzWidth", "layScaleHeight", "layScaleWidth", "printing_tiling_width",
                            "printing_tiling_height", "printing_tiling_overlap", "printing_tiling_gap",
                            "everglaze_hoffset", "everglaze_jobgap"})
        QBXOptsDb::RegisterLengthOption(key);
    // Both keys are also in the length list above, so they are registered as lengths and as
    // percentages.
    for (const char* key : {"layScaleHeight", "layScaleWidth"}) QBXOptsDb::RegisterPercentOption(key);
    // The value only gives g_unitsRegistered something to be initialised with, which is what makes
    // the lambda run.
    return true;
}();

}  // namespace

PluginPrint::PluginPrint() {
    // Paired with the decrement in the destructor, which uses the count to find the last instance.
    ++GetPrintState().instances;
    // The spot-cassette table lives beside the masks under the print plug-in's key.
    SetSpotCassetteRegistryPath(PrintPluginRegistryKey("Spots"));
    SyncSpotCassetteTable(nullptr, false);
    RasterEverglaze::InstallTagExtender();
}

// The status thread uses the printer connections, which the process destroys at its end: it is
// ended while the last print plug-in goes, which the program deletes before it ends.
PluginPrint::~PluginPrint() {
    // With three instances the count goes 2, 1, 0, and only the third destructor stops the thread.
    if (--GetPrintState().instances == 0) GetPrintState().StopStatusThread();
}

void PluginPrint::ShowAbout(CWnd* parent) { ShowJobDialog(kAboutDialog, parent); }

// The base class writes its path first and this appends to it, so the caller's buffer needs room
// for six more characters.
void PluginPrint::GetPrefsPath(char* out) {
    PluginRIP::GetPrefsPath(out);
    std::strcat(out, "\\print");
}

int PluginPrint::CreatePrefsPage(CWnd* parent, const void* rect) {
    // A non-zero result from the RIP page is returned at once, before the print page is created.
    if (const int result = PluginRIP::CreatePrefsPage(parent, rect)) return result;
    return PrefsPageKit::CreatePage(m_ownPage, static_cast<PrefsPageKit::Kind>(PrefsPageKind()), *this, parent, rect);
}

CPagePrefs* PluginPrint::GetPrefsPage() { return PrefsPageKit::Shown(m_ownPage); }

void PluginPrint::DestroyPrefsPage() {
    PluginRIP::DestroyPrefsPage();
    PrefsPageKit::DestroyPage(m_ownPage);
}

int PluginPrint::PrefsPageKind() const { return PrefsPageKit::kPrint; }

// No buffer size is passed, so out must hold the whole title and its terminator. The title is
// empty until Initialize has loaded it.
void PluginPrint::GetChooseTitle(char* out) { std::strcpy(out, m_chooseTitle.c_str()); }

// The full form is a file dialog filter: label and pattern pairs split by bars, with a double bar
// at the end. The short form is a plain list of patterns.
void PluginPrint::GetFileFilter(char* out, bool full) {
    std::strcpy(out, full ? "All formats (*.ps,*.eps,*.epsf,*.pdf,*.prn,*.qpm)|*.ps;*.eps;*.epsf;*.pdf;*.prn;*.qpm|"
                            "Postscript (*.ps,*.eps,*.epsf,*.pdf,*.prn)|*.ps;*.eps;*.epsf;*.pdf;*.prn|"
                            "Velto EG1/EG2/EG2sx/EG3 RIP files (*.qpm)|*.qpm|"
                            "Saved Velto EG1/EG2/EG2sx/EG3 print files (*.prn)|*.prn|All files (*.*)|*.*||"
                          : "*.ps, *.eps, *.epsf, *.prn, *.pdf, *.qpm");
}

// The unit is read from the current preferences before the defaults are written, with inches when
// none is stored.
void PluginPrint::SetPrefsDefaults() { SetDefaults(m_prefs, JobUnitFromName(m_prefs.GetString("units", "inches"))); }

void PluginPrint::SetDefaults(QBXOptsDb& prefs, int unit) {
    // The RIP defaults go in first so that the print values below win where both set a key.
    SetRIPPrefsDefaults(prefs, unit);
    char temp[MAX_PATH + 1] = "";
    GetTempPathA(sizeof temp, temp);
    std::string folder = temp;
    // The empty test must come first because back() needs at least one character. Both "/tmp" and
    // "/tmp/" end up as "/tmp/Tessaline".
    if (folder.empty() || folder.back() != '/') folder += '/';
    prefs.SetString("outputDir", folder + "Tessaline");
    prefs.SetString("printing_printer_type", "usb");
    prefs.SetString("printing_printer", "0");
    prefs.SetString("printing_printer_model", "eg3");
}

// Builds the job options in layers, each overriding the one before: RIP options, print choices,
// the preset tables, the printer's resolution, the process type and finally the user's saved
// defaults.
void PluginPrint::DefineOptions() {
    PluginRIP::DefineOptions();
    for (const QBXopt_entry& entry : kPrintChoices) qbxopt_putentry(m_jobOptions.GetDb(), &entry);
    for (const TextValue& v : kPrintTexts) m_jobOptions.SetString(v.key, v.value);
    for (const IntValue& v : kPrintInts) m_jobOptions.SetInt(v.key, v.value);
    for (const BoolValue& v : kPrintBools) m_jobOptions.SetBool(v.key, v.value);
    // All three keys get the width of the default resolution, the vertical one included.
    for (const char* key : {"rasterResolution", "rasterResolutionX", "rasterResolutionY"})
        m_jobOptions.SetQuantity(key, GetDefaultPrinterResolution().GetWidth());
    // Replaces the "RIP" default from kPrintChoices with this plug-in's own name.
    m_jobOptions.SetString("processType", GetName());
    // The defaults the user saved from the option sheet win.
    QBXOptsDb saved;
    // Merging needs both calls to return 0; otherwise the values set above stay as they are.
    if (saved.Create() == 0 && saved.LoadRes("print_defaults.prf") == 0) m_jobOptions.Merge(saved.GetDb());
}

int PluginPrint::Initialize(ErrStack* errors) {
    // The base result is kept and returned only after the shared set-up below, which therefore
    // runs even when the base class fails.
    const int r = Plugin::Initialize(errors);
    PrintState& state = GetPrintState();
    // The exchange lets only the first caller in the process see false, so printers are registered
    // and the status thread is started once, however many plug-ins are initialised.
    if (!state.initialised.exchange(true)) {
        // PluginManager::Add loads the preferences only after Initialize returns, but the printer
        // list is needed here already.
        LoadPrefs(errors);
        {
            // Guards the shared printer list; the block releases the lock before the printers are
            // enumerated.
            std::lock_guard<std::mutex> lock(state.mutex);
            for (int i = 0; i < m_prefs.GetListCount("printing_printer_list"); ++i)
                state.printers.push_back(m_prefs.GetListItem("printing_printer_list", i));
        }
        std::vector<std::string> names;
        GetPrinterList(names, errors);
        auto* statusList = new std::vector<std::string>;
        for (const std::string& name : names) {
            // The single USB entry is expanded into one resource for each port. Two ports give
            // printers "0" and "1", and the continue keeps the entry itself from being registered.
            if (strcasecmp(name.c_str(), "USB") == 0) {
                for (int port = 0; port < GetUSBPortCount(); ++port) {
                    RegisterResource(new PrinterResource("USB", std::to_string(port)));
                    statusList->push_back(std::to_string(port));
                }
                continue;
            }
            const std::string type = GetDestinationType(name.c_str());
            RegisterResource(new PrinterResource(type, name));
            // Besides the USB ports, only network printers are handed to the status thread; ports,
            // files and Windows printers are registered but not listed.
            if (type == "ethernet") statusList->push_back(name);
        }
        state.StartStatusThread(statusList);
    }
    m_rowCount = 2;
    if (r != 0) return r;
    struct Text {
        unsigned id;
        std::string* member;
    };
    // Pairs each string resource with the member it fills, so a new text needs only one more row.
    const Text texts[] = {
        {301, &m_menuText}, {302, &m_prompt}, {303, &m_buttonText}, {394, &m_displayName}, {455, &m_chooseTitle}};
    for (const Text& text : texts) {
        // The first missing string ends the set-up with -1; members filled before it keep their
        // texts.
        if (!HasStringText(text.id)) {
            if (errors) errors->Push(-1, "[PluginPrint::Initialize] Error loading resource string.");
            return -1;
        }
        *text.member = LoadStringText(text.id);
    }
    return 0;
}

void PluginPrint::SetInputFile(const char* path) {
    ErrStack dropped;
    // Errors go to a local stack and are discarded, so an input whose options cannot be loaded is
    // still accepted.
    if (path && *path) LoadRasterFileOptions(&dropped, path, m_jobOptions);
    PluginRIP::SetInputFile(path);
}

// Takes the folder from the argument and the file name from either the input or the outputFile
// option. For example, a base name of "poster" gives "poster.qpm" in that folder.
void PluginPrint::MakeOutputName(const char* folderOrPath) {
    PathParts parts(folderOrPath);
    const PathParts named(m_jobOptions.GetString("outputFile", ""));
    // The jobs of a hot folder share its options, so each names its file after its own input; so
    // does a job whose options name no file, as the option sheet would have named it.
    if (IsHotFolderJob() || !*named.GetFName()) {
        parts.SetFName(OutputBaseName().c_str());
        parts.SetExt("qpm");
    } else {
        // Only the file name of the option is used; its folder gives way to the one passed in.
        parts.SetFileName(named.GetFileName().c_str());
    }
    m_output = parts.GetPath();
    // Written back so the option matches m_output. A later call then finds a name here and keeps
    // it, unless the job belongs to a hot folder.
    m_jobOptions.SetString("outputFile", m_output);
}

bool PluginPrint::FilterCandidates(PluginResources::Candidates& candidates, const std::type_info& kind) {
    // Only printers are filtered; candidates of other kinds pass untouched.
    if (kind != typeid(PrinterResource)) return true;
    // The job's printer, or the user's configured one when the job names none.
    auto setting = [&](const char* key) {
        // The fallback works per key, so the type may come from the job and the name from the
        // preferences. The result is null when neither has the key.
        return m_jobOptions.Exists(key) ? m_jobOptions.GetString(key, nullptr) : m_prefs.GetString(key, nullptr);
    };
    const char* type = setting("printing_printer_type");
    const char* name = setting("printing_printer");
    // Drops each candidate that is not the chosen printer. The type is compared without case, so
    // the setting "usb" matches the "USB" resources made in Initialize, while the name must match
    // exactly. With no type or name set, nothing remains.
    candidates.remove_if([&](const PluginResources::ResourcePtr& candidate) {
        const auto* printer = dynamic_cast<const PrinterResource*>(candidate.get());
        return !printer || !type || !name || strcasecmp(printer->GetDestinationType().c_str(), type) != 0 ||
               printer->GetPrinterName() != name;
    });
    return !candidates.empty();
}

bool PluginPrint::AcquireLock() {
    // Until a RIP job reaches its print stage it competes for the RIP's resources, not for the
    // printer.
    if ((m_flags & kRip) && m_stage < kStagePrint) return PluginRIP::AcquireLock();
    // A printer that is not configured is never free: the job starts, and its print stage
    // says so, rather than wait in the queue for ever.
    return Acquire(typeid(PrinterResource)) == 2 || !IsAnyRegistered(typeid(PrinterResource));
}

// Returns a new model that the caller must own, or null with an error pushed when the preference
// names none of the models.
VeltoEG* PluginPrint::CreatePrinterModel(ErrStack* errors) {
    struct Model {
        const char* name;
        VeltoEG* (*make)(ErrStack*);
    };
    // The lambdas capture nothing and so convert to plain function pointers; only the chosen model
    // is constructed.
    static const Model kModels[] = {
        {"eg0", [](ErrStack* e) -> VeltoEG* { return new VeltoEG(e); }},
        {"eg1", [](ErrStack* e) -> VeltoEG* { return new VeltoEG1(e); }},
        {"eg2", [](ErrStack* e) -> VeltoEG* { return new VeltoEG2(e); }},
        {"eg2sx", [](ErrStack* e) -> VeltoEG* { return new VeltoEG2SX(e); }},
        {"eg3", [](ErrStack* e) -> VeltoEG* { return new VeltoEG3(e); }},
        {"eg3sx", [](ErrStack* e) -> VeltoEG* { return new VeltoEG3sx(e); }},
    };
    // The name comes from the preferences, not the job options, and case matters: "EG3" does not
    // match "eg3".
    const char* wanted = m_prefs.GetString("printing_printer_model", "");
    for (const Model& model : kModels)
        if (std::strcmp(model.name, wanted) == 0) return model.make(errors);
    if (errors) errors->Push(-1, "Bad printer model");
    return nullptr;
}

// Takes ownership of the model and releases the one held before.
void PluginPrint::SetPrinterModel(VeltoEG* model) { m_model.reset(model); }

// Sorts a printer name into a type by its form, trying the prefixes first: "LPT1" is a port and
// "usb0" is usb. A null name counts as empty and ends up as a Windows printer.
std::string PluginPrint::GetDestinationType(const char* name) {
    if (!name) name = "";
    if (strncasecmp(name, "LPT", 3) == 0) return "port";
    // The tests run left to right and stop at the terminator, so a short name is never read past
    // its end.
    if (strncasecmp(name, "USB", 3) == 0) return "usb";
    // A print file: an absolute path here, or a drive-letter path as stored settings may hold.
    if (name[0] == '/' || (name[0] && name[1] == ':' && name[2] == '\\')) return "file";
    int a, b, c, d;
    // A count of 4 means all four dotted numbers were read; a host name yields fewer and falls
    // through to the Windows printer.
    if (std::sscanf(name, "%d.%d.%d.%d", &a, &b, &c, &d) == 4) return "ethernet";
    return "Windows printer";
}

int PluginPrint::Process_InitRaster(ErrStack* errors) {
    try {
        // Only running out of memory is turned into -1; other exceptions from the constructor
        // reach the caller.
        m_raster = boost::make_shared<RasterEverglaze>(*this);
    } catch (const std::bad_alloc&) {
        if (errors) errors->Push(-1, "[PluginPrint::Process_InitRaster] Out of memory.");
        return -1;
    }
    return 0;
}

int PluginPrint::Process(ErrStack* errors, PIProgress* progress) {
    // The model is made before anything else, so a bad model name fails the job before its options
    // are changed or a thread is started.
    m_model.reset(CreatePrinterModel(errors));
    if (!m_model) return -1;
    // The job's printer is the user's configured one unless the job names its own.
    for (const char* key : {"printing_printer_type", "printing_printer"})
        if (!m_jobOptions.Exists(key) && m_prefs.Exists(key)) m_jobOptions.SetString(key, m_prefs.GetString(key, ""));
    // The sink reads and removes the file named here, so no stored name may survive.
    m_jobOptions.SetString("qpmextractfn", "");
    if (m_flags & kRip) {
        const std::string folder = m_prefs.GetString("temp", "");
        char name[MAX_PATH + 1] = "";
        // With 0 as the unique number the call also creates the file, and it returns 0 on failure.
        // The job then goes on with an empty qpmextractfn, and the reason is kept in
        // m_printErrors.
        if (GetTempFileNameA(folder.c_str(), "CutPath", 0, name) == 0) {
            // Read at once, before another call can replace the error code.
            const DWORD code = GetLastError();
            m_printErrors.PushF(int(code), "Error creating temporary file in directory \"%s\":\n\t%s", folder.c_str(),
                                std::strerror(int(code)));
        } else {
            m_jobOptions.SetString("qpmextractfn", name);
        }
        return PluginRIP::Process(errors, progress);
    }
    // Without the RIP flag the RIP's own Process is bypassed. A result of 0 means only that the
    // thread started, not that the job is done.
    Plugin::Process(errors, progress);
    return StartThread(this) ? 0 : -1;
}
