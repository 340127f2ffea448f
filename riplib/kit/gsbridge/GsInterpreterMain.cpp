// kelv3nt-gs: the interpreter process of one load of the RIP library. It holds a
// Ghostscript instance and does what the library's frames say (standard input);
// everything Ghostscript writes or wants to read goes back as frames (standard
// output). It trusts nothing but its own pipes: any frame out of place ends it.
//
// Started as a spawner, it holds an instance whose start-up has run and that
// never runs a job: each Spawn frame forks it into a job's interpreter, which
// takes the job's pipes and rights before it reads anything, and runs one load.
#include <ghostscript/iapi.h>
#include <ghostscript/ierrors.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "riplib/kit/gsbridge/GsChannel.h"
#include "riplib/kit/gsbridge/GsJobRights.h"

namespace {

using gsbridge::GsFrame;
using gsbridge::GsFrameReader;
using gsbridge::GsFrameType;

constexpr int kCommands = 0;
constexpr int kEvents = 1;
constexpr size_t kMaxCommand = 64 * 1024 * 1024;

GsFrameReader g_reader(kMaxCommand);
// A spawner's commands come over a socket, which passes a job's pipe ends beside
// the Spawn frame; a job's come over a pipe.
bool g_socket = false;
std::vector<int> g_passed;  // pipe ends passed and not yet taken, oldest first
// A spawner's children the library has given up (killed): each is collected as
// soon as it has gone, without the library waiting for it.
std::vector<pid_t> g_released;
// The next job's interpreter, forked while the last one runs so that a job need
// not wait for the fork: it waits on a channel of its own for its job's pipe
// ends and rights, and takes them before it reads anything of the job.
struct Spare {
    pid_t pid = -1;
    int channel = -1;  // the spawner's end
};
Spare g_spare;

// The signal mask a spawner waits for commands with: SIGCHLD, blocked otherwise,
// wakes it to collect a released child.
sigset_t g_waitMask;

[[noreturn]] void Die(int code) { ::_exit(code); }

void CollectReleased() {
    std::erase_if(g_released, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

void OnChild(int) {}

// A spawner takes SIGCHLD only while it waits for a command.
void WatchChildren() {
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &child, &g_waitMask);
    sigdelset(&g_waitMask, SIGCHLD);
    struct sigaction action {};
    action.sa_handler = OnChild;
    ::sigaction(SIGCHLD, &action, nullptr);
}

ssize_t ReadCommands(char* buffer, size_t size) {
    if (!g_socket) return ::read(kCommands, buffer, size);
    for (;;) {
        CollectReleased();
        struct pollfd socket = {kCommands, POLLIN, 0};
        const int ready = ::ppoll(&socket, 1, nullptr, g_released.empty() ? nullptr : &g_waitMask);
        if (ready > 0) break;
        if (ready < 0 && errno != EINTR) return -1;
    }
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))];
    iovec data{buffer, size};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(kCommands, &message, MSG_CMSG_CLOEXEC);
    if (n < 0) return n;
    if (message.msg_flags & MSG_CTRUNC) Die(4);
    for (cmsghdr* part = CMSG_FIRSTHDR(&message); part != nullptr; part = CMSG_NXTHDR(&message, part)) {
        if (part->cmsg_level != SOL_SOCKET || part->cmsg_type != SCM_RIGHTS) continue;
        const size_t count = (part->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(part) + i * sizeof(int), sizeof fd);
            g_passed.push_back(fd);
        }
    }
    return n;
}

void WriteAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(kEvents, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Die(3);  // the library is gone
        done += size_t(n);
    }
}

void Send(GsFrameType type, std::string_view payload) { WriteAll(gsbridge::EncodeFrame(type, payload)); }

GsFrame Receive() {
    GsFrame frame;
    for (;;) {
        switch (g_reader.Next(frame)) {
        case GsFrameReader::Status::Frame: return frame;
        case GsFrameReader::Status::Broken: Die(4);
        case GsFrameReader::Status::NeedMore: break;
        }
        char buffer[65536];
        ssize_t n = ReadCommands(buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Die(3);
        g_reader.Append(buffer, size_t(n));
    }
}

// Ghostscript reads an interactive standard input, as its callout's is, one byte
// per call: a side-channel reply line would cost a round trip to the library per
// byte (most of a small job's calls). The library hands over only what it has
// for the interpreter, so asking it for a larger piece reads the same bytes, kept
// here until Ghostscript takes them.
constexpr int kStdinPiece = 64 * 1024;
std::string g_stdin;
size_t g_stdinAt = 0;

int StdinFn(void*, char* buffer, int length) {
    if (length <= 0) return 0;
    if (g_stdinAt == g_stdin.size()) {
        Send(GsFrameType::StdinWanted, gsbridge::EncodeInt(std::max(length, kStdinPiece)));
        GsFrame reply = Receive();
        if (reply.type != GsFrameType::StdinData || reply.payload.size() > size_t(std::max(length, kStdinPiece)))
            Die(4);
        g_stdin = std::move(reply.payload);
        g_stdinAt = 0;
        if (g_stdin.empty()) return 0;  // end of file
    }
    const size_t count = std::min(size_t(length), g_stdin.size() - g_stdinAt);
    g_stdin.copy(buffer, count, g_stdinAt);
    g_stdinAt += count;
    return int(count);
}

int StdoutFn(void*, const char* text, int length) {
    if (length > 0) Send(GsFrameType::Stdout, std::string_view(text, size_t(length)));
    return length;
}

int StderrFn(void*, const char* text, int length) {
    if (length > 0) Send(GsFrameType::Stderr, std::string_view(text, size_t(length)));
    return length;
}

bool ReadInt(const std::string& payload, int32_t& value) {
    return payload.size() >= 4 && gsbridge::DecodeInt(std::string_view(payload).substr(0, 4), value);
}

int InitWithArgs(void* instance, const std::string& payload) {
    std::vector<std::string> args;
    size_t start = 0;
    while (start < payload.size()) {
        size_t end = payload.find('\0', start);
        if (end == std::string::npos) return gs_error_rangecheck;
        args.push_back(payload.substr(start, end - start));
        start = end + 1;
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    return gsapi_init_with_args(instance, int(argv.size()), argv.data());
}

// Ghostscript allocates and frees large blocks all through its start-up and
// every page. With the C library's defaults each is handed back to the kernel and
// faulted in again when the next comes (a third of the interpreter's start-up);
// the process lives for one load, so it keeps what it had and grows in larger steps.
void KeepFreedMemory() {
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 128 << 20);
    ::mallopt(M_TOP_PAD, 16 << 20);
}

// The forked spawner becomes a job's interpreter: it takes the job's pipes in
// place of the spawner's socket, and its folder and limits, before it reads a
// frame of the job. It goes with the spawner, which goes with the library's host.
void BecomeJob(pid_t spawner, int commands, int events, const gsbridge::GsJobRights& rights) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    g_released.clear();
    if (g_spare.channel >= 0) ::close(g_spare.channel);
    g_spare = {};
    ::signal(SIGCHLD, SIG_DFL);
    ::sigprocmask(SIG_SETMASK, &g_waitMask, nullptr);
    if (::getppid() != spawner) Die(127);
    if (::dup2(commands, kCommands) < 0 || ::dup2(events, kEvents) < 0) Die(127);
    ::close(commands);
    ::close(events);
    g_socket = false;
    g_reader = GsFrameReader(kMaxCommand);
    g_stdin.clear();
    g_stdinAt = 0;
    for (const char* name : {"TMP", "TEMP"}) ::unsetenv(name);
    if (::setenv("TMPDIR", rights.folder.c_str(), 1) != 0 || !gsbridge::EnterJobRights(rights)) Die(127);
}

// In the spare: its job, or its end when the spawner gives it up.
void AwaitJob(pid_t spawner, int channel) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != spawner) Die(127);
    char payload[8192];
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))];
    iovec data{payload, sizeof payload};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t n;
    do {
        n = ::recvmsg(channel, &message, MSG_CMSG_CLOEXEC);
    } while (n < 0 && errno == EINTR);
    const cmsghdr* part = n > 0 ? CMSG_FIRSTHDR(&message) : nullptr;
    gsbridge::GsJobRights rights;
    if (part == nullptr || part->cmsg_level != SOL_SOCKET || part->cmsg_type != SCM_RIGHTS ||
        part->cmsg_len != CMSG_LEN(2 * sizeof(int)) || (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) ||
        !gsbridge::DecodeJobRights(std::string_view(payload, size_t(n)), rights))
        Die(0);
    int pipes[2];
    std::memcpy(pipes, CMSG_DATA(part), sizeof pipes);
    ::close(channel);
    BecomeJob(spawner, pipes[0], pipes[1], rights);
}

// Forks the spare if there is none; it returns as its job's interpreter.
void ForkSpare() {
    if (g_spare.pid > 0) return;
    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, channel) != 0) return;
    const pid_t spawner = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        AwaitJob(spawner, channel[1]);
        return;
    }
    ::close(channel[1]);
    if (pid < 0) ::close(channel[0]);
    else g_spare = {pid, channel[0]};
}

// Hands the job to the spare; false (and the spare is given up) when it cannot take it.
bool HandToSpare(const std::string& payload, int commands, int events) {
    if (g_spare.pid <= 0) return false;
    const int pipes[2] = {commands, events};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof pipes)] = {};
    iovec data{const_cast<char*>(payload.data()), payload.size()};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* part = CMSG_FIRSTHDR(&message);
    part->cmsg_level = SOL_SOCKET;
    part->cmsg_type = SCM_RIGHTS;
    part->cmsg_len = CMSG_LEN(sizeof pipes);
    std::memcpy(CMSG_DATA(part), pipes, sizeof pipes);
    const bool taken = ::sendmsg(g_spare.channel, &message, MSG_NOSIGNAL) == ssize_t(payload.size());
    ::close(g_spare.channel);
    if (!taken) {
        ::kill(g_spare.pid, SIGKILL);
        g_released.push_back(g_spare.pid);
    }
    g_spare = {};
    return taken;
}

// Spawn: the new process's pid (or -errno) in the spawner; 0 in the job's process.
int Spawn(const std::string& payload) {
    gsbridge::GsJobRights rights;
    if (g_passed.size() != 2 || !gsbridge::DecodeJobRights(payload, rights)) Die(4);
    const int commands = g_passed[0], events = g_passed[1];
    g_passed.clear();
    const pid_t spare = g_spare.pid;
    pid_t pid;
    if (HandToSpare(payload, commands, events)) {
        pid = spare;
    } else {
        const pid_t spawner = ::getpid();
        pid = ::fork();
        if (pid == 0) {
            BecomeJob(spawner, commands, events, rights);
            return 0;
        }
    }
    const int error = errno;
    ::close(commands);
    ::close(events);
    return pid > 0 ? int(pid) : -error;
}

// Reap: the wait status of a spawned process, -1 while it runs, -2 for a pid
// that is no child of the spawner's. Released: 0, and the process is collected
// when it has gone.
int Reap(const std::string& payload) {
    int32_t pid = 0;
    if (payload.size() != 5 || !ReadInt(payload, pid) || payload[4] < 0 || payload[4] > 2) Die(4);
    if (pid <= 0) return -2;
    const bool release = payload[4] == 2;
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(pid, &status, payload[4] == 1 ? 0 : WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (release) {
        if (done == 0) g_released.push_back(pid);
        return done >= 0 ? 0 : -2;
    }
    return done == pid ? status : done == 0 ? -1 : -2;
}

}  // namespace

int main() {
    KeepFreedMemory();
    ::signal(SIGPIPE, SIG_IGN);
    struct stat commands;
    g_socket = ::fstat(kCommands, &commands) == 0 && S_ISSOCK(commands.st_mode);
    if (g_socket) WatchChildren();
    void* instance = nullptr;
    if (gsapi_new_instance(&instance, nullptr) < 0) return 2;
    gsapi_set_stdio_with_handle(instance, StdinFn, StdoutFn, StderrFn, nullptr);
    gsapi_set_arg_encoding(instance, GS_ARG_ENCODING_UTF8);
    for (;;) {
        GsFrame command = Receive();
        int exitCode = 0;
        int32_t type = 0;
        int code = 0;
        switch (command.type) {
        case GsFrameType::InitArgs: code = InitWithArgs(instance, command.payload); break;
        case GsFrameType::PurgePaths:
            if (ReadInt(command.payload, type)) gsapi_purge_control_paths(instance, type);
            else code = gs_error_rangecheck;
            break;
        case GsFrameType::AddPath:
            code = ReadInt(command.payload, type) ? gsapi_add_control_path(instance, type, command.payload.c_str() + 4)
                                                  : gs_error_rangecheck;
            break;
        case GsFrameType::RunString: code = gsapi_run_string(instance, command.payload.c_str(), 0, &exitCode); break;
        case GsFrameType::RunBegin: code = gsapi_run_string_begin(instance, 0, &exitCode); break;
        case GsFrameType::RunContinue:
            code = gsapi_run_string_continue(instance, command.payload.data(), unsigned(command.payload.size()), 0,
                                             &exitCode);
            break;
        case GsFrameType::RunEnd: code = gsapi_run_string_end(instance, 0, &exitCode); break;
        case GsFrameType::Spawn:
            if (!g_socket) Die(4);
            code = Spawn(command.payload);
            if (code == 0) continue;  // the job's process: the spawner answers
            // The next job's interpreter is forked once this one's pid is out; in
            // that spare the loop goes on as the job's interpreter.
            Send(GsFrameType::Result, gsbridge::EncodeInt(code));
            ForkSpare();
            continue;
        case GsFrameType::Reap:
            if (!g_socket) Die(4);
            code = Reap(command.payload);
            break;
        case GsFrameType::Quit:
            code = gsapi_exit(instance);
            gsapi_delete_instance(instance);
            Send(GsFrameType::Result, gsbridge::EncodeInt(code));
            return 0;
        default: Die(4);
        }
        Send(GsFrameType::Result, gsbridge::EncodeInt(code));
    }
}
