#pragma once
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "riplib/kit/gsbridge/GsChannel.h"

namespace gsbridge {

// The interpreter process of a load (kelv3nt-gs), started with an argument vector
// in the job's folder, with its memory limited, and spoken to over two pipes.
class GsProcess {
  public:
    struct Settings {
        std::string program;     // the kelv3nt-gs executable
        std::string folder;      // working folder and TMPDIR of the process
        size_t memoryLimit = 0;  // bytes of address space; 0: none
        size_t fileLimit = 0;    // bytes the process may write into one file; 0: none
    };

    // What the interpreter sends while a command runs.
    struct Events {
        std::function<void(std::string_view text)> out;
        std::function<void(std::string_view text)> err;
        // The bytes to hand over when the interpreter reads (at most max; empty: end of file).
        std::function<std::string(size_t max)> stdinWanted;
        // Asked at least every kWaitSlice while waiting: true stops the wait.
        std::function<bool()> stop;
    };

    enum class Outcome {
        Done,     // the command's result is in code
        Stopped,  // stop() said so; the process is killed
        Died,     // the process ended; reason() says how
        Broken,   // the process sent what the channel does not allow; it is killed
    };

    static constexpr int kWaitSliceMs = 20;

    GsProcess() = default;
    ~GsProcess();
    GsProcess(const GsProcess&) = delete;
    GsProcess& operator=(const GsProcess&) = delete;

    bool Start(const Settings& settings, std::string& error);
    Outcome Call(GsFrameType type, std::string_view payload, const Events& events, int& code);
    // Ends the process at once (SIGKILL) and collects it.
    void Kill();
    // Kills the process because of what it sent (while an event is handled): the
    // running call returns Broken with the reason.
    void Abandon(const std::string& reason);
    // Whether the process has the file (device and inode) open.
    bool HoldsOpen(dev_t device, ino_t inode) const;
    bool running() const { return m_pid > 0; }
    // How the process ended, for the job's message.
    const std::string& reason() const { return m_reason; }
    // The signal that ended the process; 0 when none did.
    int endSignal() const { return m_signal; }

  private:
    bool Collect(bool wait);
    void Ended();
    void CloseFds();

    pid_t m_pid = -1;
    int m_toChild = -1;
    int m_fromChild = -1;
    std::string m_reason;
    int m_signal = 0;
};

}  // namespace gsbridge
