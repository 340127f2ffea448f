#pragma once
// The main frame's side of the drop road as a test sees it: what was queued, opened and put in
// the recent-file list, and the message boxes shown meanwhile.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/queue/HotFolderMgr.h"
#include "app/road/DropRoad.h"
#include "jobs/Plugin.h"
#include "platform/win32/win32_messagebox.h"
#include "printing/PluginManager.h"

namespace app_test {

class RoadHost : public DropRoadHost {
  public:
    RoadHost() {
        m_oldSink = Win32SetMessageBoxSink([this](HWND, const char* text, const char*, unsigned type) {
            boxes.push_back(text);
            return Win32MessageBoxDefaultAnswer(type);
        });
    }
    ~RoadHost() override { Win32SetMessageBoxSink(m_oldSink); }

    CWnd* GetRoadWindow() override { return nullptr; }
    PluginManager* GetPluginManager() override { return &plugins; }
    HotFolderMgr* GetHotFolderMgr() override { return &manager; }
    void OpenImage(const char* path) override { opened.push_back(path); }
    void AddJobToMRU(Plugin& plugin) override {
        const char* input = plugin.GetInputPath(0);
        recent.push_back(input ? input : "");
    }
    void QueueManualJob(std::shared_ptr<Plugin> plugin) override {
        if (queue) queue(plugin);
        else queued.push_back(std::move(plugin));
    }

    PluginManager plugins;
    HotFolderMgr manager;
    // Where queued plug-ins go instead of the list, when set.
    std::function<void(std::shared_ptr<Plugin>)> queue;
    std::vector<std::shared_ptr<Plugin>> queued;
    std::vector<std::string> opened, recent, boxes;

  private:
    MessageBoxSink m_oldSink;
};

}  // namespace app_test
