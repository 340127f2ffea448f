#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/mfc_messages.h"

class CString;
class CWnd;
class HotFolderMgr;
class Plugin;
class PluginManager;
class QBXOptsDb;

// What the road of dropped and opened files needs of the main frame.
class DropRoadHost {
  public:
    virtual ~DropRoadHost() = default;
    // The owner of the road's message boxes and the parent of the options dialogs.
    virtual CWnd* GetRoadWindow() = 0;
    virtual PluginManager* GetPluginManager() = 0;
    // The processing queue; null when it cannot be made.
    virtual HotFolderMgr* GetHotFolderMgr() = 0;
    // Opens a file that is no input (a ripped raster file) in a viewer window.
    virtual void OpenImage(const char* path) = 0;
    // The recent-file list takes the job's input and options.
    virtual void AddJobToMRU(Plugin& plugin) = 0;
    // The job's plug-in becomes a manual job of the processing queue.
    virtual void QueueManualJob(std::shared_ptr<Plugin> plugin) = 0;
};

// Every file that reaches the program from outside takes this road: the files are sorted into
// PostScript, PDF and others; the others open in the viewer, and a single PostScript or PDF
// file becomes a job of the "dropRIP" plug-in, its options shown, then queued. The main frame
// owns one and hands its drops, hand-overs and process commands to it. Every refusal shows its
// message and abandons only the file concerned; a plug-in is queued only after every step
// succeeded.
class DropRoad {
  public:
    explicit DropRoad(DropRoadHost& host) : m_host(host) {}

    bool ProcessFileList(const std::vector<std::string>& files);
    // The holder's plug-in (made from "dropRIP" when it is empty) makes the job's own instance,
    // whose input is path: 0 when it was queued.
    int ProcessFile(std::shared_ptr<Plugin>& holder, const std::string& path, bool showOptions);
    // Preferences, defaults, input, readiness and options, then the recent-file list and the
    // queue: 0, -1 or the failing step's result.
    int StartProcess(std::shared_ptr<Plugin> plugin, bool showOptions);
    // A process command of the menu or a plug-in button: its plug-in asks for its input.
    int RunProcess(int commandId);
    // A recent-file entry's options run their job again.
    int RerunRecentFile(QBXOptsDb& options);
    // 0 when the file exists; otherwise an error box and -1.
    int CheckFileExists(const char* path);

    // A second instance's file: at most cbData bytes of lpData, up to its first NUL.
    void OnCopyData(const COPYDATASTRUCT* data);
    // A ripped raster file that a print job asks to show; the road frees the string.
    void OnAppProcessFile(CString* path);

  private:
    int Box(const std::string& text, const char* caption, unsigned type);

    DropRoadHost& m_host;
};
