#pragma once
#include <boost/make_shared.hpp>

#include <cstdio>
#include <cstring>

#include "jobs/raster/RasterEverglaze.h"
#include "jobs/rip/PluginRIP.h"

namespace jobs_test {

// A RIP job as the print plug-in makes one: its sink is a RasterEverglaze.
class TestRIPPlugin : public PluginRIP {
  public:
    Plugin* CreateInstance() override { return new TestRIPPlugin; }
    void ShowAbout(CWnd*) override {}
    int ChooseInput(CWnd*) override { return 1; }
    int ShowOptions(CWnd*, void*, QBXOptsDb*, QBXOptsDb*) override { return 0; }
    void GetFileFilter(char* out, bool) override { *out = '\0'; }
    const char* GetMenuText() override { return nullptr; }
    const char* GetPrompt() override { return ""; }
    const char* GetDisplayName() override { return "RIP test"; }
    const char* GetName() override { return "print"; }
    int GetButtonImageId() override { return 0; }
    int GetButtonImageHotId() override { return 0; }
    int GetButtonImagePressedId() override { return 0; }
    void GetVersion(int* major, int* minor) override { *major = 1, *minor = 0; }
    void RemoveInput(const char*) override {}
    void MakeOutputName(const char*) override {}
    int Process_InitRaster(ErrStack*) override {
        m_raster = boost::make_shared<RasterEverglaze>(*this);
        return 0;
    }
};

}  // namespace jobs_test
