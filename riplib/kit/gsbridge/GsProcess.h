#pragma once
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <vector>

#include "riplib/kit/gsbridge/GsChannel.h"
#include "riplib/kit/gsbridge/GsJobRights.h"

namespace gsbridge {

class GsSpawner;

// The interpreter process of a load (kelv3nt-gs), started with an argument vector
// or forked from a spawner (GsSpawner), in the job's folder, with its memory
// limited, and spoken to over two pipes.
class GsProcess {
  public:
    struct Settings {
        std::string program;  // the kelv3nt-gs executable
        GsJobRights rights;   // its folder (also TMPDIR) and limits
    };

    // What the interpreter sends while a command runs.
    struct Events {
        std::function<void(std::string_view text)> out;
        std::function<void(std::string_view text)> err;
        // The bytes to hand over when the interpreter reads (at most max; empty: end of file).
        std::function<std::string(size_t max)> stdinWanted;
        // True while what the interpreter is to read is not ready yet (a request
        // left for later): its read is answered once it is false.
        std::function<bool()> holdStdin;
        // Asked in Serve when the command's result comes in: true, with the next
        // command in `next`, carries on with that one in the same call (whose
        // result is then the last command's).
        std::function<bool(int code, GsFrame& next)> chain;
        // Asked at least every kWaitSlice while waiting: true stops the wait.
        std::function<bool()> stop;
        // Called whenever all that came in was handled and all there was to
        // send was sent: the host's own work while the interpreter runs (a page
        // announced before). It asks the host's polls itself; true stops the
        // wait as stop() does.
        std::function<bool()> idle;
    };

    enum class Outcome {
        Done,     // the command's result is in code
        Stopped,  // stop() said so; the process is killed
        Died,     // the process ended; reason() says how
        Broken,   // the process sent what the channel does not allow; it is killed
    };

    static constexpr int kWaitSliceMs = 20;

    // The two pipes of a job's channel (close-on-exec); on failure none is left open.
    static bool OpenChannelPipes(int commands[2], int events[2], std::string& error);

    GsProcess() = default;
    ~GsProcess();
    GsProcess(const GsProcess&) = delete;
    GsProcess& operator=(const GsProcess&) = delete;

    bool Start(const Settings& settings, std::string& error);
    // A spawner: spoken to over one socket (which passes pipe ends), in no job's
    // folder and without limits. It ends when the socket closes, as when the host
    // ends, whichever thread started it.
    bool StartSpawner(const std::string& program, std::string& error);
    // Takes over a running process: a job's interpreter that the spawner forked
    // (its pipes), or a spawner found again (one channel both ways).
    void Adopt(pid_t pid, int toChild, int fromChild, GsSpawner* spawner = nullptr);
    // Forgets the process, leaving it running and its channel open.
    void Release();
    // pass: descriptors sent beside the command (a socket's only).
    Outcome Call(GsFrameType type, std::string_view payload, const Events& events, int& code,
                 const std::vector<int>& pass = {});
    // Carries on with the call in progress without waiting, from inside its
    // idle event: what the process sent is handled (idle is not called again)
    // and what there is to send is sent as far as the channel takes it. The
    // call itself returns what came of it.
    void Serve();
    // Sends a command that is not answered (a spawner's Ahead); false when the
    // process is gone or took none of it for a long while (it is then killed).
    bool Post(GsFrameType type, std::string_view payload);
    // Ends the process at once (SIGKILL) and collects it.
    void Kill();
    // Ends a spawner: its channel closes, and it goes once it has given up what it
    // made ahead (a spare and its folder); killed when it has not gone within a
    // moment.
    void End();
    // Kills the process because of what it sent (while an event is handled): the
    // running call returns Broken with the reason.
    void Abandon(const std::string& reason);
    // Whether the process has the file (device and inode) open.
    bool HoldsOpen(dev_t device, ino_t inode) const;
    bool running() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    int channel() const { return m_toChild; }
    // How the process ended, for the job's message.
    const std::string& reason() const { return m_reason; }
    // The signal that ended the process; 0 when none did.
    int endSignal() const { return m_signal; }

  private:
    // The command in progress and what goes with it.
    struct Exchange {
        const Events* events = nullptr;
        std::string output;  // what is to be sent, from `written` on
        size_t written = 0;
        std::vector<int> pass;
        GsFrameReader reader;
        int32_t stdinWanted = 0;  // a read the interpreter waits on, not yet answered
        bool done = false;        // its result came in
        int code = 0;
        bool lost = false;  // the process was lost; outcome says how
        Outcome outcome = Outcome::Done;
        explicit Exchange(size_t maxEvent) : reader(maxEvent) {}
    };
    bool Handle(Exchange& x, bool serving);
    void Lose(Exchange& x, Outcome outcome, const char* reason);
    bool Exec(const std::string& program, const GsJobRights* rights, int childIn, int childOut, std::string& error);
    bool Collect(bool wait);
    void Ended();
    void CloseFds();
    bool Send(const std::string& output, size_t& written, const std::vector<int>& pass);

    Exchange* m_exchange = nullptr;  // the call in progress
    pid_t m_pid = -1;
    GsSpawner* m_spawner = nullptr;  // set: the spawner collects the process
    int m_pidfd = -1;                // the process's pidfd, where it was taken
    int m_toChild = -1;
    int m_fromChild = -1;
    std::string m_reason;
    int m_signal = 0;
};

}  // namespace gsbridge
