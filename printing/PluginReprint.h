#pragma once
#include "printing/PluginPrint.h"

// "reprint": prints an existing ripped raster file again, never ripping.
class PluginReprint : public PluginPrint {
  public:
    PluginReprint();

    Plugin* CreateInstance() override { return new PluginReprint; }
    const char* GetName() override { return "reprint"; }
    int GetButtonTextId() override { return 255; }
    int GetButtonImageId() override { return 900; }
    int GetButtonImageHotId() override { return 899; }
    int GetButtonImagePressedId() override { return 898; }
    void GetVersion(int* major, int* minor) override { *major = 1, *minor = 0; }
    bool ShowInAbout() override { return false; }
    bool ReservedE() override { return false; }
    const char* GetInitialDir() override { return m_prefs.GetString("outputDir", nullptr); }
    void SaveInitialDir(const char*) override {}
    void GetPrefsPath(char* out) override;
    int PrefsPageKind() const override;
    void GetFileFilter(char* out, bool full) override;
    int Initialize(ErrStack* errors) override;
    void SetPrefsDefaults() override;
    // The print defaults, then the reprint folder: the output folder, used by default.
    static void SetDefaults(QBXOptsDb& prefs, int unit);
};

// The processing monitor's Reprint of a completed job: no menu, button, file dialog or page;
// it prints with the options stored in the ripped raster file.
class PluginReprintNoOpts : public PluginReprint {
  public:
    Plugin* CreateInstance() override { return new PluginReprintNoOpts; }
    int ChooseInput(CWnd*) override { return 0; }
    int GetButtonImageId() override { return 0; }
    const char* GetMenuText() override { return nullptr; }
    int GetButtonTextId() override { return 0; }
    int CreatePrefsPage(CWnd*, const void*) override { return -99; }
    CPagePrefs* GetPrefsPage() override { return nullptr; }
    int Process(ErrStack* errors, PIProgress* progress) override;
};
