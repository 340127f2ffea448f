#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "app/CBuildNumBmpWnd.h"
#include "app/CMainFrame.h"
#include "app/LanguageLibrary.h"
#include "app/MRUOptions.h"
#include "core/base/InstanceErrStack.h"
#include "core/options/OstrelVersionInfo.h"
#include "core/options/QBXOptsDb.h"
#include "core/ui/CInstanceChecker.h"
#include "platform/mfc/CWinApp.h"

class CQueueDoc;
class Plugin;
class RunOnce;

// The application object: one instance per user (a second start hands its file to the first and
// ends), the resource folder and the settings file as the profile, the recent jobs with their
// options, the counters, and the main frame.
class CFernhallApp : public CWinApp {
  public:
    CFernhallApp();
    ~CFernhallApp() override;
    // The language resource library, taken as the source of the program's resources when its
    // build matches.
    BOOL InitApplication() override;
    BOOL InitInstance() override;
    int ExitInstance() override;
    // Documents the framework opens never enter the recent-file list; jobs do (AddJobToMRU).
    void AddToRecentFileList(const char*) override {}
    BOOL OnOpenRecentFile(UINT id) override;
    // Whether this instance holds the single-instance claim: no other instance of the user runs,
    // so what earlier runs left in the temporary folder is nobody's.
    bool HoldsInstanceClaim() { return m_instanceChecker && !m_instanceChecker->IsAnotherInstanceRunning(); }

    // A command-line path as the running instance must get it: a relative one joined to the
    // current folder.
    static std::string MakeAbsolute(const char* path);
    // The program's version-block values by number: 1 "InternalName", 2 "LegalCopyright",
    // 3 "ContactInformation", 4 "CompanyName", 5 "LegalTrademarks", 6 "ProductVersion"; "" for
    // any other number.
    static const char* GetVersionString(int number);
    // The about box's text from the version block.
    static std::string AboutText();

    // A queued job's first input goes on top of the recent-file list, with its options.
    void AddJobToMRU(Plugin& plugin);
    MRUOptions& GetMRUOptions() { return m_mruOptions; }
    // The next value of a counter of "Counters.prf".
    int NextCounterValue(const char* name, int start);

    // The processing queue's document, made with create when there is none (its manager
    // initialised from Main.prf and the hot folders loaded); null when there is none.
    CQueueDoc* GetQueueDocument(bool create);

    void DoAboutBox();
    // The splash picture: the member window topmost for two seconds, or one owned by the main
    // window until it is clicked. 0, or -1 when it could not be shown.
    int ShowSplashTimed();
    int ShowSplashWindow();
    CBuildNumBmpWnd& GetSplash() { return m_splash; }
    CMainFrame* GetMainFrame() const { return m_frame.get(); }

    // An unattended run: the command line's job runs with its configuration's options and the
    // program quits once the queue has finished it (RunOnce). Set before InitInstance.
    void SetRunOnce(bool runOnce) { m_runOnceAsked = runOnce; }
    void SetExitCode(int code) { m_exitCode = code; }

  protected:
    void OnAppAbout() { DoAboutBox(); }
    DECLARE_MESSAGE_MAP()

  private:
    static constexpr UINT kSplashImage = 867;

    // The command line's files (folders expanded) take the road of dropped files.
    void ProcessCommandLineFiles();
    // Reopens the standard error stream on "StdErr.txt" of the resource folder, unbuffered.
    static void RedirectStdErr();

    LanguageLibrary m_language;
    InstanceErrStack m_versionErrors{"Version Info Tracing"};
    MRUOptions m_mruOptions;
    CBuildNumBmpWnd m_splash{nullptr, kSplashImage};
    std::mutex m_countersLock;
    QBXOptsDb m_counters;
    std::string m_profile;
    int m_exitCode = 0;
    std::unique_ptr<CInstanceChecker> m_instanceChecker;
    std::unique_ptr<CMainFrame> m_frame;
    bool m_runOnceAsked = false;
    std::unique_ptr<RunOnce> m_runOnce;
};
