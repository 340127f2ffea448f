#include "riplib/kit/gsbridge/GsProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

#include "riplib/kit/gsbridge/GsSpawner.h"

extern char** environ;

namespace gsbridge {

namespace {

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
// after, so theirs win. A spawner keeps small pages: a job forked from it that
// writes into a shared huge page has it split and copied, which costs more than
// the huge page saved (a third more processor time per job).
const char kTunables[] = "GLIBC_TUNABLES=";
const char kHugePageHeap[] = "glibc.malloc.hugetlb=1";
// A spawner binds every symbol of its libraries at its start (and of
// Ghostscript's when it loads them): a job forked from it would otherwise bind
// each function on its first call, writing the binding into a page that is then
// copied for that job alone.
const char kBindNow[] = "LD_BIND_NOW=1";

// A write to a process that has gone fails with EPIPE and raises SIGPIPE,
// which would end the host: the write to a pipe is made with the signal
// blocked, and the one it raised is taken back (a socket's send says not to
// raise it).
ssize_t WriteQuietly(int fd, const char* data, size_t size) {
    sigset_t pipe, previous, pending;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe, &previous);
    const bool pendingBefore = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE);
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EPIPE && !pendingBefore) {
        const struct timespec now {};
        while (::sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {}
        errno = EPIPE;
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return n;
}

}  // namespace

GsProcess::~GsProcess() { Kill(); }

bool GsProcess::OpenChannelPipes(int commands[2], int events[2], std::string& error) {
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
    return true;
}

bool GsProcess::Start(const Settings& settings, std::string& error) {
    Kill();
    int commands[2], events[2];
    if (!GsProcess::OpenChannelPipes(commands, events, error)) return false;
    const bool started = Exec(settings.program, &settings.rights, commands[0], events[1], error);
    ::close(commands[0]);
    ::close(events[1]);
    if (!started) {
        ::close(commands[1]);
        ::close(events[0]);
        return false;
    }
    Adopt(m_pid, commands[1], events[0]);
    return true;
}

bool GsProcess::StartSpawner(const std::string& program, std::string& error) {
    Kill();
    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
        error = std::strerror(errno);
        return false;
    }
    const bool started = Exec(program, nullptr, channel[1], channel[1], error);
    ::close(channel[1]);
    if (!started) {
        ::close(channel[0]);
        return false;
    }
    Adopt(m_pid, channel[0], channel[0]);
    return true;
}

// Starts the program with childIn and childOut as its standard input and output:
// a job's interpreter in its folder with its limits (rights), or a spawner.
bool GsProcess::Exec(const std::string& program, const GsJobRights* rights, int childIn, int childOut,
                     std::string& error) {
    m_reason.clear();
    m_signal = 0;
    // Everything the child needs is made before fork: after it only calls that
    // are safe in a child of a threaded process are made.
    std::vector<std::string> environment;
    std::string tunables = rights != nullptr ? kHugePageHeap : "";
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, kTunables, sizeof kTunables - 1) == 0) {
            const char* own = *entry + sizeof kTunables - 1;
            if (*own != '\0') tunables += (tunables.empty() ? "" : ":") + std::string(own);
        } else if (!IsTempVariable(*entry)) {
            environment.push_back(*entry);
        }
    }
    if (rights != nullptr) environment.push_back("TMPDIR=" + rights->folder);
    else environment.push_back(kBindNow);
    if (!tunables.empty()) environment.push_back(kTunables + tunables);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    const pid_t parent = ::getpid();

    pid_t pid = ::fork();
    if (pid < 0) {
        error = std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        // A job's interpreter goes with the thread that started it; an orphan would
        // run on. A spawner outlives its thread: it ends when its channel closes.
        if (rights != nullptr) ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        if (::dup2(childIn, 0) < 0 || ::dup2(childOut, 1) < 0) ::_exit(127);
        ::closefrom(3);
        if (rights != nullptr ? !EnterJobRights(*rights) : ::chdir("/") != 0) ::_exit(127);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    m_pid = pid;
    return true;
}

void GsProcess::Adopt(pid_t pid, int toChild, int fromChild, GsSpawner* spawner) {
    m_pid = pid;
    m_toChild = toChild;
    m_fromChild = fromChild;
    m_spawner = spawner;
    m_reason.clear();
    m_signal = 0;
    // Signals go through the pidfd: a process its spawner reaped has no pid to reuse.
    m_pidfd = spawner != nullptr ? int(::syscall(SYS_pidfd_open, pid, 0)) : -1;
    for (int fd : {m_toChild, m_fromChild}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void GsProcess::Release() {
    m_pid = -1;
    m_toChild = -1;
    m_fromChild = -1;
    m_spawner = nullptr;
    if (m_pidfd >= 0) ::close(m_pidfd);
    m_pidfd = -1;
}

// The command's bytes from `written` on; the descriptors go with its first byte.
bool GsProcess::Send(const std::string& output, size_t& written, const std::vector<int>& pass) {
    ssize_t n;
    if (written == 0 && !pass.empty()) {
        std::vector<char> control(CMSG_SPACE(pass.size() * sizeof(int)));
        iovec data{const_cast<char*>(output.data()), output.size()};
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control.data();
        message.msg_controllen = control.size();
        cmsghdr* part = CMSG_FIRSTHDR(&message);
        part->cmsg_level = SOL_SOCKET;
        part->cmsg_type = SCM_RIGHTS;
        part->cmsg_len = CMSG_LEN(pass.size() * sizeof(int));
        std::memcpy(CMSG_DATA(part), pass.data(), pass.size() * sizeof(int));
        n = ::sendmsg(m_toChild, &message, MSG_NOSIGNAL);
    } else if (m_toChild == m_fromChild) {  // a spawner's socket
        n = ::send(m_toChild, output.data() + written, output.size() - written, MSG_NOSIGNAL);
    } else {
        n = WriteQuietly(m_toChild, output.data() + written, output.size() - written);
    }
    if (n > 0) written += size_t(n);
    return n >= 0 || errno == EAGAIN || errno == EINTR;
}

bool GsProcess::Post(GsFrameType type, std::string_view payload) {
    if (m_pid <= 0) return false;
    const std::string output = EncodeFrame(type, payload);
    size_t written = 0;
    // A channel's buffer takes a start-up's commands at once; a process that
    // reads none of them for this long is not reading.
    constexpr int kMostSlices = 250;
    for (int slices = 0; written < output.size() && slices < kMostSlices;) {
        struct pollfd fd = {m_toChild, POLLOUT, 0};
        const int ready = ::poll(&fd, 1, kWaitSliceMs);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) {
            ++slices;
            continue;
        }
        if ((fd.revents & POLLNVAL) || !Send(output, written, {})) break;
    }
    if (written == output.size()) return true;
    Kill();
    return false;
}

// The frames that came in, handled in order; false when the call is over (its
// result came in, or the process was lost).
bool GsProcess::Handle(Exchange& x, bool serving) {
    GsFrame frame;
    GsFrameReader::Status status;
    while ((status = x.reader.Next(frame)) == GsFrameReader::Status::Frame) {
        switch (frame.type) {
        case GsFrameType::Stdout:
            if (x.events->out) x.events->out(frame.payload);
            break;
        case GsFrameType::Stderr:
            if (x.events->err) x.events->err(frame.payload);
            break;
        case GsFrameType::StdinWanted: {
            int32_t max = 0;
            if (!DecodeInt(frame.payload, max) || max <= 0 || x.written < x.output.size() || x.stdinWanted > 0) {
                Lose(x, Outcome::Broken, "it sent a broken request");
                return false;
            }
            x.stdinWanted = max;
            break;
        }
        case GsFrameType::Result: {
            int code = 0;
            if (!DecodeInt(frame.payload, code) || x.written < x.output.size() || !x.reader.empty() ||
                x.stdinWanted > 0) {
                Lose(x, Outcome::Broken, "it sent a broken request");
                return false;
            }
            GsFrame next;
            if (serving && x.events->chain && x.events->chain(code, next)) {
                x.output = EncodeFrame(next.type, next.payload);
                x.written = 0;
                x.pass.clear();
                break;
            }
            x.done = true;
            x.code = code;
            return false;
        }
        default: Lose(x, Outcome::Broken, "it sent a broken request"); return false;
        }
        if (m_pid <= 0) {  // abandoned while the frame was handled
            x.lost = true;
            x.outcome = Outcome::Broken;
            return false;
        }
    }
    if (status == GsFrameReader::Status::Broken) {
        Lose(x, Outcome::Broken, "it sent a broken request");
        return false;
    }
    // A read is answered once everything sent before has gone and its answer is ready.
    if (x.stdinWanted > 0 && x.written == x.output.size() && !(x.events->holdStdin && x.events->holdStdin())) {
        std::string data = x.events->stdinWanted ? x.events->stdinWanted(size_t(x.stdinWanted)) : std::string();
        if (data.size() > size_t(x.stdinWanted)) data.resize(size_t(x.stdinWanted));
        x.output = EncodeFrame(GsFrameType::StdinData, data);
        x.written = 0;
        x.stdinWanted = 0;
    }
    return true;
}

void GsProcess::Lose(Exchange& x, Outcome outcome, const char* reason) {
    if (outcome == Outcome::Died) Ended();
    else Kill();
    if (reason != nullptr) m_reason = reason;
    x.lost = true;
    x.outcome = outcome;
}

GsProcess::Outcome GsProcess::Call(GsFrameType type, std::string_view payload, const Events& events, int& code,
                                   const std::vector<int>& pass) {
    if (m_pid <= 0) return Outcome::Died;
    Exchange x(kMaxEvent);
    x.events = &events;
    x.output = EncodeFrame(type, payload);
    x.pass = pass;
    struct Current {
        Exchange*& slot;
        Exchange* before;
        ~Current() { slot = before; }
    } current{m_exchange, m_exchange};
    m_exchange = &x;
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastCheck = Clock::now();
    auto stopNow = [&] {
        lastCheck = Clock::now();
        return events.stop && events.stop();
    };
    auto over = [&] {
        if (x.done) code = x.code;
        return x.done ? Outcome::Done : x.outcome;
    };
    for (;;) {
        // Whatever came in is handled before more is read.
        if (!Handle(x, false)) return over();
        if (x.written == x.output.size() && events.idle) {
            if (events.idle()) {
                Kill();
                return Outcome::Stopped;
            }
            // The idle event may have served the call (Serve) to its end, or
            // made ready the answer to a read, which goes out at once.
            if (x.done || x.lost || !Handle(x, false)) return over();
        }
        if (Clock::now() - lastCheck >= std::chrono::milliseconds(kWaitSliceMs) && stopNow()) {
            Kill();
            return Outcome::Stopped;
        }
        struct pollfd fds[2] = {{m_fromChild, POLLIN, 0}, {m_toChild, POLLOUT, 0}};
        const nfds_t count = x.written < x.output.size() ? 2 : 1;
        int ready = ::poll(fds, count, kWaitSliceMs);
        if (ready < 0 && errno != EINTR) {
            Kill();
            m_reason = std::strerror(errno);
            return Outcome::Died;
        }
        // A descriptor closed under the call (the host's own objects ending at its
        // exit) is never ready again: the process is as good as lost.
        if (ready > 0 && ((fds[0].revents | (count == 2 ? fds[1].revents : 0)) & POLLNVAL)) {
            Kill();
            m_reason = "its channel was closed";
            return Outcome::Died;
        }
        if (ready <= 0) {
            if (stopNow()) {
                Kill();
                return Outcome::Stopped;
            }
            continue;
        }
        if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) && !Send(x.output, x.written, x.pass)) {
            Ended();
            return Outcome::Died;
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            char buffer[65536];
            ssize_t n = ::read(m_fromChild, buffer, sizeof buffer);
            if (n > 0) x.reader.Append(buffer, size_t(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                Ended();
                return Outcome::Died;
            }
        }
    }
}

void GsProcess::Serve() {
    Exchange* const x = m_exchange;
    if (x == nullptr || x->done || x->lost || m_pid <= 0) return;
    // Both ends do not block: each round takes what is there, and the serving
    // ends when a round moves nothing. An end the process closed is left to the call.
    for (;;) {
        if (!Handle(*x, true)) return;
        bool moved = false;
        if (x->written < x->output.size()) {
            const size_t before = x->written;
            if (!Send(x->output, x->written, x->pass)) {
                Lose(*x, Outcome::Died, nullptr);
                return;
            }
            moved = x->written > before;
        }
        char buffer[65536];
        const ssize_t n = ::read(m_fromChild, buffer, sizeof buffer);
        if (n > 0) {
            x->reader.Append(buffer, size_t(n));
            moved = true;
        }
        if (!moved) return;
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
    bool ended;
    if (m_spawner != nullptr) {
        const GsSpawner::Reaped reaped = m_spawner->Reap(m_pid, wait, status);
        if (reaped == GsSpawner::Reaped::Running) return false;
        ended = reaped == GsSpawner::Reaped::Ended;
    } else {
        pid_t done = ::waitpid(m_pid, &status, wait ? 0 : WNOHANG);
        if (done == 0) return false;
        ended = done == m_pid;
    }
    if (ended && m_reason.empty()) {
        if (WIFSIGNALED(status)) {
            m_signal = WTERMSIG(status);
            m_reason = std::string("it ended with signal ") + std::to_string(m_signal);
        } else if (WIFEXITED(status)) {
            m_reason = "it exited with code " + std::to_string(WEXITSTATUS(status));
        }
    }
    m_pid = -1;
    m_spawner = nullptr;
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
    if (m_pid > 0 && (m_pidfd < 0 || ::syscall(SYS_pidfd_send_signal, m_pidfd, SIGKILL, nullptr, 0) != 0))
        ::kill(m_pid, SIGKILL);
    if (m_pid > 0 && m_spawner != nullptr) {
        // A job's interpreter takes a moment to go (its memory is handed back):
        // its spawner collects it, and the load goes on meanwhile.
        m_spawner->Release(m_pid);
        if (m_reason.empty()) m_reason = "it ended with signal " + std::to_string(SIGKILL);
        m_signal = SIGKILL;
        m_pid = -1;
        m_spawner = nullptr;
    }
    Collect(true);
    CloseFds();
}

void GsProcess::End() {
    CloseFds();
    for (int i = 0; i < 200 && m_pid > 0; ++i) {
        if (Collect(false)) return;
        ::usleep(5000);
    }
    Kill();
}

void GsProcess::CloseFds() {
    if (m_fromChild == m_toChild) m_fromChild = -1;  // a spawner's one socket
    for (int* fd : {&m_toChild, &m_fromChild, &m_pidfd}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

}  // namespace gsbridge
