/*
 * Runs the application from start to exit. InitApplication and InitInstance prepare messages,
 * locale, resource folder, profile and document templates, then build the main frame and pass it
 * the command line's files; a second start hands over its file and ends early. The order in
 * InitInstance is binding, since later steps read what earlier ones set up. Between start and exit
 * the object serves the frame and the jobs with counters, the recent-job list and the queue
 * document. ExitInstance writes counters and recent jobs back and takes the windows down.
 */
#include "app/CFernhallApp.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <ctime>

#include "app/CAboutDlg.h"
#include "app/CDlgHFMonitor.h"
#include "app/CQueueDoc.h"
#include "app/CQueueFrame.h"
#include "app/CheckOrderlyExit.h"
#include "app/ProgramIdentity.h"
#include "app/ReprintFile.h"
#include "app/ResourceMigration.h"
#include "app/RunOnce.h"
#include "app/SettingsFolderCheck.h"
#include "app/jobwindows/ProgramJobWindows.h"
#include "app/riplog/CRipLogDoc.h"
#include "app/road/DropFiles.h"
#include "core/base/ErrStack.h"
#include "core/base/StringResource.h"
#include "core/icc/ICCProfileLib.h"
#include "dialogs/CDlgPrefs.h"
#include "dialogs/PrefsPages.h"
#include "dialogs/PrintOptionDialog.h"
#include "jobs/Plugin.h"
#include "jobs/rip/InputFileChooser.h"
#include "platform/mfc/CDocTemplate.h"
#include "platform/mfc/MessageBeep.h"
#include "platform/mfc/MessageBoxes.h"
#include "platform/mfc/WindowStyles.h"
#include "res/TessalineResources.h"
#include "res/resource.h"
#include "viewer/window/CZoomer.h"
#include "widgets/InputFileDialog.h"

namespace {

// The viewer's Reprint: the viewed file printed again through the main window's road.
void ReprintViewedFile(const char* path) {
    // The cast gives null when there is no main window or it is of another class; the request is
    // then dropped without a message.
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()); frame && path)
        ReprintFile(frame->GetDropRoad(), path);
}

OstrelVersionInfo& ProgramVersion() {
    static OstrelVersionInfo info;
    // The initialiser of a local static runs once, so the module is opened on the first call and
    // later calls get the same object.
    static const bool opened = [] {
        info.OpenModule();
        return true;
    }();
    (void)opened;
    return info;
}

}  // namespace

BEGIN_MESSAGE_MAP(CFernhallApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_COMMAND(ID_FILE_PRINT_SETUP, CWinApp::OnFilePrintSetup)
END_MESSAGE_MAP()

CFernhallApp::CFernhallApp() : CWinApp("Tessaline") {
    InstallProgramIdentity();
    OstrelVersionInfo& version = ProgramVersion();
    if (!version.GetErrorText().empty() || version.GetErrorCode() != 0) {
        std::string text = version.GetErrorText();
        // The code goes on a line of its own: the text "Failed" with code 5 shows as "Failed:" and
        // below it "5".
        if (version.GetErrorCode() != 0) text += ":\n" + std::to_string(version.GetErrorCode());
        ::MessageBoxA(nullptr, text.c_str(), "Error loading version info", MB_OK);
    }
    // The name given to the base class stands when the version block has no InternalName.
    const char* name = GetVersionString(1);
    if (*name) m_pszAppName = name;
}

// Defined here because the header only forward-declares RunOnce, and a unique_ptr needs the
// complete type to delete it.
CFernhallApp::~CFernhallApp() = default;

const char* CFernhallApp::GetVersionString(int number) {
    static const char* const kNames[] = {"InternalName", "LegalCopyright",  "ContactInformation",
                                         "CompanyName",  "LegalTrademarks", "ProductVersion"};
    // The numbers start at 1 and the array at 0, so 2 reads kNames[1], "LegalCopyright". The order
    // of the array is therefore part of the interface.
    if (number < 1 || number > 6) return "";
    return ProgramVersion().GetValue(kNames[number - 1]);
}

std::string CFernhallApp::AboutText() {
    return std::string("\n") + GetVersionString(2) + "\n\n" + GetVersionString(5) + "\n\n" + GetVersionString(4) +
           "\n\n" + GetVersionString(3) + "\n";
}

BOOL CFernhallApp::InitApplication() {
    // An unattended run answers the library's warning too.
    if (m_runOnceAsked) RunOnce::WriteMessageBoxes();
    m_language.Load();
    return CWinApp::InitApplication();
}

BOOL CFernhallApp::InitInstance() {
    tess_mfc::RegisterResources(&TessalineResources());
    if (m_runOnceAsked) RunOnce::WriteMessageBoxes();
    // This call sets every category, the numeric one included, so the reset to "C" has to follow
    // it. With a comma locale left in force, strtod would read "1.5" as 1.
    std::setlocale(LC_ALL, "");
    // Numbers are always read and written with a point.
    std::setlocale(LC_NUMERIC, "C");
    // The check comes before the resource folder is touched, so a second start neither migrates
    // settings nor empties the running instance's StdErr.txt.
    m_instanceChecker = std::make_unique<CInstanceChecker>("Velto Tessaline");
    if (m_instanceChecker->IsAnotherInstanceRunning()) {
        // Only the first argument is handed over. It is made absolute because the running instance
        // may have a different current folder.
        const std::string file = m_argc > 1 ? MakeAbsolute(m_argv[1]) : std::string();
        // The running instance answers with its window only when it took the file.
        const HWND taken = m_instanceChecker->ActivateOtherInstance(file.empty() ? nullptr : file.c_str(), 0, 30000);
        // A second start without a file ends with exit code 0; code 1 is kept for a file that was
        // not taken.
        if (!file.empty() && !taken) {
            std::fprintf(stderr, "Tessaline is running already and did not take \"%s\".\n", file.c_str());
            m_exitCode = 1;
        }
        return FALSE;
    }
    CWinApp::InitInstance();
    // Stays false for the whole run and becomes true in ExitInstance, so a run that breaks off
    // never gets to set it.
    SetOrderlyExit(false);

    ErrStack errors;
    if (QBXOptsDb::CreateResDir(&errors) != 0) {
        errors.Show(nullptr, LoadStringText(629, "Couldn't create resource folder!").c_str(), MB_ICONERROR);
        return FALSE;
    }
    const std::string resDir = QBXOptsDb::GetResDir();
    MigrateResourceFolder(resDir);
    // An unwritable folder only brings a warning; the start goes on.
    if (const std::string warning = UnwritableSettingsWarning(resDir); !warning.empty())
        ::MessageBoxA(nullptr, warning.c_str(), "Settings will not be saved", MB_ICONWARNING);
    m_profile = SettingsFilePath(resDir);
    // The base class gets a pointer into m_profile, which is a member so that the text lives as
    // long as the application object. Don't change m_profile afterwards without setting the
    // pointer again.
    m_pszProfileName = m_profile.c_str();
    // Creates the recent-file list with four entries. It needs the profile name set above, and the
    // MRU options below are loaded into that list.
    LoadStdProfileSettings(4);

    ErrStack mruErrors;
    if (m_mruOptions.Load(resDir, m_pRecentFileList, &mruErrors) != 0)
        ::MessageBoxA(nullptr, mruErrors.Format("\n").c_str(), LoadStringText(628, "Couldn't load MRUs.").c_str(),
                      MB_ICONERROR);
    // The result is not looked at: with no counters loaded, NextCounterValue creates the database
    // at its first use.
    m_counters.LoadRes("Counters.prf");
    AddDocTemplate(CRipLogDoc::NewTemplate());
    // The view class is the monitor, so creating a frame for a queue document creates the monitor
    // with it. GetQueueDocument finds this template by name.
    AddDocTemplate(new CMultiDocTemplate(IDR_QUEUE, RUNTIME_CLASS(CQueueDoc), RUNTIME_CLASS(CQueueFrame),
                                         RUNTIME_CLASS(CDlgHFMonitor)));
    RedirectStdErr();

    // A job asks for its input through the program's file dialog, and for the rest of what it
    // shows through the program's windows.
    SetInputFileChooser(ChooseFileToOpen);
    InstallProgramJobWindows();
    // The print plug-in's options and the plug-ins' preference pages are the program's dialogs.
    // An unattended run keeps the options of the job's configuration.
    if (!m_runOnceAsked) InstallPrintOptionDialog();
    InstallPrefsPages();
    // Nobody answers a dialog in an unattended run: the preferences stand as they are.
    if (!m_runOnceAsked)
        CMainFrame::PreferencesDialogRunner() = [](CWnd* parent, QBXOptsDb& prefs, PluginManager* plugins, int flag) {
            CDlgPrefs(parent, &prefs, plugins, flag).DoModal();
        };
    m_frame = std::make_unique<CMainFrame>();
    if (!m_frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        // Without a frame ExitInstance skips the saving of counters and recent jobs, as it does
        // for a second start.
        m_frame.reset();
        return FALSE;
    }
    m_pMainWnd = m_frame.get();
    CZoomer::SetReprintHandler(ReprintViewedFile);
    m_frame->ShowWindow(m_nCmdShow);
    m_frame->UpdateWindow();
    // The frame's first paint finishes the start-up (plug-ins, preferences, the RIP library's
    // check) before the command line's files need them.
    const bool started = m_frame->EnsureStarted();
    tzset();
    m_frame->DragAcceptFiles();
    // When the start-up did not finish, the files are left alone and no unattended run begins.
    if (started) ProcessCommandLineFiles();
    m_instanceChecker->MarkFirstInstance();
    if (m_runOnceAsked && started) {
        m_runOnce = std::make_unique<RunOnce>();
        if (!m_runOnce->Start()) {
            m_exitCode = 1;
            return FALSE;
        }
    }
    return TRUE;
}

void CFernhallApp::RedirectStdErr() {
    // The name is appended directly, so GetResDir must return a path that ends with a separator.
    // Mode "w" drops what the previous run wrote.
    const std::string path = QBXOptsDb::GetResDir() + "StdErr.txt";
    if (std::freopen(path.c_str(), "w", stderr)) std::setvbuf(stderr, nullptr, _IONBF, 0);
}

std::string CFernhallApp::MakeAbsolute(const char* path) {
    const std::string given = path ? path : "";
    // A leading slash or backslash counts as absolute, and an empty path stays empty.
    if (given.empty() || given[0] == '/' || given[0] == '\\') return given;
    char folder[PATH_MAX];
    // When the current folder cannot be read, the path goes back as it was given.
    if (!::getcwd(folder, sizeof folder)) return given;
    std::string absolute = folder;
    // "a.pdf" in "/work" gives "/work/a.pdf"; in the root folder the slash is there already,
    // giving "/a.pdf".
    if (absolute.back() != '/') absolute += '/';
    return absolute + given;
}

void CFernhallApp::AddJobToMRU(Plugin& plugin) {
    const char* first = plugin.GetInputPath(0);
    if (!first || !m_pRecentFileList) return;
    // The base version is named explicitly because this class overrides the method with an empty
    // body. The path must be in the list before Store receives the list.
    CWinApp::AddToRecentFileList(first);
    m_mruOptions.Store(plugin, *m_pRecentFileList);
}

BOOL CFernhallApp::OnOpenRecentFile(UINT id) {
    if (!m_pRecentFileList || !m_frame) return TRUE;
    const int index = static_cast<int>(id - ID_FILE_MRU_FILE1);
    // An id below the first MRU command gives a negative index and is turned away here. TRUE is
    // returned in each case, so the command counts as handled.
    if (index < 0 || index >= m_pRecentFileList->GetSize()) return TRUE;
    const std::string path = (*m_pRecentFileList)[index].GetString();
    DropRoad& road = m_frame->GetDropRoad();
    if (road.CheckFileExists(path.c_str()) != 0) {
        // A file that fails the check loses its entry, and the user hears a beep instead of seeing
        // a message.
        m_pRecentFileList->Remove(index);
        MessageBeep(MB_OK);
        return TRUE;
    }
    QBXOptsDb options;
    options.Create();
    if (QBXOptsDb* set = m_mruOptions.Find(path.c_str())) {
        // The stored set is merged into a fresh database, so the rerun works with an object of its
        // own.
        options.Merge(set->GetDb());
        road.RerunRecentFile(options);
    } else {
        ::MessageBoxA(m_frame->GetSafeHwnd(), "Previous options not found for this file.", "Error", MB_ICONWARNING);
    }
    return TRUE;
}

void CFernhallApp::ProcessCommandLineFiles() {
    std::vector<std::string> files;
    // Argument 0 is the program itself.
    for (int i = 1; i < m_argc; ++i)
        if (m_argv[i] && *m_argv[i]) files.push_back(MakeAbsolute(m_argv[i]));
    // A folder stands for every file beneath it.
    if (!files.empty()) ExpandPathsToFiles(files, "*.*");
    if (!files.empty()) m_frame->GetDropRoad().ProcessFileList(files);
}

int CFernhallApp::NextCounterValue(const char* name, int start) {
    // Reading and storing form one step under the lock; otherwise two jobs could get the same
    // number.
    std::lock_guard guard(m_countersLock);
    const bool fuji = strcasecmp(name, "FujiJobID") == 0;
    bool found = false;
    int value = m_counters.GetInt(name, &found);
    // Returns the current value and stores the following one. An absent counter with start 1
    // returns 1 and stores 2. FujiJobID, in any letter case, begins at 100; after 999 the stored
    // value is start again.
    if (!found) value = fuji ? 100 : start;
    int next = value + 1;
    if (fuji && next > 999) next = start;
    if (!m_counters.GetDb()) m_counters.Create();
    m_counters.SetInt(name, next);
    return value;
}

CQueueDoc* CFernhallApp::GetQueueDocument(bool create) {
    CDocTemplate* queue = FindDocTemplate(this, "QueueStatus");
    if (!queue) return nullptr;
    POSITION docs = queue->GetFirstDocPosition();
    // The first document of the template is the queue; it is returned whatever create says.
    if (CDocument* doc = docs ? queue->GetNextDoc(docs) : nullptr) return static_cast<CQueueDoc*>(doc);
    if (!create) return nullptr;
    auto* doc = static_cast<CQueueDoc*>(queue->CreateNewDocument());
    if (!doc) return nullptr;
    doc->SetTitle("Processing Queue");
    if (m_frame) doc->SetDropRoad(&m_frame->GetDropRoad());
    QBXOptsDb prefs;
    if (prefs.LoadRes("Main.prf") != 0) prefs.SetAppDefaults();
    // These messages are not shown: the monitor reports what the queue cannot do.
    ErrStack errors;
    // When Init fails the hot folders are not loaded, but the document and its window are still
    // made.
    if (doc->GetManager().Init(&errors, prefs, m_frame ? m_frame->GetPluginManager() : nullptr) != 0)
        errors.Push(-1, "Error initializing HotFolder Manager.");
    else if (doc->GetManager().LoadHotFolders(&errors, QBXOptsDb::GetResDir().c_str()) != 0)
        errors.Push(-1, "Error loading HotFolder Manager.");
    CFrameWnd* frame = queue->CreateNewFrame(doc, nullptr);
    if (!frame) {
        // No frame has taken the document, so it is deleted here.
        delete doc;
        return nullptr;
    }
    // Comes after the manager is set up, because this call triggers the monitor's OnInitialUpdate.
    queue->InitialUpdateFrame(frame, doc, TRUE);
    return doc;
}

void CFernhallApp::DoAboutBox() {
    CAboutDlg about(GetVersionString(1), AboutText(), m_frame ? m_frame->GetPluginManager() : nullptr, m_pMainWnd);
    about.DoModal();
}

int CFernhallApp::ShowSplashTimed() {
    m_splash.SetExStyle(WS_EX_TOPMOST);
    return m_splash.DoCreate(false, 2000);
}

int CFernhallApp::ShowSplashWindow() {
    CBuildNumBmpWnd splash(m_pMainWnd, kSplashImage);
    return splash.DoCreate(true, -1);
}

int CFernhallApp::ExitInstance() {
    SetOrderlyExit(true);
    // A quit that came without the frame's close (a later instance asked for it) keeps the
    // window layout as a close does.
    if (m_frame && m_frame->GetSafeHwnd()) m_frame->SaveWindowState();
    // Tests that the start got as far as a frame; otherwise counters that were never loaded would
    // overwrite the saved ones.
    if (m_frame) {
        m_counters.SaveRes("Counters.prf");
        if (m_pRecentFileList) {
            // Must precede the emptying below, which in turn precedes CWinApp::ExitInstance, where
            // the framework stores its list in the profile. Remove(0) moves the rest up, and
            // GetSize is the capacity, so an empty first entry ends the loop.
            m_mruOptions.Save(QBXOptsDb::GetResDir(), *m_pRecentFileList);
            // The list is rebuilt from the MRU files at every start.
            while (m_pRecentFileList->GetSize() > 0 && !(*m_pRecentFileList)[0].IsEmpty()) m_pRecentFileList->Remove(0);
        }
    }
    // The profile library keeps what this run added for the next one.
    Ostrel::ICCProfileLib::SaveInstance();
    CWinApp::ExitInstance();
    m_pMainWnd = nullptr;
    if (m_runOnce && m_runOnce->GetSafeHwnd()) m_runOnce->DestroyWindow();
    m_runOnce.reset();
    // The windows go while the toolkit is still there.
    m_splash.DestroyWindow();
    m_frame.reset();
    // Goes after the saves and the frame, so HoldsInstanceClaim can still be asked while windows
    // are closing.
    m_instanceChecker.reset();
    return m_exitCode;
}
