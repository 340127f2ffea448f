#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CCustomMDIClient.h"
#include "app/road/DropRoad.h"
#include "platform/mfc/CControlBar.h"
#include "platform/mfc/CMDIFrameWnd.h"
#include "platform/mfc/CString.h"
#include "printing/PluginManager.h"
#include "viewer/engine/DIBSource.h"
#include "viewer/engine/QPMZoomerSource.h"
#include "viewer/engine/ZoomerStatus.h"
#include "viewer/engine/ZoomerStatusMgr.h"
#include "viewer/window/CInfoPaletteWnd.h"
#include "viewer/window/CZSToolBar.h"
#include "viewer/window/ZoomerFrameHost.h"

class CDlgHFMonitor;
class CListBox;
class HotFolderMgr;
class QBXOptsDb;
class CZoomerFrame;

// The program's main window, a multiple-document frame. It owns the plug-in manager and the
// viewer's shared parts (status broadcast, sources, tool bar, info palettes), builds the process
// commands and buttons from the plug-ins, and finishes the start-up on its first paint.
class CMainFrame : public CMDIFrameWnd, public ZoomerStatus, public ZoomerFrameHost, public DropRoadHost {
  public:
    // The process commands and the window list of the Window menu.
    static constexpr UINT kFirstProcessCommand = 32785;
    static constexpr UINT kLastProcessCommand = 32801;
    static constexpr UINT kFirstWindowCommand = 32775;
    static constexpr UINT kLastWindowCommand = 32783;
    // The window list's range holds View Last Ripped File's command, which its items skip: the
    // list's n-th window (from 0) and the command of its item, either way.
    static UINT WindowCommand(size_t index);
    static size_t WindowIndex(UINT id);
    static constexpr UINT kReprintCommand = 1178;
    static constexpr UINT kReprintImage = 912;
    static constexpr UINT kViewFileImages[3] = {906, 904, 905};  // normal, pressed, hot

    CMainFrame();
    ~CMainFrame() override;

    CStatusBar& StatusBar() { return m_statusBar; }
    DropRoad& GetDropRoad() { return m_road; }
    CCustomMDIClient& GetMDIClient() { return m_wndMDIClient; }
    CZSToolBar& GetImageToolBar() { return m_wndImageToolBar; }
    DIBSource& GetDIBSource() { return m_dibSource; }
    QPMZoomerSource& GetQPMSource() { return m_qpmSource; }

    // The first-paint start-up: preferences, plug-ins, palettes, clean-up and the RIP library's
    // check. False when the program is to end (the quit is posted).
    bool FirstTime();
    // The placements of the frame and the windows it keeps, and the bar state, into Main.prf
    // and the profile.
    void SaveWindowState();
    // FirstTime unless it ran: the application runs it where the frame is first shown.
    bool EnsureStarted();
    // 0 when the level-3 RIP library speaks the interface this program needs; otherwise its box
    // is shown and -1 returned.
    static int CheckRipApi();
    // The folder in which the program keeps its temporary files for the "temp" preference: the
    // chosen folder, or a private folder of the user (0700) inside it when others may write
    // there; "" when no such folder can be had.
    static std::string PrivateTempFolder(const std::string& temp);
    // Deletes what earlier runs left in the private temporary folder of temp: regular files of
    // this user matching the program's patterns (configurations, cut paths, job logs,
    // impositions, ripped pages never finished), and the RIP library's private job folders
    // ("kelv3nt-...") of this user that no live process holds (a held folder is a running
    // load's, of whatever host). Only the first instance, which holds the single-instance
    // claim, calls it: no running instance's files are there.
    static void DeleteTempFiles(const char* temp);
    // "Show %1" or "Hide %1" (string formatId) with name, with "&" before the first letter (upper
    // case first) or " (&L)" appended when the name lacks it.
    static CString AddMnemonic(UINT formatId, const char* name, char letter);
    // The viewer sources' colour count of a display: 2^(bits - 1) x planes - reserved colours;
    // a count below 64, or one too large to count (the 32-bit displays), becomes 236.
    static int ViewerColorCount(int bitsPerPixel, int planes, int reserved);
    // True when every bar the saved bar state profileName names is a bar of this frame.
    bool VerifyBarState(const char* profileName) const;

    // The File menu's process commands, from the plug-ins.
    void BuildProcessMenu();
    // The Window menu's numbered list of child windows.
    void BuildWindowMenu();
    // The titles of the child frames, in the Window menu's order.
    void FillWindowList(CListBox* list);
    void CreatePluginButtons();
    void RestoreInfoPalettes();
    void OnActivateWindow(UINT id);

    // The opened palettes: channel values, cursor position, image info (null when closed).
    CInfoPaletteWnd* GetPalette(char kind) const;
    void TogglePalette(char kind);

    // ZoomerFrameHost.
    std::string& ViewerPlacement() override { return m_zoomerWindowState; }
    bool IsLogFrame(CMDIChildWnd* frame) override;
    void ShowInfoPalettes(bool show) override;
    void ShowViewerToolBar(CControlBar* bar, bool show) override;
    bool GetPluginToolTip(UINT id, NMHDR* header, LRESULT* result) override;

    void GetMessageString(UINT id, CString& text) const override;

    // DropRoadHost: the road of dropped, handed-over and opened files.
    CWnd* GetRoadWindow() override { return this; }
    PluginManager* GetPluginManager() override { return &m_pluginManager; }
    // A new viewer window with the file.
    void OpenImage(const char* path) override;
    void AddJobToMRU(Plugin& plugin) override;
    void QueueManualJob(std::shared_ptr<Plugin> plugin) override;

    // The processing queue's manager, its document made when needed; null when that fails.
    HotFolderMgr* GetHotFolderMgr() override;
    // The processing monitor, the queue document's first view (made with create); or null.
    CDlgHFMonitor* GetMonitorView(bool create);
    // Appends text to the RIP log; with create a log that does not exist is made first, without
    // being shown.
    static void AppendToRipLog(const char* text, bool create);

    // The preferences dialog (the Main.prf database, the plug-in manager, 0 at the first start
    // or 1 from the menu); the settings dialogs set it.
    using PreferencesDialog = std::function<void(CWnd* parent, QBXOptsDb& prefs, PluginManager* plugins, int flag)>;
    static PreferencesDialog& PreferencesDialogRunner();

  protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    int OnCreate(LPCREATESTRUCT cs);
    void OnClose() override;
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    void OnMove(int x, int y);
    void OnSysCommand(UINT command, LPARAM lParam);
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    LRESULT OnUser3(WPARAM, LPARAM) { return 0; }
    void OnDropFiles(HDROP drop);
    BOOL OnCopyData(CWnd* sender, COPYDATASTRUCT* data);
    LRESULT OnAppProcessFile(WPARAM path, LPARAM);
    void OnRunProcess(UINT id) { m_road.RunProcess(static_cast<int>(id)); }
    void OnViewRippedFile();
    void OnViewLastRippedFile();
    void OnUpdateViewLastRippedFile(CCmdUI* ui);
    void OnQueueWindow();
    void OnLogWindow();
    void OnClearLog();
    void OnPrinterInfo();

    void OnAppExit() { SendMessage(WM_CLOSE); }
    void OnUpdateAppExit(CCmdUI* ui);
    void OnUpdateAbout(CCmdUI* ui);
    void OnUpdatePalette(CCmdUI* ui);
    void OnShowChannelValues() { TogglePalette('C'); }
    void OnShowCursorPosition() { TogglePalette('R'); }
    void OnShowImageInfo() { TogglePalette('I'); }
    void OnUpdateWindowArrange(CCmdUI* ui);
    void OnWindowCascade();
    void OnWindowTile();
    void OnWindowArrange();
    void OnWindowList();
    void OnPreferences();
    void OnNothing() {}
    void OnInfoPaletteClosed(int kind);
    void OnPaletteClosed(int kind) override { OnInfoPaletteClosed(kind); }
    DECLARE_MESSAGE_MAP()

  private:
    struct PaletteKind;
    // The palette of that kind letter, menu command or closing kind (0 for none, -1 for none).
    static const PaletteKind* FindPalette(char kind, UINT command, int closedKind);
    static int PaletteIndex(const PaletteKind* palette);
    // The child frames of the client, topmost first.
    std::vector<CMDIChildWnd*> ChildFrames() const;
    void OpenPalette(char kind);
    void ClosePalette(char kind);
    // The palette texts of the cursor-position, channel and image items.
    void BuildPaletteTexts();
    // Main.prf as the readers take it; false when it cannot be loaded.
    static bool LoadMainPrefs(QBXOptsDb& prefs);

    std::string m_zoomerWindowState;
    bool m_firstTime = true;
    CCustomMDIClient m_wndMDIClient;
    CStatusBar m_statusBar;
    ZoomerStatusMgr m_statusMgr;
    CZSToolBar m_wndImageToolBar{&m_statusMgr};
    DIBSource m_dibSource;
    QPMZoomerSource m_qpmSource;
    CInfoPaletteWnd* m_channelPalette = nullptr;
    CInfoPaletteWnd* m_cursorPalette = nullptr;
    CInfoPaletteWnd* m_imagePalette = nullptr;
    char m_ipChannelWindowState[CInfoPaletteWnd::kStateTextSize] = {};
    char m_ipCursorWindowState[CInfoPaletteWnd::kStateTextSize] = {};
    char m_ipImageWindowState[CInfoPaletteWnd::kStateTextSize] = {};
    std::string m_hotFolderMonitorState;
    std::string m_hotFolderLogState;
    CString m_paletteShow[3], m_paletteHide[3];
    bool m_palettesEnabled = false;
    long m_lastImageOpenFilter = 0;
    PluginManager m_pluginManager;
    bool m_aboutTextSet = false;
    std::vector<std::unique_ptr<CWnd>> m_pluginButtons;
    std::vector<std::unique_ptr<CZoomerFrame>> m_viewers;
    DropRoad m_road{*this};
};
