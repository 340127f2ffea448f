/*
 * Implements the main window, where files, plug-in commands, viewers, palettes and the processing
 * queue meet. PreCreateWindow and OnCreate restore the saved layout and build the bars; the rest
 * of the start-up waits for EnsureStarted, reached from the first paint or from the application.
 * Dropped files and files sent by a later instance end up in m_road, while ripped images open in
 * viewers that the frame owns. The viewers share the frame's image source, status manager and tool
 * bar, so they must go before those members. The queue and log documents belong to the application
 * and are looked up when needed. SaveWindowState writes the layout back to Main.prf and the
 * profile.
 */
#include "app/CMainFrame.h"

#include <QMdiArea>
#include <cstdio>
#include <iterator>

#include "app/CDlgHFMonitor.h"
#include "app/CFernhallApp.h"
#include "app/CQueueDoc.h"
#include "app/queue/ManualJob.h"
#include "app/riplog/CChildFrame.h"
#include "app/riplog/CRipLogDoc.h"
#include "app/road/DropFiles.h"
#include "core/base/ErrStack.h"
#include "core/base/StringResource.h"
#include "core/base/TempFolderOverride.h"
#include "core/options/QBXOptsDb.h"
#include "core/ui/CStringLoader.h"
#include "core/ui/PUnit.h"
#include "dialogs/CDlgPrinterInfo.h"
#include "jobs/rip/KelvDLL.h"
#include "platform/mfc/CCmdUI.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/DragDrop.h"
#include "platform/mfc/MessageBoxes.h"
#include "platform/mfc/ToolTips.h"
#include "platform/mfc/WindowPlacement.h"
#include "printing/PluginPrint.h"
#include "res/resource.h"
#include "viewer/window/CZoomerFrame.h"

namespace {

// The leading separator is the pane for messages; the other three show the lock keys.
const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
constexpr UINT kImageToolBarId = 20641;

// The texts whose absence ends the frame's creation.
struct FrameTexts {
    CString missing, error, hide, show, channelValues, measure, imageInfo, mainToolbar, imageTools;
    // Room for 32 texts, of which OnCreate fills 27. A longer kOthers list needs a larger array,
    // since the filling loop does not check the bound.
    CString other[32];
};
FrameTexts& Texts() {
    static FrameTexts texts;
    return texts;
}

// The placement keys of Main.prf that the frame keeps while it runs.
std::string PlacementText(const QBXOptsDb& prefs, const char* key) { return prefs.GetString(key, ""); }

void CopyState(char* target, const std::string& text) {
    // The target must hold kStateTextSize characters. A longer text is cut to one less and still
    // ends with a zero.
    std::snprintf(target, CInfoPaletteWnd::kStateTextSize, "%s", text.c_str());
}

}  // namespace

// The update handlers of Exit and Arrange do more than enable their items: they also build the
// process menu and the window menu. Removing their entries would leave those menus unbuilt.
BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_SYSCOMMAND()
ON_WM_INITMENUPOPUP()
ON_COMMAND(ID_APP_EXIT, OnAppExit)
ON_UPDATE_COMMAND_UI(ID_APP_EXIT, OnUpdateAppExit)
ON_UPDATE_COMMAND_UI(ID_APP_ABOUT, OnUpdateAbout)
ON_COMMAND(ID_SHOW_CHANNEL_VALUES, OnShowChannelValues)
ON_COMMAND(ID_SHOW_CURSOR_POSITION, OnShowCursorPosition)
ON_COMMAND(ID_SHOW_IMAGE_INFO, OnShowImageInfo)
ON_UPDATE_COMMAND_UI(ID_SHOW_CHANNEL_VALUES, OnUpdatePalette)
ON_UPDATE_COMMAND_UI(ID_SHOW_CURSOR_POSITION, OnUpdatePalette)
ON_UPDATE_COMMAND_UI(ID_SHOW_IMAGE_INFO, OnUpdatePalette)
ON_COMMAND(ID_WINDOW_ARRANGE_CMD, OnWindowArrange)
ON_COMMAND(ID_WINDOW_CASCADE_CMD, OnWindowCascade)
ON_COMMAND(ID_WINDOW_TILE_CMD, OnWindowTile)
ON_UPDATE_COMMAND_UI(ID_WINDOW_ARRANGE_CMD, OnUpdateWindowArrange)
ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE_CMD, OnUpdateWindowArrange)
ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_CMD, OnUpdateWindowArrange)
ON_COMMAND(ID_WINDOW_MORE, OnWindowList)
ON_COMMAND(ID_PREFERENCES, OnPreferences)
ON_COMMAND(32830, OnNothing)
ON_WM_DROPFILES()
ON_WM_COPYDATA()
ON_MESSAGE(WM_APP, OnAppProcessFile)
ON_COMMAND_RANGE(CMainFrame::kFirstProcessCommand, CMainFrame::kLastProcessCommand, OnRunProcess)
ON_COMMAND(ID_FILE_OPEN, OnViewRippedFile)
// Ahead of the window list's range, which holds its command.
ON_COMMAND(ID_VIEW_LAST_RIPPED, OnViewLastRippedFile)
ON_UPDATE_COMMAND_UI(ID_VIEW_LAST_RIPPED, OnUpdateViewLastRippedFile)
ON_COMMAND_RANGE(CMainFrame::kFirstWindowCommand, CMainFrame::kLastWindowCommand, OnActivateWindow)
ON_COMMAND(ID_QUEUE_WINDOW, OnQueueWindow)
ON_COMMAND(ID_LOG_WINDOW, OnLogWindow)
ON_COMMAND(ID_CLEAR_LOG, OnClearLog)
ON_COMMAND(ID_PRINTER_INFO, OnPrinterInfo)
ON_MESSAGE(WM_USER + 3, OnUser3)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() {
    // The manager is given pointers to the frame and its members; the image tool bar joins in
    // OnCreate, once it has a window.
    m_statusMgr.AddStatus(this);
    m_statusMgr.AddStatus(&m_dibSource);
    m_statusMgr.AddStatus(&m_qpmSource);
    CZoomerFrame::SetHost(this);
}

CMainFrame::~CMainFrame() {
    // Palettes and viewers close while the sources, status manager and tool bar still exist. The
    // viewers were given pointers to these in OpenImage, and members are destroyed only after this
    // body.
    for (char kind : {'C', 'R', 'I'}) ClosePalette(kind);
    for (auto& viewer : m_viewers)
        if (viewer->GetSafeHwnd()) viewer->DestroyWindow();
    m_viewers.clear();
    // The host and the main plug-in manager are cleared only if they are still this frame's, so
    // another frame's registration survives.
    if (CZoomerFrame::GetHost() == this) CZoomerFrame::SetHost(nullptr);
    if (PluginManager::GetMain() == &m_pluginManager) PluginManager::SetMain(nullptr);
    m_pluginButtons.clear();
}

CMainFrame::PreferencesDialog& CMainFrame::PreferencesDialogRunner() {
    // Empty until InitInstance sets it, which an unattended run does not do; callers must test it
    // before the call.
    static PreferencesDialog runner;
    return runner;
}

bool CMainFrame::LoadMainPrefs(QBXOptsDb& prefs) { return prefs.LoadRes("Main.prf") == 0; }

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    QBXOptsDb prefs;
    if (LoadMainPrefs(prefs)) {
        m_zoomerWindowState = PlacementText(prefs, "zoomerWindowState");
        CopyState(m_ipChannelWindowState, PlacementText(prefs, "ipChannelWindowState"));
        CopyState(m_ipCursorWindowState, PlacementText(prefs, "ipCursorWindowState"));
        CopyState(m_ipImageWindowState, PlacementText(prefs, "ipImageWindowState"));
        m_hotFolderMonitorState = PlacementText(prefs, "hotFolderMonitorState");
        m_hotFolderLogState = PlacementText(prefs, "hotFolderLogState");
        int show = 0, left = 0, top = 0, right = 0, bottom = 0;
        // The text must yield five numbers, or the default placement stays. "1,100,50,900,650"
        // gives show state 1, position 100,50 and size 800 by 600, as the last two numbers are the
        // right and bottom edges.
        if (prefs.Exists("mainWindowState") && std::sscanf(prefs.GetString("mainWindowState", ""), "%d,%d,%d,%d,%d",
                                                           &show, &left, &top, &right, &bottom) == 5) {
            cs.x = left, cs.y = top, cs.cx = right - left, cs.cy = bottom - top;
            CWinApp* app = AfxGetApp();
            // A maximised or minimised start that was asked for wins over the saved state.
            if (app && app->m_nCmdShow != SW_SHOWMAXIMIZED && app->m_nCmdShow != SW_MINIMIZE) app->m_nCmdShow = show;
        }
    }
    // InitInstance passes this style to LoadFrame. It is removed here so that the framework does
    // not replace the title OnCreate sets with one that names the active document.
    cs.style &= ~static_cast<LONG>(FWS_ADDTOTITLE);
    return CMDIFrameWnd::PreCreateWindow(cs);
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) {
    if (!CMDIFrameWnd::OnCreateClient(cs, context)) return FALSE;
    // The client window exists only after the base call, so subclassing has to come second.
    return m_wndMDIClient.SubclassWindow(m_hWndMDIClient);
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
    // The texts load before any bar is made. Each return of -1 from here on cancels the window,
    // which makes LoadFrame fail and ends the program's start.
    FrameTexts& t = Texts();
    const CStringLoader::Entry named[] = {
        {&t.missing, 513}, {&t.error, 511},     {&t.hide, 229},        {&t.show, 230},      {&t.channelValues, 223},
        {&t.measure, 225}, {&t.imageInfo, 226}, {&t.mainToolbar, 222}, {&t.imageTools, 77},
    };
    static const UINT kOthers[] = {506, 507, 508, 572, 709, 515, 516, 517, 524, 525, 509, 510, 514, 519,
                                   520, 521, 522, 523, 528, 530, 531, 532, 533, 534, 535, 536, 233};
    std::vector<CStringLoader::Entry> entries(std::begin(named), std::end(named));
    // Position decides the slot: the id at index i of kOthers lands in other[i]. Insert new ids at
    // the end, or indexes used elsewhere shift.
    for (size_t i = 0; i < std::size(kOthers); ++i) entries.emplace_back(&t.other[i], kOthers[i]);
    if (CStringLoader::LoadTable(this, entries.data(), static_cast<int>(entries.size())) != 0) {
        ::MessageBoxA(GetSafeHwnd(), "Missing resource string.", "Error", MB_ICONERROR);
        ::PostQuitMessage(1);
        return -1;
    }
    BuildPaletteTexts();
    if (CMDIFrameWnd::OnCreate(cs) == -1) return -1;
    if (!m_statusBar.Create(this) || !m_statusBar.SetIndicators(kIndicators, std::size(kIndicators))) return -1;

    // The date and time are those of the compilation of this source file, so they change only when
    // it is compiled again.
    const std::string title =
        std::string(CFernhallApp::GetVersionString(1)) + "   " + __DATE__ + " " + __TIME__ + "   ";
    SetWindowText(title.c_str());

    // The frame must allow docking before the tool bar can be docked to it below.
    EnableDocking(CBRS_ALIGN_ANY);
    if (!m_wndImageToolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY,
                                    CRect(0, 0, 0, 0), kImageToolBarId) ||
        !m_wndImageToolBar.LoadToolBar(IDR_ZOOMER_TOOLBAR))
        return -1;
    m_wndImageToolBar.SetWindowText(t.imageTools);
    m_wndImageToolBar.EnableDocking(CBRS_ALIGN_ANY);
    m_statusMgr.AddStatus(&m_wndImageToolBar);
    // Gives the bar a default place, which a valid saved state then replaces.
    DockControlBar(&m_wndImageToolBar);
    // A state saved with bars this frame does not have (another version's) is not applied.
    if (VerifyBarState("Settings")) LoadBarState("Settings");
    // Follows the loading of the state, so that a bar saved as visible does not appear while no
    // viewer is open. ShowViewerToolBar brings it back.
    ShowControlBar(&m_wndImageToolBar, FALSE, FALSE);

    const std::string folder = KelvDLL::ProgramFolder();
    // The message is string 514, the thirteenth id in kOthers. Without this source no image could
    // be shown, so the frame is not created.
    if (m_qpmSource.Initialize(folder.c_str(), 0) != 0) {
        ::MessageBoxA(GetSafeHwnd(), t.other[12], nullptr, MB_ICONERROR);
        return -1;
    }
    return 0;
}

bool CMainFrame::VerifyBarState(const char* profileName) const {
    CDockState saved;
    saved.LoadState(profileName);
    // One unknown bar id rejects the whole state, while an empty state passes.
    for (const CControlBarInfo* info : saved.m_arrBarInfo)
        if (!GetControlBar(info->m_nBarID)) return false;
    return true;
}

void CMainFrame::OnPaint() {
    // The area is validated first; as long as it stayed invalid, the window would keep receiving
    // paint messages, also during any message loop that the start-up runs.
    ValidateRect(nullptr);
    EnsureStarted();
}

// Both the first paint and InitInstance come here, so whichever arrives first does the work. The
// result tells the caller whether files may be processed.
bool CMainFrame::EnsureStarted() { return m_firstTime ? FirstTime() : true; }

void CMainFrame::OnSize(UINT type, int cx, int cy) {
    // The default handling goes first, so that the rectangle read below is that of the frame after
    // its own layout. The palettes get the area in screen coordinates.
    Default();
    (void)type, (void)cx, (void)cy;
    CRect client;
    GetClientRect(client);
    ClientToScreen(client);
    CInfoPaletteWnd::SetMainArea(client);
    CInfoPaletteWnd::RealignAll();
}

void CMainFrame::OnMove(int, int) {
    Default();
    CInfoPaletteWnd::RealignAll();
}

void CMainFrame::OnSysCommand(UINT command, LPARAM lParam) {
    if (auto* viewer = dynamic_cast<CZoomerFrame*>(MDIGetActive()))
        if (!viewer->AllowSysCommand(command, lParam)) return;
    Default();
}

void CMainFrame::OnClose() {
    // Asks for an existing monitor only, since closing should not open the queue window.
    if (CDlgHFMonitor* monitor = GetMonitorView(false)) monitor->SetExitPending(true);
    // Saved while the window still exists, and therefore also when the base class then keeps the
    // frame open.
    SaveWindowState();
    CMDIFrameWnd::OnClose();
}

void CMainFrame::SaveWindowState() {
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    if (::GetWindowPlacement(GetSafeHwnd(), &placement)) {
        // A minimised frame comes back as a normal one.
        const UINT show = placement.showCmd == SW_SHOWMINIMIZED || placement.showCmd == SW_MINIMIZE ? SW_SHOWNORMAL
                                                                                                    : placement.showCmd;
        // The normal position is the restored rectangle even while the frame is maximised, so the
        // size to return to is not lost.
        const RECT& r = placement.rcNormalPosition;
        char text[80];
        // The order show, left, top, right, bottom must match the sscanf in PreCreateWindow.
        std::snprintf(text, sizeof text, "%u,%ld,%ld,%ld,%ld", show, static_cast<long>(r.left),
                      static_cast<long>(r.top), static_cast<long>(r.right), static_cast<long>(r.bottom));
        QBXOptsDb prefs;
        // The file is read again and only these keys are replaced, which keeps other settings
        // written during the run. If it cannot be read, nothing is saved.
        if (LoadMainPrefs(prefs)) {
            prefs.SetString("mainWindowState", text);
            prefs.SetString("zoomerWindowState", m_zoomerWindowState);
            prefs.SetString("ipChannelWindowState", m_ipChannelWindowState);
            prefs.SetString("ipCursorWindowState", m_ipCursorWindowState);
            prefs.SetString("ipImageWindowState", m_ipImageWindowState);
            prefs.SetString("hotFolderMonitorState", m_hotFolderMonitorState);
            prefs.SetString("hotFolderLogState", m_hotFolderLogState);
            prefs.SetLong("lastImageOpenFilter", m_lastImageOpenFilter);
            prefs.SaveRes("Main.prf");
        }
    }
    // Uses the same section name as VerifyBarState and LoadBarState in OnCreate, and runs even if
    // the placement could not be read.
    SaveBarState("Settings");
}

void CMainFrame::OnPreferences() {
    QBXOptsDb prefs;
    const int loaded = prefs.LoadRes("Main.prf");
    // Result 1168 is the one failure answered with default settings; other non-zero results show
    // the error and stop.
    if (loaded == 1168) {
        if (!prefs.SetAppDefaults()) return;
    } else if (loaded != 0) {
        ::MessageBoxA(GetSafeHwnd(), prefs.GetError(), LoadStringText(515, "Preferences couldn't be loaded.").c_str(),
                      MB_ICONWARNING);
        return;
    }
    if (PreferencesDialogRunner()) PreferencesDialogRunner()(this, prefs, &m_pluginManager, 1);
    QBXOptsDb after;
    // What counts is the file after the dialog, not the object passed to it. Temporary folder and
    // units therefore follow the saved settings, with inches when no unit is stored.
    if (LoadMainPrefs(after)) {
        TempFolderOverride::Set(PrivateTempFolder(after.GetString("temp", "")));
        m_statusMgr.NotifyUnits(this, PUnitFromName(after.GetString("units", "inches")));
    }
}

bool CMainFrame::IsLogFrame(CMDIChildWnd* frame) { return dynamic_cast<CChildFrame*>(frame) != nullptr; }

void CMainFrame::ShowViewerToolBar(CControlBar* bar, bool show) { ShowControlBar(bar, show, FALSE); }

void CMainFrame::GetMessageString(UINT id, CString& text) const {
    if (id >= kFirstProcessCommand && id <= kLastProcessCommand) {
        Plugin* plugin = m_pluginManager.FindByCommand(static_cast<int>(id));
        // An unknown command or a plug-in without a prompt clears the line rather than leaving the
        // previous text.
        text = plugin && plugin->GetPrompt() ? plugin->GetPrompt() : "";
        return;
    }
    if (id == ID_FILE_OPEN) {
        text = "View a ripped image file";
        return;
    }
    CMDIFrameWnd::GetMessageString(id, text);
}

void CMainFrame::OnUpdateAppExit(CCmdUI* ui) {
    // The framework asks for an item's state before its menu opens, which makes this the moment to
    // build the process menu.
    BuildProcessMenu();
    ui->Enable(TRUE);
}

void CMainFrame::OnUpdateAbout(CCmdUI* ui) {
    // The text needs setting only once, as the menu item keeps it.
    if (m_aboutTextSet) return;
    m_aboutTextSet = true;
    const std::string text = FormatStringText(205, "About %1", {CFernhallApp::GetVersionString(1)}) + "...";
    ui->SetText(text.c_str());
}

void CMainFrame::OnUpdateWindowArrange(CCmdUI* ui) {
    QMdiArea* area = GetMdiArea();
    ui->Enable(area && !area->subWindowList().isEmpty());
    // Three commands share this handler; building on just one of them avoids doing it three times
    // for each opening of the menu.
    if (ui->m_nID == ID_WINDOW_ARRANGE_CMD) BuildWindowMenu();
}

void CMainFrame::OnWindowCascade() { ::SendMessage(m_hWndMDIClient, WM_MDICASCADE, 0, 0); }
void CMainFrame::OnWindowTile() { ::SendMessage(m_hWndMDIClient, WM_MDITILE, MDITILE_HORIZONTAL, 0); }
void CMainFrame::OnWindowArrange() { ::SendMessage(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0); }

BOOL CMainFrame::OnToolTipText(UINT id, NMHDR* header, LRESULT* result) {
    // Plug-in buttons are tried first; tips for the remaining commands come from the framework.
    if (GetPluginToolTip(id, header, result)) return TRUE;
    return CMDIFrameWnd::OnToolTipText(id, header, result);
}

// ---- Files and the processing queue ------------------------------------------------------------

void CMainFrame::OnDropFiles(HDROP drop) {
    SetForegroundWindow();
    std::vector<std::string> files;
    // The paths must be taken out before DragFinish frees the drop handle. Processing comes after
    // it, so the handle is not held while options dialogs are open.
    CollectDroppedFiles(drop, files, "*.*");
    DragFinish(drop);
    if (!files.empty()) m_road.ProcessFileList(files);
}

BOOL CMainFrame::OnCopyData(CWnd*, COPYDATASTRUCT* data) {
    // The sender waits for the answer: it gets it at once, and the file takes the road of the
    // files posted to the frame (whose options dialog may stay open a long time) afterwards.
    if (!data || !data->lpData) return TRUE;
    const char* text = static_cast<const char*>(data->lpData);
    // The text need not end with a zero, so cbData limits the search. Six bytes holding "a.pdf"
    // and a zero give length 5.
    size_t length = 0;
    while (length < data->cbData && text[length]) ++length;
    auto* path = new CString(std::string(text, length).c_str());
    // A posted string travels with the message and is no longer this method's to free; if posting
    // fails, nobody will receive it and it is deleted here.
    if (!PostMessage(WM_APP, reinterpret_cast<WPARAM>(path), 0)) delete path;
    return TRUE;
}

LRESULT CMainFrame::OnAppProcessFile(WPARAM path, LPARAM) {
    // The parameter must be the heap string posted by OnCopyData or by a sender that follows the
    // same convention.
    m_road.OnAppProcessFile(reinterpret_cast<CString*>(path));
    return TRUE;
}

void CMainFrame::AddJobToMRU(Plugin& plugin) {
    if (auto* app = dynamic_cast<CFernhallApp*>(AfxGetApp())) app->AddJobToMRU(plugin);
}

HotFolderMgr* CMainFrame::GetHotFolderMgr() {
    auto* app = dynamic_cast<CFernhallApp*>(AfxGetApp());
    // Asking for the manager creates the queue document, and with it the queue window, if there is
    // none. The result is null when that fails.
    CQueueDoc* doc = app ? app->GetQueueDocument(true) : nullptr;
    return doc ? &doc->GetManager() : nullptr;
}

CDlgHFMonitor* CMainFrame::GetMonitorView(bool create) {
    auto* app = dynamic_cast<CFernhallApp*>(AfxGetApp());
    CQueueDoc* doc = app ? app->GetQueueDocument(create) : nullptr;
    // With create false this only looks, so the result is null as long as no queue has been
    // opened.
    return doc ? doc->GetMonitor() : nullptr;
}

void CMainFrame::QueueManualJob(std::shared_ptr<Plugin> plugin) {
    // The leading colons choose the free function; without them the name would mean this method.
    // Without a manager the job is dropped silently.
    if (HotFolderMgr* manager = GetHotFolderMgr()) ::QueueManualJob(*manager, std::move(plugin));
}

void CMainFrame::OnQueueWindow() {
    CDlgHFMonitor* monitor = GetMonitorView(true);
    // A missing monitor and a monitor without a frame both lead to the message below.
    if (CFrameWnd* frame = monitor ? monitor->GetParentFrame() : nullptr) {
        frame->ActivateFrame();
        return;
    }
    ::MessageBoxA(GetSafeHwnd(), "Error getting QueueView.", nullptr, MB_ICONWARNING);
}

void CMainFrame::OnLogWindow() {
    CRipLogDoc* log = CRipLogDoc::Get(AfxGetApp(), true, true);
    if (CFrameWnd* frame = log ? log->GetLogFrame() : nullptr)
        ::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame->GetSafeHwnd()), 0);
}

void CMainFrame::OnClearLog() {
    // A log that does not exist is not created just to be cleared.
    if (CRipLogDoc* log = CRipLogDoc::Get(AfxGetApp(), false, false)) log->ClearLog();
}

void CMainFrame::AppendToRipLog(const char* text, bool create) {
    if (CRipLogDoc* log = CRipLogDoc::Get(AfxGetApp(), create, false)) log->AppendText(text ? text : "");
}

void CMainFrame::OnPrinterInfo() {
    CDlgPrinterInfo dialog(this);
    dialog.DoModal();
}

void CMainFrame::OpenImage(const char* path) {
    // Viewers closed since the last one went with their windows.
    std::erase_if(m_viewers, [](const std::unique_ptr<CZoomerFrame>& v) { return !v->GetSafeHwnd(); });
    // The viewer borrows the frame's source, status manager and tool bar; it does not own them.
    auto viewer = std::make_unique<CZoomerFrame>(&m_qpmSource, &m_statusMgr, &m_wndImageToolBar);
    if (!viewer->LoadFrame(IDR_ZOOMER, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, this)) {
        ::MessageBoxA(GetSafeHwnd(),
                      LoadStringText(519, "An error occurred while displaying/zooming the image.").c_str(), nullptr,
                      MB_ICONERROR);
        return;
    }
    QBXOptsDb prefs;
    if (!LoadMainPrefs(prefs)) {
        ::MessageBoxA(GetSafeHwnd(), LoadStringText(515, "Preferences couldn't be loaded.").c_str(), nullptr, MB_OK);
    } else if (const int unit = PUnitFromName(prefs.GetString("units", "inches"))) {
        viewer->SetUnits(unit);
    }
    ::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(viewer->GetSafeHwnd()), 0);
    viewer->ShowWindow(SW_SHOW);
    viewer->UpdateWindow();
    ErrStack errors;
    // The window is already visible at this point, so a failure has to take it down again.
    // DestroyWindow comes before the return, where the unique_ptr deletes the object.
    if (!viewer->OpenFile(&errors, path)) {
        ::MessageBoxA(GetSafeHwnd(), errors.Format("\n").c_str(), LoadStringText(520, "Open Image").c_str(),
                      MB_ICONERROR);
        viewer->DestroyWindow();
        return;
    }
    // Only a viewer whose file opened is kept; the list owns it until its window is gone and the
    // next OpenImage sweeps it out.
    m_viewers.push_back(std::move(viewer));
}

void CMainFrame::OnViewRippedFile() {
    // Label and pattern alternate, separated by bars, and a double bar ends the list. With the
    // default texts that makes three filters, numbered from 1.
    std::string filter = LoadStringText(521, "All Formats|") + ";*.qpm" + "|Velto Tessaline Raster (*.qpm)|*.qpm" +
                         LoadStringText(522, "|All Files (*.*)|*.*||");
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, filter.c_str(), this);
    const std::string title = LoadStringText(82, "");
    // The dialog structure holds plain pointers, so title and folder are declared outside the
    // conditions and live until DoModal returns.
    if (!title.empty()) dialog.m_ofn.lpstrTitle = title.c_str();
    std::string folder;
    // The folder is the print plug-in's output folder, else the viewer's stored one, else the
    // dialog's own choice.
    if (Plugin* print = m_pluginManager.Find("print")) {
        ErrStack errors;
        if (print->LoadPrefs(&errors) == 0) folder = print->GetPrefs().GetString("outputDir", "");
    }
    QBXOptsDb prefs;
    if (folder.empty() && LoadMainPrefs(prefs)) folder = prefs.GetString("initialdir_zoomer", "");
    if (!folder.empty()) dialog.m_ofn.lpstrInitialDir = folder.c_str();
    // 0 means that no filter has been chosen yet and selects the second one, the raster files.
    dialog.m_ofn.nFilterIndex = m_lastImageOpenFilter ? static_cast<DWORD>(m_lastImageOpenFilter) : 2;
    if (dialog.DoModal() != IDOK) return;
    // Remembered only after OK, so a cancelled dialog changes nothing. SaveWindowState stores it.
    m_lastImageOpenFilter = static_cast<long>(dialog.m_ofn.nFilterIndex);
    OpenImage(dialog.GetPathName());
}

void CMainFrame::OnViewLastRippedFile() { OpenImage(PluginPrint::GetLastRippedFile().c_str()); }

// Disabling the command while no file has been ripped keeps OnViewLastRippedFile from opening an
// empty path.
void CMainFrame::OnUpdateViewLastRippedFile(CCmdUI* ui) { ui->Enable(!PluginPrint::GetLastRippedFile().empty()); }
