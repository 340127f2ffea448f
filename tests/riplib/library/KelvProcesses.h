#pragma once
// The processes of the library's interpreter as the system shows them
// (/proc): a host's spawner and the job interpreters forked from it.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace kelv_test {

// The live children of a process (zombies left out unless asked for).
std::vector<pid_t> ChildrenOf(pid_t parent, bool zombies = false);
// A spawner's children that run a job, zombies among them, once no more than
// `most` are left, or as they are after ten seconds: a killed job's interpreter
// takes a moment to go, and to be collected, while its load goes on. The spare
// forked ahead for the next job is left out.
std::vector<pid_t> JobInterpretersOf(pid_t spawner, size_t most);
// The spare a spawner forked ahead for the next job, named "kelv3nt-spare" while
// it waits (in "/", or in the folder made for its job); -1 when there is none.
pid_t SpareOf(pid_t spawner);
// The folder a spawner's spare made its job's set-up in; empty when it has none.
std::string SpareFolderOf(pid_t spawner);
// Whether a spare has made its set-up and waits for its job (it is in the call
// that receives the job); false for a process that has gone.
bool AwaitsItsJob(pid_t spare);
// The folder a process works in; empty when it is gone.
std::string WorkingFolderOf(pid_t pid);
// The file name of the program a process runs ("kelv3nt-gs"); empty when it is gone.
std::string ProgramOf(pid_t pid);
// Whether the process runs or waits to be collected as a zombie.
bool Alive(pid_t pid);
// The host's spawner: its one child running kelv3nt-gs; -1 when there is none or more.
pid_t SpawnerOf(pid_t host);

// Processor time in seconds: the process's own and that of the children it collected.
double ProcessorSeconds(pid_t pid);

// Whether `done` came true within the limit, asked every few milliseconds.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit);

// A copy of this process that runs `host` and exits with what it returns: a
// library host that can end or be killed while the test watches. `report` is
// the read end of a pipe whose write end the copy's `host` is given.
struct ForkedHost {
    pid_t pid = -1;
    int report = -1;
};
ForkedHost ForkHost(const std::function<int(int report)>& host);

}  // namespace kelv_test
