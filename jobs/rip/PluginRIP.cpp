/*
 * Drives one job through the RIP library. Process, on the caller's thread, loads the library, sets
 * up the raster sink, registers the callbacks and starts the worker. There Prepare settles the
 * input and configuration and starts the library, Run sends the set-up and then the documents, and
 * Finish flushes the sink, ends the library run, gives back the RIP resource and writes the
 * result. The steps share m_dll, m_cfg, m_raster and m_input, so their order matters: Prepare, for
 * one, needs the library path and level that Process found.
 */
#include "jobs/rip/PluginRIP.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "core/base/LineText.h"
#include "core/base/StringResource.h"
#include "core/base/VirtualLog.h"
#include "core/units/Quantity.h"
#include "core/units/UnitRegistry.h"
#include "jobs/JobWindows.h"
#include "jobs/PrefsPageKit.h"
#include "jobs/raster/Raster.h"
#include "jobs/rip/KelvJobLimits.h"
#include "jobs/rip/RIPOptions.h"
#include "platform/win32/win32_env.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_sync.h"

PluginRIP::PluginRIP() {
    static std::once_flag registered;
    // Whichever instance is built first registers the one RIPResource for the whole process; later
    // instances compete for the same one.
    std::call_once(registered, [this] { RegisterResource(new RIPResource); });
}

PluginRIP::~PluginRIP() = default;

void PluginRIP::Reset() {
    Plugin::Reset();
    m_raster.reset();
    m_input.clear();
    m_output.clear();
    m_ripState = kStateNone;
    m_preflightType = 0;
    m_pageNumber = 0;
    m_colorUsage.Clear();
    m_cfg.Clear();
    // RecordOutputFile skips names in this list, so a name left over would keep the next job from
    // recording a file it creates again.
    m_recordedNames.clear();
    // The group is its giver's: forgotten here, never deleted.
    m_group = nullptr;
    // ChooseDocuments refills this list for groups only. Without the clearing, a later job with a
    // single file would have Run send the old group's further documents too.
    m_documents.clear();
}

void PluginRIP::GetPrefsPath(char* out) {
    Plugin::GetPrefsPath(out);
    std::strcat(out, "\\RIP");
}

void PluginRIP::DefineOptions() {
    m_jobOptions.Initialize(kRIPOptionTable);
    // An unset or empty preference leaves the option as the table set it up.
    if (const char* units = m_prefs.GetString("resunits", nullptr); units && *units)
        m_jobOptions.SetString("prefsResUnits", units);
}

void PluginRIP::SetPrefsDefaults() {
    SetRIPPrefsDefaults(m_prefs, JobUnitFromName(m_prefs.GetString("units", "inches")));
}

int PluginRIP::CreatePrefsPage(CWnd* parent, const void* rect) {
    return PrefsPageKit::CreatePage(m_ripPage, PrefsPageKit::kRIP, *this, parent, rect);
}

CPagePrefs* PluginRIP::GetRIPPrefsPage() { return PrefsPageKit::Shown(m_ripPage); }

void PluginRIP::DestroyPrefsPage() { PrefsPageKit::DestroyPage(m_ripPage); }

bool PluginRIP::AcquireLock() {
    char text[64];
    std::snprintf(text, sizeof text, "%p: Acquiring RIP lock\n", static_cast<void*>(this));
    OutputDebugStringA(text);
    // Only the result 2 means that the lock is held; any other counts as a failure.
    const bool acquired = Acquire(typeid(RIPResource)) == 2;
    std::snprintf(text, sizeof text, acquired ? "%p: Acquired RIP lock\n" : "%p: Failed to acquire RIP lock\n",
                  static_cast<void*>(this));
    OutputDebugStringA(text);
    return acquired;
}

bool PluginRIP::CheckContinue() {
    // The base is asked first and in every case, even when the RIP state alone would stop the job.
    const bool go = Plugin::CheckContinue();
    return go && m_ripState != kStateFlushing && m_ripState != kStateError && m_ripState != kStateHalting &&
           m_ripState != kStateTerminated;
}

// Returns 0 once the worker is started, which says nothing yet about the job's success. Any other
// result means that no worker runs.
int PluginRIP::Process(ErrStack* errors, PIProgress* progress) {
    m_rasterErrors.Clear();
    if (const int r = Plugin::Process(errors, progress); r != 0) return r;
    // The calling thread stands in as the worker while the library and raster are set up. Each way
    // out from here sets the id back to 0, and the good path does so before the real worker
    // starts.
    m_workerThread = GetCurrentThreadId();
    if (const int r = Process_LoadDLL(errors); r != 0) {
        if (errors)
            errors->PushF(r, "[PluginRIP::Process] %s", LoadStringText(556, "RIP DLL couldn't be loaded.").c_str());
        m_workerThread = 0;
        return r;
    }
    m_dll->SetCallbacks(RipStdoutProc, RipStderrProc, RipStatusProc, RipMessageProc, RipProgressProc);
    if (const int r = Process_InitRaster(errors); r != 0) {
        if (errors)
            errors->PushF(r, "[PluginRIP::Process] %s",
                          LoadStringText(558, "Raster object couldn't be initialized.").c_str());
        m_dll.reset();
        m_workerThread = 0;
        return r;
    }
    // The library takes pages through these only while no QV output is registered, which the
    // worker does before the start-up.
    m_dll->SetRasterCallbacks(RasOpenProc, RasCloseProc, RasGeometryProc, RasLwPaletteProc, RasCompressionProc,
                              RasWriteLineProc, RasEndPlateProc, RasOutputNameProc, RasNamesProc);
    m_workerThread = 0;
    if (!StartThread(this)) {
        if (errors) errors->PushF(-1, "[PluginRIP::Process] %s", "The job's worker thread could not be started.");
        m_dll.reset();
        return -1;
    }
    return 0;
}

// A failed UseLevel is reported here and again by Process. A failed BindExports, 1 or -1, is
// passed up as it is and gets Process's message only.
int PluginRIP::Process_LoadDLL(ErrStack* errors) {
    m_dll.reset(new KelvDLL);
    const int r = m_dll->UseLevel(errors, 3);
    if (r == 0) return m_dll->BindExports();
    if (errors)
        errors->PushF(r, "[PluginRIP::Process_LoadDLL] %s", LoadStringText(556, "RIP DLL couldn't be loaded.").c_str());
    return r;
}

// There is no raster sink at this level, so Process stops here with -1 unless an override supplies
// one.
int PluginRIP::Process_InitRaster(ErrStack*) { return -1; }

// Each step feeds the next: the group's choice sets m_input, the analysis reads that file, the
// options draw on the analysis, and Populate turns the options into the record that Startup takes.
// A step that fails here writes its reason or leaves that to the call it made, marks the job
// failed and returns nonzero.
int PluginRIP::Prepare() {
    int r = Plugin::Prepare();
    if (r == 0) {
        if (m_group && ChooseDocuments() != 0) {
            char title[MAX_PATH + 1] = "";
            GetInputTitle(title);
            WriteLog(FormatStringText(264, "Error determining input file type\n  for file '%1'.", {LineText(title)})
                         .c_str());
            WriteLog("None of the group's files is a PostScript, EPS or PDF file of its own.");
            Fail();
            return -1;
        }
        // A host that did not analyse the input leaves it to the job; a file the analysis
        // cannot read fails here, with the analysis's reason, before the library starts.
        if (AnalyseInput() != 0) {
            const std::string& why = m_colorUsage.GetError();
            WriteLog(FormatStringText(264, "Error determining input file type\n  for file '%1'.", {LineText(m_input)})
                         .c_str());
            if (!why.empty()) WriteLog(why.c_str());
            Fail();
            return -1;
        }
        if (InitInputOptions() != 0) {
            Fail();
            return -1;
        }
        m_cfg.SetInputFile(m_input.c_str());
        int rotation = m_jobOptions.GetInt("layRotate", 0);
        if (m_colorUsage.IsLandscape()) rotation += 90;
        // Brings the angle into 0 to 359 before Populate reads the options. The second 360 is
        // needed because % keeps the sign: -90 becomes 270, while 270 with a landscape page makes
        // 360 and becomes 0.
        m_jobOptions.SetInt("outputRotation", ((rotation % 360) + 360) % 360);
        r = m_cfg.Populate(m_jobOptions, m_prefs, m_dll->GetLibraryPath().c_str(), m_dll->GetLevel(), this);
        if (r != 0) {
            WriteLog("[PluginRIP::Process]", false);
            WriteLog(LoadStringText(557, "Configuring the RIP failed.\nSee log file for details, please.").c_str());
            // The configuration's messages take the same way as the library's error output. The
            // length counts the added newline but not the terminator.
            for (const std::string& message : m_cfg.GetMessages())
                OnRipStderr((message + "\n").c_str(), int(message.size() + 1));
            Fail();
        } else {
            // Has to happen before Startup, and is skipped when Populate failed because Startup is
            // then not reached. This object goes along as the context.
            m_dll->SetQvRasCallbacks(QvBeginPageProc, QvNewStreamProc, QvWriteBandProc, QvCloseStreamProc,
                                     QvWritePageProc, this, m_cfg.GetOptDb().GetDb());
            m_rows[0].caption = LoadStringText(206, "Interpreting");
            m_rows[1].caption = LoadStringText(207, "Rendering");
            m_rows[1].total = 100;
        }
    }
    m_pageNumber = 0;
    if (r != 0) return r;
    WriteLog(FormatStringText(266, "Ripping file: %1", {LineText(m_input)}).c_str());
    if (m_cfg.GetRecord().device != KELV_DEVICE_DISTILL && m_cfg.GetRecord().device != KELV_DEVICE_PS2PS) {
        const char* unitName = m_prefs.GetString("resunits", m_prefs.GetString("units", "inches"));
        Ostrel::UnitPair unit = Ostrel::UnitsFromName(unitName ? unitName : "inches");
        // The log needs a resolution, but the preference may name a bare length. A length in the
        // numerator then becomes pixels per that length; when the numerator is no length either,
        // the log uses pixels per inch.
        if (Ostrel::UnitPair::IsCountCode(unit.numerator) || !Ostrel::UnitPair::IsLengthCode(unit.denominator))
            unit =
                Ostrel::UnitPair(Ostrel::Unit_Pixel,
                                 Ostrel::UnitPair::IsLengthCode(unit.numerator) ? unit.numerator : Ostrel::Unit_Inch);
        auto number = [&](double dpi) {
            return Ostrel::Quantity(dpi, Ostrel::UnitsDotsPerInch()).Format(unit, 2, false);
        };
        const std::string name = Ostrel::UnitName(unit, true);
        if (m_cfg.GetRecord().device == KELV_DEVICE_DUALRES) {
            WriteLog(FormatStringText(268, "    at %1 %2 (LW) and %3 %4 (CT)",
                                      {number(m_cfg.GetRecord().lwdpi), name, number(m_cfg.GetRecord().ctdpi), name})
                         .c_str());
        } else {
            // The record holds the resolution before anti-aliasing reduces it, so the log divides
            // by the factor: 2400 with "4x" is reported as 600. Empty or unreadable text and
            // values below 1 count as 1, which also keeps the division from meeting a zero.
            int factor = 1;
            if (std::sscanf(m_jobOptions.GetString("rasterAntiAlias", ""), "%dx", &factor) != 1 || factor < 1)
                factor = 1;
            WriteLog(FormatStringText(270, "    at %1 %2", {number(m_cfg.GetRecord().lwdpi / factor), name}).c_str());
        }
    }
    {
        // "%#c" is the long form on Windows; the C library's "%c" is the local form here.
        std::string format = LoadStringText(272, "beginning at %#c");
        if (const size_t at = format.find("%#c"); at != std::string::npos) format.replace(at, 3, "%c");
        char text[101];
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // strftime gives 0 when the text does not fit the buffer, whose contents are then
        // undefined, so the line is left out.
        if (std::strftime(text, sizeof text, format.c_str(), &local) > 0) WriteLog(text);
    }
    const char* tmpdir = m_cfg.GetRecord().tmpdir;
    // Comes after Populate, which settles the temporary folder, and before Startup, when the
    // library reads the limits. A null folder is passed as an empty one, for which Set finds a
    // default.
    KelvJobLimits::Set(tmpdir ? tmpdir : "", m_prefs);
    r = m_dll->Startup(&m_cfg.GetRecord());
    if (r != 0) {
        const std::string& error = m_dll->GetLastError();
        WriteLog(error.empty() ? LoadStringText(274, "Error calling KelvDLL.Startup().").c_str() : error.c_str());
        Fail();
    }
    return r;
}

// Takes two passes, because a plate may stand in the group before the document that names it. If
// a.eps names a.C and a.M as plates, a group of all three yields a.eps alone. The first document
// becomes m_input; with none the result is -1 and m_input is unchanged.
int PluginRIP::ChooseDocuments() {
    m_documents.clear();
    std::vector<std::string> files;
    for (int i = 0; const char* path = GetInputPath(i); ++i) files.push_back(path);
    // A plate file is named by its document; a file is not ripped on its own when another
    // file of the group names it.
    std::vector<std::string> plates;
    for (const std::string& file : files) {
        ColorUsageFile info;
        // Files the host has already analysed are not analysed again. One that still has no
        // information afterwards adds no plates.
        if (!m_colorUsage.GetFileInfo(file, info)) m_colorUsage.AddFile(file);
        if (!m_colorUsage.GetFileInfo(file, info)) continue;
        for (const Colorant& colorant : info.GetColorants())
            if (!colorant.plateFile.empty()) plates.push_back(colorant.plateFile);
    }
    const std::vector<std::string>& analysed = m_colorUsage.GetFiles();
    for (const std::string& file : files) {
        ColorUsageFile info;
        const bool document = std::find(analysed.begin(), analysed.end(), file) != analysed.end() &&
                              m_colorUsage.GetFileInfo(file, info) && info.GetSubKind() != ColorUsageFile::kSubUnknown;
        // Plates are compared by bare file name, with either kind of slash as separator, so
        // "jobs/a.C" matches the plate "a.C". The folder plays no part: a file of that name
        // elsewhere in the group is left out as well.
        const size_t slash = file.find_last_of("/\\");
        const std::string name = file.substr(slash == std::string::npos ? 0 : slash + 1);
        if (document && std::find(plates.begin(), plates.end(), name) == plates.end()) m_documents.push_back(file);
    }
    if (m_documents.empty()) return -1;
    m_input = m_documents.front();
    m_colorUsage.TakeFirstFileInfo();
    return 0;
}

// Returns 0 at once when the input's information is already there. Otherwise the result is
// AddFile's, and on a failure Prepare logs the reason kept in m_colorUsage.
int PluginRIP::AnalyseInput() {
    ColorUsageFile info;
    if (m_colorUsage.GetFileInfo(m_input, info)) return 0;
    const int r = m_colorUsage.AddFile(m_input);
    m_colorUsage.TakeFirstFileInfo();
    return r;
}

namespace {

// The findings of the input's analysis, in the order they are reported.
struct AnalysisFinding {
    int code;
    bool (*found)(const ColorUsageFile&);
};
// Run walks this array from the front, so moving a row changes the order of the reports; the codes
// need not ascend. The lambdas capture nothing, which lets them convert to plain function
// pointers.
constexpr AnalysisFinding kAnalysisFindings[] = {
    {205, [](const ColorUsageFile& f) { return f.CountFlagged() > 0; }},
    {206, [](const ColorUsageFile& f) { return f.IsPreseparated(); }},
    {208, [](const ColorUsageFile& f) { return f.HasJPEG(); }},
    {212, [](const ColorUsageFile& f) { return f.HasJBIG2(); }},
    {210, [](const ColorUsageFile& f) { return f.HasCalibratedColor(); }},
    {211, [](const ColorUsageFile& f) { return f.HasTransparency(); }},
};

}  // namespace

// After a failure the remaining set-up and sending steps are skipped and the first failing result
// is returned.
int PluginRIP::Run() {
    ColorUsageFile info;
    m_colorUsage.GetFileInfo(m_input, info);
    for (const AnalysisFinding& finding : kAnalysisFindings)
        if (finding.found(info)) OnRipStatus(finding.code);
    int r = 0;
    // Preseparated input already comes divided into its plates, so it gets no channel or screening
    // set-up.
    if (!m_colorUsage.IsPreseparated() && m_cfg.GetRecord().device != KELV_DEVICE_PS2PS) {
        r = SetupChannels();
        if (r == 0) r = SetupScreening(nullptr);
    }
    if (r == 0) r = SetupPageDevice();
    if (r == 0) r = SetupOverprint();
    if (r == 0) r = SendInput();
    // The further documents of a group follow in the same run, each as its kind needs.
    for (size_t d = 1; r == 0 && d < m_documents.size(); ++d) {
        // The loop starts at 1 because the first document is already m_input and has been sent.
        // Without a group the list is empty and nothing more follows.
        m_input = m_documents[d];
        r = SendInput();
    }
    // Put back even after a failure, so that later steps and messages refer to the group's first
    // document.
    if (!m_documents.empty()) m_input = m_documents.front();
    // Done whatever the result, so that files created before a failure are recorded too, and ahead
    // of AfterRun, which can then count on the list.
    RecordOutputFile();
    if (r == 0) r = AfterRun();
    return r;
}

// The RIP resource goes back only after the library has finished and the binding is released,
// so that no other job can start the library while this one still holds it.
void PluginRIP::Finish() {
    FlushRaster();
    if (m_dll) {
        m_dll->Finish();
        m_dll.reset();
    }
    // Deleted only after the library run has ended. There may be a second file with "1" added to
    // the name: "rip.tmp" and "rip.tmp1".
    if (m_cfg.GetRecord().tempfn && *m_cfg.GetRecord().tempfn) {
        DeleteFileA(m_cfg.GetRecord().tempfn);
        DeleteFileA((std::string(m_cfg.GetRecord().tempfn) + "1").c_str());
    }
    Plugin::Finish();
    ReportResult();
}

int PluginRIP::FlushRaster() {
    const int r = m_raster ? m_raster->Flush() : 0;
    // Follows the flush so that names the sink adds while flushing are picked up as well.
    RecordOutputFile();
    return r;
}

// The sink leaves file names in its attributes, and each call takes them out, so Run and
// FlushRaster can both call this without handling a name twice.
void PluginRIP::RecordOutputFile() {
    QBXopt_db* attributes = m_raster ? m_raster->GetAttributes() : nullptr;
    if (!attributes) return;
    // Each item is handed over as an allocated string and must be released with qbxopt_xfree, even
    // when it is empty and not taken. The key is removed only after the loop, since the items are
    // read from it by index.
    auto each = [attributes](const char* key, auto&& take) {
        if (!qbxopt_exists(attributes, key)) return;
        const int count = qbxopt_listcount(attributes, key);
        for (int i = 0; i < count; ++i) {
            char* name = qbxopt_getlistitem(attributes, key, i);
            if (!name) continue;
            if (*name) take(std::string(name));
            qbxopt_xfree(name);
        }
        qbxopt_remove(attributes, key);
    };
    // Created names go before discarded ones: a page that appears in both lists within one call is
    // added first and then removed, and so ends up unlisted.
    each("created_name", [this](const std::string& name) {
        if (std::find(m_recordedNames.begin(), m_recordedNames.end(), name) != m_recordedNames.end()) return;
        m_recordedNames.push_back(name);
        AddOutputFile(name.c_str());
    });
    // Pages the sink could not finish left no file.
    each("discarded_name", [this](const std::string& name) {
        // Forgotten here too, so that a file created later under the same name is recorded again.
        m_recordedNames.erase(std::remove(m_recordedNames.begin(), m_recordedNames.end(), name), m_recordedNames.end());
        RemoveOutputFile(name.c_str());
    });
}

void PluginRIP::ReportResult() {
    if (!m_jobLog) return;
    // The page count is written only for a job that succeeded, and not by the plug-in named
    // "pdfx".
    if (strcasecmp(GetName(), "pdfx") != 0 && m_status == kOk)
        WriteLog(m_pageNumber == 1 ? FormatStringText(276, "%1!d! page generated.", {m_pageNumber}).c_str()
                                   : FormatStringText(299, "%1!d! pages generated.", {m_pageNumber}).c_str());
    WriteLog(FormatStringText(277, "Processing time: %1", {FormatElapsed()}).c_str());
    if (!m_rasterErrors.IsEmpty()) {
        WriteLog("\n", false);
        WriteLog(LoadStringText(725, "QV errors:").c_str(), false);
        WriteLog("\n", false);
        m_jobLog->WriteErrors(&m_rasterErrors, true);
        // Emptied once written, so that a further report does not repeat them.
        m_rasterErrors.Clear();
    }
    switch (m_status) {
    case kOk: WriteLog(LoadStringText(278, "RIP completed successfully.").c_str()); break;
    case kCancelled: WriteLog(LoadStringText(279, "Process aborted by user.").c_str()); break;
    case kFailed: WriteLog(LoadStringText(280, "RIP failed.").c_str()); break;
    default: WriteLog("", false), WriteLog("\n", false); break;
    }
}
