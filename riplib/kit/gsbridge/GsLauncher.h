#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "riplib/kit/gsbridge/GsBridge.h"
#include "riplib/kit/gsbridge/GsPreparation.h"

namespace gsbridge {

class GsJobFolder;
class GsProcess;
class GsSpawner;

// The files the interpreter writes in the load's private folder: a render
// load's pages, a writer's document.
std::string PageFile(const std::string& folder, int page);
std::string DocumentFile(const GsStartOptions& options);

// How the interpreter process of a load comes to be. A render load's is forked
// from the spawner, which has run Ghostscript's start-up and the preparation
// (the kit's procedures among it) already; the load's first may be one made
// ahead in a folder of its own with the set-up, the folder then being the
// load's. Where there is no spawner yet, the process is started and prepared
// here, and a spawner is started for the jobs to come, which makes its start-up
// once this one's job is done (a host's first job may be its only one); so it
// is where none can be had.
class GsLauncher {
  public:
    // What the launch asks of the bridge: a command of the process (through the
    // bridge, which answers its side channel meanwhile), the end of a command's
    // text, the host's text hooks and its poll.
    struct Bridge {
        GsCommand command;
        std::function<void()> flushText;
        std::function<void(std::string_view text)> out;
        std::function<void(std::string_view text)> err;
        std::function<int()> poll;
    };

    explicit GsLauncher(Bridge bridge) : m_bridge(std::move(bridge)) {}

    // A new interpreter in process with the load's folder (made, taken with the
    // interpreter, or the one it has) in options.tempFolder and folder, through
    // its preparation and the load's set-up (its rights, a render load's page
    // writer); ownFolder: the folder is the bridge's to make. false: there is
    // none, and the host was told why.
    bool Launch(GsStartOptions& options, bool ownFolder, GsProcess& process, std::unique_ptr<GsJobFolder>& folder);
    // The private folder, made under the base folder.
    bool MakeFolder(GsStartOptions& options, std::unique_ptr<GsJobFolder>& folder);
    // The start-up of the spawner this load started, once its own interpreter is
    // done with its job (at the job's end, or the load's); a spawner whose
    // preparation is not known (the load's own failed) is ended.
    void StartUpSpawner(const GsStartOptions& options);

    // The interpreter failed at its start (code: its last command's): the host is
    // told where it was lost, and it is ended. Returns false.
    bool Failed(const GsStartOptions& options, GsProcess& process, int code);

  private:
    bool RunSetup(const GsStartOptions& options, GsProcess& process);

    Bridge m_bridge;
    // The spawner this load started and the resource folders of its preparation.
    GsSpawner* m_newSpawner = nullptr;
    std::vector<std::string> m_spawnerResources;
};

}  // namespace gsbridge
