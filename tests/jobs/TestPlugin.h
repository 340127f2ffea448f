#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "jobs/PIProgress.h"
#include "jobs/Plugin.h"

namespace jobs_test {

// A plug-in whose work a test supplies.
class TestPlugin : public Plugin {
  public:
    std::function<int(TestPlugin&)> run = [](TestPlugin&) { return 0; };
    // When set, its result replaces that of the base's Prepare, which has run by then.
    std::function<int(TestPlugin&)> prepare;
    std::string prefsPath = "Main\\plugins\\process";
    std::function<void(TestPlugin&)> defaults;
    int defaultsApplied = 0;
    bool needsResource = false;

    // The new object has default members; the functions and prefsPath set on this one do not carry
    // over.
    Plugin* CreateInstance() override { return new TestPlugin; }
    void ShowAbout(CWnd*) override {}
    int ChooseInput(CWnd*) override { return 0; }
    int ShowOptions(CWnd*, void*, QBXOptsDb*, QBXOptsDb*) override { return 0; }
    void GetInputTitle(char* out) override { *out = '\0'; }
    const char* GetInputPath(int) override { return nullptr; }
    void GetFileFilter(char* out, bool) override { *out = '\0'; }
    const char* GetMenuText() override { return nullptr; }
    const char* GetPrompt() override { return ""; }
    const char* GetDisplayName() override { return "Test"; }
    const char* GetName() override { return "test"; }
    int GetButtonImageId() override { return 0; }
    int GetButtonImageHotId() override { return 0; }
    int GetButtonImagePressedId() override { return 0; }
    void GetVersion(int* major, int* minor) override { *major = 1, *minor = 0; }
    bool HasInput() override { return true; }
    int RemoveInput(const char*) override { return 1; }
    void DefineOptions() override { m_jobOptions.Create(); }
    void MakeOutputName(const char*) override {}
    void Shutdown() override {}
    // The caller's buffer must hold 512 bytes; a longer path is cut to 511 characters and a
    // terminator.
    void GetPrefsPath(char* out) override { std::snprintf(out, 512, "%s", prefsPath.c_str()); }
    void SetPrefsDefaults() override {
        ++defaultsApplied;
        if (defaults) defaults(*this);
    }
    // The base's part is done before the thread starts. The result only tells whether the thread
    // started, -1 if not; the outcome of the work comes later.
    int Process(ErrStack* errors, PIProgress* progress) override {
        Plugin::Process(errors, progress);
        return StartThread(this) ? 0 : -1;
    }
    int Prepare() override {
        const int r = Plugin::Prepare();
        return prepare ? prepare(*this) : r;
    }
    int Run() override { return run(*this); }
    using Plugin::WriteLog;
    void SetFinishTime(std::time_t t) { m_finishTime = t; }
};

// A progress channel whose window is pumped by the test; it keeps what arrived.
class TestMonitor : public PIProgress {
  public:
    // The pointer is kept as it came in the message and is not owned here.
    struct Finished {
        Plugin* plugin;
        int result;
    };

    TestMonitor();
    ~TestMonitor() override;
    HWND GetWindow() override { return m_hwnd; }

    // Handles queued messages until `done` holds or the time is up; false on time-out.
    bool PumpUntil(const std::function<bool()>& done, int milliseconds = 120000);
    // `count` is the total since the monitor was made, not the number still to come: waiting for a
    // second job needs 2.
    bool PumpUntilFinished(size_t count = 1, int milliseconds = 120000) {
        return PumpUntil([&] { return finished.size() >= count; }, milliseconds);
    }

    std::vector<int> rowCounts;
    std::vector<PIProgressRow> rows;
    std::vector<Finished> finished;

  private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND m_hwnd;
};

}  // namespace jobs_test
