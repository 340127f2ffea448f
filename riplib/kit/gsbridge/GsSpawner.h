#pragma once
#include <sys/types.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "riplib/kit/gsbridge/GsJobRights.h"
#include "riplib/kit/gsbridge/GsJobSetup.h"
#include "riplib/kit/gsbridge/GsPreparation.h"
#include "riplib/kit/gsbridge/GsProcess.h"

namespace gsbridge {

// Ghostscript's start-up taken ahead of the jobs: an interpreter process of the
// library's host whose instance has started (with arguments no job decides) and
// made the preparation with the kit's procedures, and that never runs a job.
// Each job's interpreter is forked from it, so it is a fresh process that sees
// nothing of another job, with the job's rights set before it reads the job.
//
// The spawner lives as long as the host: the library is loaded and unloaded
// per job, and the next load finds it again by its channel. It ends when the
// host ends (its channel closes), and the job processes end with it.
class GsSpawner {
  public:
    // The spawner of this process for the program started with these
    // arguments (InitArgs payload) and prepared so: the one running, else a new
    // one. NULL when none can be had; the reason is in error.
    static GsSpawner* For(const std::string& program, const std::string& initArgs, const GsPreparation& preparation,
                          std::string& error);
    // The spawner running for these arguments and this preparation (this load's
    // or one an earlier load left); NULL when there is none.
    static GsSpawner* Running(const std::string& program, const std::string& initArgs,
                              const GsPreparation& preparation);
    // Where none is running, a spawner for the jobs to come, started now
    // without its start-up, which it makes when given it (StartUp) and nothing
    // of which it makes before: the load goes on with an interpreter of its own,
    // and a host that ends first has spent next to nothing on it. NULL with the
    // reason when none was started.
    static GsSpawner* Start(const std::string& program, const std::string& initArgs, const GsPreparation& preparation,
                            std::string& error);
    // The start-up of a spawner started so, which it makes on its own while no
    // one waits for it: Ghostscript's (with the arguments it was started for)
    // and the preparation, for Ghostscript's resource folders as an interpreter
    // of the same program and arguments reported them. False with the reason
    // when it is gone.
    bool StartUp(const std::string& initArgs, const GsPreparation& preparation,
                 const std::vector<std::string>& resources, std::string& error);
    // Ends the spawner (one started so that is not to get its start-up).
    void Stop();
    // The private folder of a job whose interpreter the host started itself: the spawner
    // removes it should the host end before its load does (killed), as it removes the folders
    // of the jobs it forked.
    void Guard(const std::string& folder);

    // Forks a job's interpreter into `job`; false with the reason. The next job's
    // interpreter, a spare forked meanwhile, makes `next` ahead (none when empty).
    // A spawner at its start-up answers once it has made it: the wait is bounded
    // and ends when `cancel` says so (asked every few milliseconds), the spawner
    // then being ended.
    bool Spawn(const GsJobRights& rights, GsProcess& job, std::string& error, const GsJobSetup& next = {},
               const std::function<bool()>& cancel = {});

    enum class Taken { Yes, None, Failed };
    // The spare made ahead with the set-up `key` names takes a job with these
    // rights in its own folder, which is then the job's (`folder`): None when no
    // such spare was ready (Spawn then), Failed with the reason when the spawner
    // is gone. The next spare makes `next` ahead.
    // The wait is Spawn's.
    Taken Take(const std::string& key, const GsJobRights& rights, const GsJobSetup& next, GsProcess& job,
               std::string& folder, std::string& error, const std::function<bool()>& cancel = {});

    enum class Reaped { Running, Ended, Unknown };
    // Collects a spawned process (waiting for it when asked); its wait status when Ended.
    Reaped Reap(pid_t pid, bool wait, int& status);
    // Gives up a spawned process that was killed: the spawner collects it as soon
    // as it has gone, and no one waits for that.
    void Release(pid_t pid);

    pid_t pid() const { return m_process.pid(); }
    // Whether this load of the library started the spawner: its host may run
    // one job alone, and a spare made ahead would be made for nothing.
    bool startedHere() const { return m_startedHere; }

    GsSpawner() = default;
    ~GsSpawner();
    GsSpawner(const GsSpawner&) = delete;
    GsSpawner& operator=(const GsSpawner&) = delete;

  private:
    // The spawner running, or the one an earlier load left, for the key; false when none.
    bool Running(const std::string& key);
    bool Find(const std::string& key);
    // The spawner's process, its channel named for the key.
    bool Begin(const std::string& program, const std::string& key, std::string& error);
    bool Launch(const std::string& program, const std::string& initArgs, const GsPreparation& preparation,
                const std::string& key, std::string& error);
    void Drop();
    // A Spawn or Take of a job's interpreter into `job`: the spawner's answer, what
    // it wrote before it into `text`; false with the reason when it is gone.
    bool Fork(GsFrameType type, const std::string& payload, GsProcess& job, int& answer, std::string& text,
              std::string& error, const std::function<bool()>& cancel);

    std::mutex m_mutex;
    GsProcess m_process;
    std::string m_key;
    pid_t m_owner = -1;          // the process whose child the spawner is
    bool m_startedHere = false;  // started by this load of the library
};

}  // namespace gsbridge
