#include "jobs/rip/PluginRIP.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "core/base/StringResource.h"
#include "core/base/VirtualLog.h"
#include "core/units/Quantity.h"
#include "core/units/UnitRegistry.h"
#include "jobs/raster/Raster.h"
#include "jobs/rip/PUnitFromName.h"
#include "jobs/rip/RIPOptions.h"
#include "platform/win32/win32_env.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_sync.h"

PluginRIP::PluginRIP() {
    static std::once_flag registered;
    std::call_once(registered, [this] { RegisterResource(new RIPResource); });
}

PluginRIP::~PluginRIP() = default;

void PluginRIP::Reset() {
    Plugin::Reset();
    m_pRaster.reset();
    m_strInput.clear();
    m_strOutput.clear();
    m_nRipState = kStateNone;
    m_nPreflightType = 0;
    m_nPageNumber = 0;
    m_Config = kelv_config{};
    m_ConfigStore.Close();
    m_ConfigTexts.clear();
    m_RecordedNames.clear();
}

void PluginRIP::GetInputTitle(char* out) {
    const size_t slash = m_strInput.find_last_of("/\\");
    std::strcpy(out, m_strInput.c_str() + (slash == std::string::npos ? 0 : slash + 1));
}

const char* PluginRIP::GetInputPath(int index) { return index == 0 ? m_strInput.c_str() : nullptr; }

void PluginRIP::GetPrefsPath(char* out) {
    Plugin::GetPrefsPath(out);
    std::strcat(out, "\\RIP");
}

void PluginRIP::DefineOptions() {
    m_JobOptions.Initialize(kRIPOptionTable);
    if (const char* units = m_Prefs.GetString("resunits", nullptr); units && *units)
        m_JobOptions.SetString("prefsResUnits", units);
}

void PluginRIP::SetPrefsDefaults() {
    SetRIPPrefsDefaults(m_Prefs, PUnitFromName(m_Prefs.GetString("units", "inches")));
}

void PluginRIP::GetChooseTitle(char* out, size_t size) {
    std::snprintf(out, size, "%s", LoadStringText(555, "Select a PostScript or PDF File").c_str());
}

bool PluginRIP::AcquireLock() {
    char text[64];
    std::snprintf(text, sizeof text, "%p: Acquiring RIP lock\n", static_cast<void*>(this));
    OutputDebugStringA(text);
    const bool acquired = Acquire(typeid(RIPResource)) == 2;
    std::snprintf(text, sizeof text, acquired ? "%p: Acquired RIP lock\n" : "%p: Failed to acquire RIP lock\n",
                  static_cast<void*>(this));
    OutputDebugStringA(text);
    return acquired;
}

bool PluginRIP::CheckContinue() {
    const bool go = Plugin::CheckContinue();
    return go && m_nRipState != kStateFlushing && m_nRipState != kStateError && m_nRipState != kStateHalting &&
           m_nRipState != kStateTerminated;
}

int PluginRIP::Process(ErrStack* errors, PIProgress* progress) {
    m_RasterErrors.Clear();
    if (const int r = Plugin::Process(errors, progress); r != 0) return r;
    m_dwWorkerThread = GetCurrentThreadId();
    if (const int r = Process_LoadDLL(errors); r != 0) {
        if (errors)
            errors->PushF(r, "[PluginRIP::Process] %s", LoadStringText(556, "RIP DLL couldn't be loaded.").c_str());
        m_dwWorkerThread = 0;
        return r;
    }
    m_pDLL->SetCallbacks(RipStdoutProc, RipStderrProc, RipStatusProc, RipMessageProc, RipProgressProc);
    if (const int r = Process_InitRaster(errors); r != 0) {
        if (errors)
            errors->PushF(r, "[PluginRIP::Process] %s",
                          LoadStringText(558, "Raster object couldn't be initialized.").c_str());
        m_pDLL.reset();
        m_dwWorkerThread = 0;
        return r;
    }
    // The QBX interface stays inert: QV output is registered before the start-up.
    m_pDLL->SetRasterCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    m_dwWorkerThread = 0;
    if (!StartThread(this)) {
        if (errors) errors->PushF(-1, "[PluginRIP::Process] %s", "The job's worker thread could not be started.");
        m_pDLL.reset();
        return -1;
    }
    return 0;
}

int PluginRIP::Process_LoadDLL(ErrStack* errors) {
    m_pDLL.reset(new KelvDLL);
    const int r = m_pDLL->UseLevel(errors, 3);
    if (r == 0) return m_pDLL->BindExports();
    if (errors)
        errors->PushF(r, "[PluginRIP::Process_LoadDLL] %s", LoadStringText(556, "RIP DLL couldn't be loaded.").c_str());
    return r;
}

int PluginRIP::Process_InitRaster(ErrStack*) { return -1; }

int PluginRIP::Prepare() {
    int r = Plugin::Prepare();
    if (r == 0) {
        int rotation = m_JobOptions.GetInt("layRotate", 0);
        m_JobOptions.SetInt("outputRotation", ((rotation % 360) + 360) % 360);
        std::vector<std::string> messages;
        r = PopulateConfig(messages);
        if (r != 0) {
            WriteLog("[PluginRIP::Process]", false);
            WriteLog(LoadStringText(557, "Configuring the RIP failed.\nSee log file for details, please.").c_str());
            for (const std::string& message : messages) OnRipStderr((message + "\n").c_str(), int(message.size() + 1));
            m_nStatus = kFailed;
        } else {
            m_pDLL->SetQvRasCallbacks(QvBeginPageProc, QvNewStreamProc, QvWriteBandProc, QvCloseStreamProc,
                                      QvWritePageProc, this, m_ConfigStore.GetDb());
            m_Rows[0].caption = LoadStringText(206, "Interpreting");
            m_Rows[1].caption = LoadStringText(207, "Rendering");
            m_Rows[1].total = 100;
        }
    }
    m_nPageNumber = 0;
    if (r != 0) return r;
    WriteLog(FormatStringText(266, "Ripping file: %1", {m_strInput}).c_str());
    if (m_Config.device != KELV_DEVICE_DISTILL && m_Config.device != KELV_DEVICE_PS2PS) {
        const char* unitName = m_Prefs.GetString("resunits", m_Prefs.GetString("units", "inches"));
        Ostrel::UnitPair unit = Ostrel::UnitsFromName(unitName ? unitName : "inches");
        if (Ostrel::UnitPair::IsCountCode(unit.numerator) || !Ostrel::UnitPair::IsLengthCode(unit.denominator))
            unit =
                Ostrel::UnitPair(Ostrel::Unit_Pixel,
                                 Ostrel::UnitPair::IsLengthCode(unit.numerator) ? unit.numerator : Ostrel::Unit_Inch);
        auto number = [&](double dpi) {
            return Ostrel::Quantity(dpi, Ostrel::UnitsDotsPerInch()).Format(unit, 2, false);
        };
        const std::string name = Ostrel::UnitName(unit, true);
        if (m_Config.device == KELV_DEVICE_DUALRES) {
            WriteLog(FormatStringText(268, "    at %1 %2 (LW) and %3 %4 (CT)",
                                      {number(m_Config.lwdpi), name, number(m_Config.ctdpi), name})
                         .c_str());
        } else {
            int factor = 1;
            if (std::sscanf(m_JobOptions.GetString("rasterAntiAlias", ""), "%dx", &factor) != 1 || factor < 1)
                factor = 1;
            WriteLog(FormatStringText(270, "    at %1 %2", {number(m_Config.lwdpi / factor), name}).c_str());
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
        if (std::strftime(text, sizeof text, format.c_str(), &local) > 0) WriteLog(text);
    }
    r = m_pDLL->Startup(&m_Config);
    if (r != 0) {
        const std::string& error = m_pDLL->GetLastError();
        WriteLog(error.empty() ? LoadStringText(274, "Error calling KelvDLL.Startup().").c_str() : error.c_str());
        m_nStatus = kFailed;
    }
    return r;
}

int PluginRIP::Run() {
    int r = SetupChannels();
    if (r == 0) r = SetupScreening();
    if (r == 0) r = SetupPageDevice();
    if (r == 0) r = SetupOverprint();
    if (r == 0) r = SendInput();
    RecordOutputFile();
    if (r == 0) r = AfterRun();
    return r;
}

// The RIP resource goes back only after the library has finished and the binding is released,
// so that no other job can start the library while this one still holds it.
void PluginRIP::Finish() {
    FlushRaster();
    if (m_pDLL) {
        m_pDLL->Finish();
        m_pDLL.reset();
    }
    if (m_Config.tempfn && *m_Config.tempfn) {
        DeleteFileA(m_Config.tempfn);
        DeleteFileA((std::string(m_Config.tempfn) + "1").c_str());
    }
    Plugin::Finish();
    ReportResult();
}

int PluginRIP::FlushRaster() {
    const int r = m_pRaster ? m_pRaster->Flush() : 0;
    RecordOutputFile();
    return r;
}

void PluginRIP::RecordOutputFile() {
    QBXopt_db* attributes = m_pRaster ? m_pRaster->GetAttributes() : nullptr;
    if (!attributes || !qbxopt_exists(attributes, "created_name")) return;
    const int count = qbxopt_listcount(attributes, "created_name");
    for (int i = 0; i < count; ++i) {
        char* name = qbxopt_getlistitem(attributes, "created_name", i);
        if (!name) continue;
        if (*name && std::find(m_RecordedNames.begin(), m_RecordedNames.end(), name) == m_RecordedNames.end()) {
            m_RecordedNames.push_back(name);
            AddOutputFile(name);
        }
        qbxopt_xfree(name);
    }
    qbxopt_remove(attributes, "created_name");
}

void PluginRIP::ReportResult() {
    if (!m_pJobLog) return;
    if (strcasecmp(GetName(), "pdfx") != 0 && m_nStatus == kOk)
        WriteLog(m_nPageNumber == 1 ? FormatStringText(276, "%1!d! page generated.", {m_nPageNumber}).c_str()
                                    : FormatStringText(299, "%1!d! pages generated.", {m_nPageNumber}).c_str());
    WriteLog(FormatStringText(277, "Processing time: %1", {FormatElapsed()}).c_str());
    if (!m_RasterErrors.IsEmpty()) {
        WriteLog("\n", false);
        WriteLog(LoadStringText(725, "QV errors:").c_str(), false);
        WriteLog("\n", false);
        m_pJobLog->WriteErrors(&m_RasterErrors, true);
        m_RasterErrors.Clear();
    }
    switch (m_nStatus) {
    case kOk: WriteLog(LoadStringText(278, "RIP completed successfully.").c_str()); break;
    case kCancelled: WriteLog(LoadStringText(279, "Process aborted by user.").c_str()); break;
    case kFailed: WriteLog(LoadStringText(280, "RIP failed.").c_str()); break;
    default: WriteLog("", false), WriteLog("\n", false); break;
    }
}

int PluginRIP::SendPostScript(const std::string& text) {
    if (!CheckContinue() || !m_pDLL) return -1;
    if (m_pDLL->Input(text.data(), int(text.size())) != 0) {
        if (m_nRipState != kStateFlushing) m_nRipState = kStateError;
        m_nStatus = kFailed;
        return -1;
    }
    return CheckContinue() ? 0 : -1;
}
