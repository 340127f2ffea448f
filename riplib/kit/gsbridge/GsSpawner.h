#pragma once
#include <sys/types.h>

#include <mutex>
#include <string>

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

    // Forks a job's interpreter into `job`; false with the reason. The next job's
    // interpreter, a spare forked meanwhile, makes `next` ahead (none when empty).
    bool Spawn(const GsJobRights& rights, GsProcess& job, std::string& error, const GsJobSetup& next = {});

    enum class Taken { Yes, None, Failed };
    // The spare made ahead with the set-up `key` names takes a job with these
    // rights in its own folder, which is then the job's (`folder`): None when no
    // such spare was ready (Spawn then), Failed with the reason when the spawner
    // is gone. The next spare makes `next` ahead.
    Taken Take(const std::string& key, const GsJobRights& rights, const GsJobSetup& next, GsProcess& job,
               std::string& folder, std::string& error);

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
    bool Find(const std::string& key);
    bool Launch(const std::string& program, const std::string& initArgs, const GsPreparation& preparation,
                const std::string& key, std::string& error);
    void Drop();
    // A Spawn or Take of a job's interpreter into `job`: the spawner's answer, what
    // it wrote before it into `text`; false with the reason when it is gone.
    bool Fork(GsFrameType type, const std::string& payload, GsProcess& job, int& answer, std::string& text,
              std::string& error);

    std::mutex m_mutex;
    GsProcess m_process;
    std::string m_key;
    pid_t m_owner = -1;          // the process whose child the spawner is
    bool m_startedHere = false;  // started by this load of the library
};

}  // namespace gsbridge
