#include "riplib/kit/gsbridge/GsProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "riplib/kit/api/kit_sanitizer.h"

extern char** environ;

namespace gsbridge {

namespace {

#ifdef TESS_ADDRESS_SANITIZER
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// What the interpreter may send in one frame: its writes are far smaller.
constexpr size_t kMaxEvent = 1 << 20;
// The interpreter's own variables that would send its scratch files elsewhere.
const char* const kTempVariables[] = {"TMPDIR=", "TMP=", "TEMP="};

bool IsTempVariable(const char* entry) {
    for (const char* name : kTempVariables) {
        if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
    }
    return false;
}

// Ghostscript's start-up faults in a few thousand pages of heap, a tenth of its
// time on a virtual machine: the interpreter's C library takes its heap in huge
// pages where the system offers them on request. Tunables the host set come
// after, so theirs win.
const char kTunables[] = "GLIBC_TUNABLES=";
const char kHugePageHeap[] = "glibc.malloc.hugetlb=1";

void SetLimit(int resource, rlim_t value) {
    struct rlimit limit = {value, value};
    ::setrlimit(resource, &limit);
}

}  // namespace

GsProcess::~GsProcess() { Kill(); }

bool GsProcess::Start(const Settings& settings, std::string& error) {
    Kill();
    m_reason.clear();
    m_signal = 0;
    int commands[2], events[2];
    if (::pipe2(commands, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (::pipe2(events, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        ::close(commands[0]);
        ::close(commands[1]);
        return false;
    }
    // Everything the child needs is made before fork: after it only calls that
    // are safe in a child of a threaded process are made.
    std::vector<std::string> environment;
    std::string tunables = std::string(kTunables) + kHugePageHeap;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, kTunables, sizeof kTunables - 1) == 0) {
            if ((*entry)[sizeof kTunables - 1] != '\0') tunables += std::string(":") + (*entry + sizeof kTunables - 1);
        } else if (!IsTempVariable(*entry)) {
            environment.push_back(*entry);
        }
    }
    environment.push_back("TMPDIR=" + settings.folder);
    environment.push_back(tunables);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = settings.program;
    char* argv[] = {program.data(), nullptr};
    const std::string folder = settings.folder;
    [[maybe_unused]] const rlim_t memory = settings.memoryLimit > 0 ? rlim_t(settings.memoryLimit) : RLIM_INFINITY;
    const rlim_t fileSize = settings.fileLimit > 0 ? rlim_t(settings.fileLimit) : RLIM_INFINITY;
    const pid_t parent = ::getpid();

    pid_t pid = ::fork();
    if (pid < 0) {
        error = std::strerror(errno);
        for (int fd : {commands[0], commands[1], events[0], events[1]}) ::close(fd);
        return false;
    }
    if (pid == 0) {
        // The interpreter goes with the host: an orphan would run on.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        if (::dup2(commands[0], 0) < 0 || ::dup2(events[1], 1) < 0) ::_exit(127);
        ::closefrom(3);
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        // A sanitizer's shadow memory takes terabytes of address space; Ghostscript's
        // own limit (-K) still holds there.
        if (!kAddressSanitizer) SetLimit(RLIMIT_AS, memory);
        SetLimit(RLIMIT_CORE, 0);
        // A write past it ends the process with SIGXFSZ.
        SetLimit(RLIMIT_FSIZE, fileSize);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    ::close(commands[0]);
    ::close(events[1]);
    m_pid = pid;
    m_toChild = commands[1];
    m_fromChild = events[0];
    ::fcntl(m_toChild, F_SETFL, ::fcntl(m_toChild, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_fromChild, F_SETFL, ::fcntl(m_fromChild, F_GETFL) | O_NONBLOCK);
    return true;
}

GsProcess::Outcome GsProcess::Call(GsFrameType type, std::string_view payload, const Events& events, int& code) {
    if (m_pid <= 0) return Outcome::Died;
    std::string output = EncodeFrame(type, payload);
    size_t written = 0;
    GsFrameReader reader(kMaxEvent);
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastCheck = Clock::now();
    auto stopNow = [&] {
        lastCheck = Clock::now();
        return events.stop && events.stop();
    };
    for (;;) {
        // Whatever came in is handled before more is read.
        GsFrame frame;
        GsFrameReader::Status status;
        while ((status = reader.Next(frame)) == GsFrameReader::Status::Frame) {
            switch (frame.type) {
            case GsFrameType::Stdout:
                if (events.out) events.out(frame.payload);
                break;
            case GsFrameType::Stderr:
                if (events.err) events.err(frame.payload);
                break;
            case GsFrameType::StdinWanted: {
                int32_t max = 0;
                if (!DecodeInt(frame.payload, max) || max <= 0 || written < output.size()) {
                    Kill();
                    m_reason = "it sent a broken request";
                    return Outcome::Broken;
                }
                std::string data = events.stdinWanted ? events.stdinWanted(size_t(max)) : std::string();
                if (data.size() > size_t(max)) data.resize(size_t(max));
                output = EncodeFrame(GsFrameType::StdinData, data);
                written = 0;
                break;
            }
            case GsFrameType::Result:
                if (!DecodeInt(frame.payload, code) || written < output.size() || !reader.empty()) {
                    Kill();
                    m_reason = "it sent a broken request";
                    return Outcome::Broken;
                }
                return Outcome::Done;
            default:
                Kill();
                m_reason = "it sent a broken request";
                return Outcome::Broken;
            }
            if (m_pid <= 0) return Outcome::Broken;  // abandoned while the frame was handled
        }
        if (status == GsFrameReader::Status::Broken) {
            Kill();
            m_reason = "it sent a broken request";
            return Outcome::Broken;
        }
        if (Clock::now() - lastCheck >= std::chrono::milliseconds(kWaitSliceMs) && stopNow()) {
            Kill();
            return Outcome::Stopped;
        }
        struct pollfd fds[2] = {{m_fromChild, POLLIN, 0}, {m_toChild, POLLOUT, 0}};
        const nfds_t count = written < output.size() ? 2 : 1;
        int ready = ::poll(fds, count, kWaitSliceMs);
        if (ready < 0 && errno != EINTR) {
            Kill();
            m_reason = std::strerror(errno);
            return Outcome::Died;
        }
        if (ready <= 0) {
            if (stopNow()) {
                Kill();
                return Outcome::Stopped;
            }
            continue;
        }
        if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = ::write(m_toChild, output.data() + written, output.size() - written);
            if (n > 0) written += size_t(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                Ended();
                return Outcome::Died;
            }
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            char buffer[65536];
            ssize_t n = ::read(m_fromChild, buffer, sizeof buffer);
            if (n > 0) reader.Append(buffer, size_t(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                Ended();
                return Outcome::Died;
            }
        }
    }
}

// The process closed its end: it is collected with its own exit status when it
// goes within a moment, else killed.
void GsProcess::Ended() {
    for (int i = 0; i < 100; ++i) {
        if (Collect(false)) return;
        ::usleep(10000);
    }
    Kill();
}

bool GsProcess::Collect(bool wait) {
    if (m_pid <= 0) return true;
    int status = 0;
    pid_t done = ::waitpid(m_pid, &status, wait ? 0 : WNOHANG);
    if (done == 0) return false;
    if (done == m_pid && m_reason.empty()) {
        if (WIFSIGNALED(status)) {
            m_signal = WTERMSIG(status);
            m_reason = std::string("it ended with signal ") + std::to_string(m_signal);
        } else if (WIFEXITED(status)) {
            m_reason = "it exited with code " + std::to_string(WEXITSTATUS(status));
        }
    }
    m_pid = -1;
    CloseFds();
    return true;
}

void GsProcess::Abandon(const std::string& reason) {
    Kill();
    m_reason = reason;
}

bool GsProcess::HoldsOpen(dev_t device, ino_t inode) const {
    if (m_pid <= 0) return false;
    const std::string folder = "/proc/" + std::to_string(m_pid) + "/fd";
    DIR* fds = ::opendir(folder.c_str());
    // Without the list the file cannot be shown closed.
    if (fds == nullptr) return true;
    bool open = false;
    while (struct dirent* entry = ::readdir(fds)) {
        if (entry->d_name[0] == '.') continue;
        struct stat info;
        if (::stat((folder + "/" + entry->d_name).c_str(), &info) == 0 && info.st_dev == device &&
            info.st_ino == inode) {
            open = true;
            break;
        }
    }
    ::closedir(fds);
    return open;
}

void GsProcess::Kill() {
    if (m_pid > 0) ::kill(m_pid, SIGKILL);
    Collect(true);
    CloseFds();
}

void GsProcess::CloseFds() {
    for (int* fd : {&m_toChild, &m_fromChild}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

}  // namespace gsbridge
