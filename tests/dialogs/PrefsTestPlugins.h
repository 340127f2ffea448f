// Plug-ins with preference pages of a test's own, for the preferences dialog: a page that shows
// one key in an edit and records its checks, an ordinary plug-in with such a page (or none), and
// a RIP plug-in with a RIP page and a page of its own.
#pragma once

#include <cstdio>
#include <string>

#include "dialogs/CPagePrefs.h"
#include "jobs/rip/PluginRIP.h"
#include "tests/dialogs/DialogsTest.h"
#include "tests/jobs/TestPlugin.h"

namespace dialogs_test {

class StubPrefsPage : public CPagePrefs {
  public:
    StubPrefsPage() : CPagePrefs(IDD_STUB_PREFS_PAGE) {}

    int LoadFromDb(QBXOptsDb* db) override;
    int SaveToDb(QBXOptsDb* db) override;
    int CheckPrefs(ErrStack*) override {
        ++checks;
        return checkResult;
    }
    void SetDefaults(QBXOptsDb* db) override;
    void GetPrefsPath(char* out) override {
        if (prefsPath.empty()) CPagePrefs::GetPrefsPath(out);
        else std::snprintf(out, 512, "%s", prefsPath.c_str());
    }
    CString Shown() const;
    void Type(const char* text) { SetDlgItemText(IDC_STUB_PREFS_VALUE, text); }

    // Makes the window under parent at rect (CreatePrefsPage's arguments) for owner: 0 or -1.
    int Make(Plugin* owner, CWnd* parent, const void* rect);

    std::string key = "setting";
    std::string defaultValue = "default";
    std::string prefsPath;  // empty: the owning plug-in's
    int checkResult = 0;
    int saveResult = 0;
    int checks = 0;
    int loads = 0;

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    CString m_value;
};

// An ordinary process plug-in; without hasPage it answers -99 (no page).
class PagePlugin : public jobs_test::TestPlugin {
  public:
    PagePlugin(std::string displayName, bool withPage) : name(std::move(displayName)), hasPage(withPage) {}
    const char* GetDisplayName() override { return name.c_str(); }
    int CreatePrefsPage(CWnd* parent, const void* rect) override {
        return hasPage ? (createResult ? createResult : page.Make(this, parent, rect)) : -99;
    }
    CPagePrefs* GetPrefsPage() override { return hasPage && page.GetSafeHwnd() ? &page : nullptr; }
    void DestroyPrefsPage() override { page.DestroyWindow(); }

    std::string name;
    bool hasPage;
    int createResult = 0;
    StubPrefsPage page;
};

// A RIP plug-in: its RIP page keeps "RIP.prf", its own page the file of its preference path.
class PageRIPPlugin : public PluginRIP {
  public:
    explicit PageRIPPlugin(std::string displayName, std::string path = "Main\\plugins\\process\\RIP\\print")
        : name(std::move(displayName)), prefsPath(std::move(path)) {
        ripPage.prefsPath = "Main\\plugins\\process\\RIP";
        ripPage.key = "totalsize";
    }
    Plugin* CreateInstance() override { return nullptr; }
    void ShowAbout(CWnd*) override {}
    int ShowOptions(CWnd*, void*, QBXOptsDb*, QBXOptsDb*) override { return 0; }
    const char* GetMenuText() override { return ""; }
    const char* GetPrompt() override { return ""; }
    const char* GetDisplayName() override { return name.c_str(); }
    const char* GetName() override { return "print"; }
    int GetButtonImageId() override { return 0; }
    int GetButtonImageHotId() override { return 0; }
    int GetButtonImagePressedId() override { return 0; }
    void GetVersion(int* major, int* minor) override { *major = 1, *minor = 0; }
    void GetPrefsPath(char* out) override { std::snprintf(out, 512, "%s", prefsPath.c_str()); }

    int CreatePrefsPage(CWnd* parent, const void* rect) override {
        if (const int result = ripPage.Make(this, parent, rect)) return result;
        return page.Make(this, parent, rect);
    }
    CPagePrefs* GetPrefsPage() override { return page.GetSafeHwnd() ? &page : nullptr; }
    CPagePrefs* GetRIPPrefsPage() override { return ripPage.GetSafeHwnd() ? &ripPage : nullptr; }
    void DestroyPrefsPage() override {
        ripPage.DestroyWindow();
        page.DestroyWindow();
    }

    std::string name;
    std::string prefsPath;
    StubPrefsPage ripPage;
    StubPrefsPage page;
};

}  // namespace dialogs_test
