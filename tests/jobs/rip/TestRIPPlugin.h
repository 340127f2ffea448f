#pragma once
#include <boost/make_shared.hpp>

#include <cstdio>
#include <cstring>

#include "jobs/raster/RasterEverglaze.h"
#include "jobs/rip/PluginRIP.h"
#include "platform/win32/win32_sync.h"

namespace jobs_test {

// A RIP job as the print plug-in makes one: its sink is a RasterEverglaze.
class TestRIPPlugin : public PluginRIP {
  public:
    Plugin* CreateInstance() override { return new TestRIPPlugin; }
    void ShowAbout(CWnd*) override {}
    int ShowOptions(CWnd*, void*, QBXOptsDb*, QBXOptsDb*) override { return 0; }
    const char* GetMenuText() override { return nullptr; }
    const char* GetPrompt() override { return ""; }
    const char* GetDisplayName() override { return "RIP test"; }
    const char* GetName() override { return "print"; }
    int GetButtonImageId() override { return 0; }
    int GetButtonImageHotId() override { return 0; }
    int GetButtonImagePressedId() override { return 0; }
    void GetVersion(int* major, int* minor) override { *major = 1, *minor = 0; }
    // The print plug-in's options name the channels; here the four process plates.
    void DefineOptions() override {
        PluginRIP::DefineOptions();
        for (const char* key : {"chanOutChannelName", "chanInChannelName"})
            m_jobOptions.SetString(key, "Cyan,Magenta,Yellow,Black");
        m_jobOptions.SetString("chanHandling", "as-is,as-is,as-is,as-is");
    }
    int Process_InitRaster(ErrStack*) override {
        m_raster = boost::make_shared<RasterEverglaze>(*this);
        return 0;
    }

    // Made as the program makes a job: initialised, its preferences created with
    // their defaults and its options defined; 0 or the failure to initialise.
    int SetUpAsNew() {
        if (const int r = Initialize(nullptr); r != 0) return r;
        GetPrefs().Create();
        SetPrefsDefaults();
        DefineOptions();
        return 0;
    }

    // Binds and starts the library with the record as it stands, as the worker would, on the
    // calling thread, which stands in for the worker until StopHere: 0 or the failure.
    int StartHere() {
        m_workerThread = GetCurrentThreadId();
        if (const int r = Process_LoadDLL(nullptr); r != 0) return r;
        m_dll->SetCallbacks(RipStdoutProc, RipStderrProc, RipStatusProc, RipMessageProc, RipProgressProc);
        if (Process_InitRaster(nullptr) == 0)
            m_dll->SetQvRasCallbacks(QvBeginPageProc, QvNewStreamProc, QvWriteBandProc, QvCloseStreamProc,
                                     QvWritePageProc, this, m_cfg.GetOptDb().GetDb());
        return m_dll->Startup(&m_cfg.GetRecord());
    }
    void StopHere() {
        if (m_dll) m_dll->Finish();
        m_dll.reset();
        m_raster.reset();
        m_workerThread = 0;
    }
};

}  // namespace jobs_test
