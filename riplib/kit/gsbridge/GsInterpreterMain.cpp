// kelv3nt-gs: the interpreter process of one load of the RIP library. It holds a
// Ghostscript instance and does what the library's frames say (standard input);
// everything Ghostscript writes or wants to read goes back as frames (standard
// output). It trusts nothing but its own pipes: any frame out of place ends it.
//
// Started as a spawner, it holds an instance whose start-up has run and that
// never runs a job: each Spawn frame forks it into a job's interpreter, which
// takes the job's pipes and rights before it reads anything, and runs one load.
// The next job's interpreter is forked ahead and may make its job's set-up in a
// folder made for that job (GsJobSetup) before a Take frame hands it the job.
// A spawner may make its start-up while no load waits for it (Ahead frames).
#include <dlfcn.h>
#include <fcntl.h>
#include <ghostscript/iapi.h>
#include <ghostscript/ierrors.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "riplib/kit/gsbridge/GsChannel.h"
#include "riplib/kit/gsbridge/GsJobRights.h"
#include "riplib/kit/gsbridge/GsJobSetup.h"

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
// ends and rights, and takes them before it reads anything of the job. With a
// set-up, it first makes it in the folder the spawner made for its job, which is
// the spawner's to remove until a job is handed over.
struct Spare {
    pid_t pid = -1;
    int channel = -1;  // the spawner's end
    std::string folder;
    std::string key;     // its set-up's (GsJobSetup)
    bool ready = false;  // it said so: its set-up is made
    int lock = -1;       // the folder's lock: it is in use
};
Spare g_spare;

// The private folders of the jobs: those of the jobs forked here (with their pids) and of a job
// the host started itself (Guard, no pid). Each is its load's, which removes it at its end; a
// host that goes first (killed) closes the channel while they are there, and the spawner then
// ends those jobs and removes their folders, so that nothing of them stays on disk. Only the
// folders the library names as its own ("kelv3nt-...") are kept here.
struct JobFolder {
    pid_t pid = 0;
    std::string folder;
    int lock = -1;  // a spare's folder's lock, kept while the job works there
    bool collected = false;
};
std::vector<JobFolder> g_jobFolders;

void KeepJobFolder(pid_t pid, const std::string& folder, int lock = -1) {
    // A folder its load has removed is forgotten.
    std::erase_if(g_jobFolders, [](const JobFolder& job) {
        struct stat info;
        if (::lstat(job.folder.c_str(), &info) == 0) return false;
        if (job.lock >= 0) ::close(job.lock);
        return true;
    });
    const size_t slash = folder.rfind('/');
    const bool own = slash != std::string::npos && folder.compare(slash + 1, 8, "kelv3nt-") == 0;
    if (own) g_jobFolders.push_back({pid, folder, lock, false});
    else if (lock >= 0) ::close(lock);
}

void JobCollected(pid_t pid) {
    for (JobFolder& job : g_jobFolders)
        if (job.pid == pid) job.collected = true;
}

// The host is gone: its jobs end, and their folders go once nothing writes there.
void RemoveJobFolders() {
    for (JobFolder& job : g_jobFolders) {
        if (job.pid > 0 && !job.collected) {
            ::kill(job.pid, SIGKILL);
            while (::waitpid(job.pid, nullptr, 0) < 0 && errno == EINTR) {}
        }
        std::error_code ignored;
        std::filesystem::remove_all(job.folder, ignored);
        if (job.lock >= 0) ::close(job.lock);
    }
    g_jobFolders.clear();
}

// A shared lock on a folder says that a live process works in it: a clean-up of what killed
// hosts left takes only folders it can lock alone. -1 when it cannot be had.
int LockFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_SH) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
void* g_instance = nullptr;
// A spare making its set-up has no one to talk to yet: what Ghostscript writes
// is dropped and its standard input is empty.
bool g_alone = false;

// Ghostscript's start-up has run; a spawner forks nothing before.
bool g_startedUp = false;
// A Spawn or Take has come: the spawner's start-up is over.
bool g_forked = false;

// The spare's name while it waits, so it is told from the jobs' interpreters.
const char kSpareName[] = "kelv3nt-spare";
const char kJobName[] = "kelv3nt-gs";

// The signal mask a spawner waits for commands with: SIGCHLD, blocked otherwise,
// wakes it to collect a released child.
sigset_t g_waitMask;

[[noreturn]] void Die(int code) { ::_exit(code); }

void CollectReleased() {
    std::erase_if(g_released, [](pid_t pid) {
        if (::waitpid(pid, nullptr, WNOHANG) == 0) return false;
        JobCollected(pid);
        return true;
    });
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

void Send(GsFrameType type, std::string_view payload) {
    if (!g_alone) WriteAll(gsbridge::EncodeFrame(type, payload));
}

void DropSpare();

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
        if (n <= 0) {
            // The library's host is gone: what its jobs and the spare made ahead for it left
            // goes too.
            RemoveJobFolders();
            DropSpare();
            Die(3);
        }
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
    if (length <= 0 || g_alone) return 0;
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

// Ghostscript's library, loaded when the process first needs it: a job's
// interpreter at once, a spawner at its start-up, which a host's first job does
// not wait for (a host of one job may end before: it never loads the library).
struct GsApi {
    decltype(&gsapi_new_instance) new_instance = nullptr;
    decltype(&gsapi_set_stdio_with_handle) set_stdio_with_handle = nullptr;
    decltype(&gsapi_set_arg_encoding) set_arg_encoding = nullptr;
    decltype(&gsapi_init_with_args) init_with_args = nullptr;
    decltype(&gsapi_purge_control_paths) purge_control_paths = nullptr;
    decltype(&gsapi_add_control_path) add_control_path = nullptr;
    decltype(&gsapi_run_string) run_string = nullptr;
    decltype(&gsapi_run_string_begin) run_string_begin = nullptr;
    decltype(&gsapi_run_string_continue) run_string_continue = nullptr;
    decltype(&gsapi_run_string_end) run_string_end = nullptr;
    decltype(&gsapi_exit) exit = nullptr;
    decltype(&gsapi_delete_instance) delete_instance = nullptr;
};
GsApi g_gs;

// The library and the instance; false when either cannot be had.
bool LoadGhostscript() {
    if (g_instance != nullptr) return true;
    // Every symbol is bound now: a job forked from a spawner would otherwise
    // bind each function at its first call, writing into a page then copied
    // for that job alone.
    void* library = ::dlopen(KELV_GS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    bool found = true;
    auto bind = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
        found = found && function != nullptr;
    };
    bind(g_gs.new_instance, "gsapi_new_instance");
    bind(g_gs.set_stdio_with_handle, "gsapi_set_stdio_with_handle");
    bind(g_gs.set_arg_encoding, "gsapi_set_arg_encoding");
    bind(g_gs.init_with_args, "gsapi_init_with_args");
    bind(g_gs.purge_control_paths, "gsapi_purge_control_paths");
    bind(g_gs.add_control_path, "gsapi_add_control_path");
    bind(g_gs.run_string, "gsapi_run_string");
    bind(g_gs.run_string_begin, "gsapi_run_string_begin");
    bind(g_gs.run_string_continue, "gsapi_run_string_continue");
    bind(g_gs.run_string_end, "gsapi_run_string_end");
    bind(g_gs.exit, "gsapi_exit");
    bind(g_gs.delete_instance, "gsapi_delete_instance");
    void* instance = nullptr;
    if (!found || g_gs.new_instance(&instance, nullptr) < 0) return false;
    g_instance = instance;
    g_gs.set_stdio_with_handle(g_instance, StdinFn, StdoutFn, StderrFn, nullptr);
    g_gs.set_arg_encoding(g_instance, GS_ARG_ENCODING_UTF8);
    return true;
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
    const int code = g_gs.init_with_args(instance, int(argv.size()), argv.data());
    if (code >= 0) g_startedUp = true;
    return code;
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
    ::prctl(PR_SET_NAME, kJobName);
    g_released.clear();
    // The spawner's spare is the spawner's: its folder is not this job's to remove.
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

// In the spare: its set-up, made in the folder made for its job, where it then
// waits (its job's limits come with the job).
bool MakeSetup(const gsbridge::GsJobSetup& setup) {
    g_alone = true;
    for (const char* name : {"TMP", "TEMP"}) ::unsetenv(name);
    bool made = ::chdir(setup.folder.c_str()) == 0 && ::setenv("TMPDIR", setup.folder.c_str(), 1) == 0;
    for (const GsFrame& command : setup.commands) {
        int32_t type = 0;
        int exitCode = 0;
        if (!made) break;
        if (command.type == GsFrameType::AddPath)
            made = ReadInt(command.payload, type) &&
                   g_gs.add_control_path(g_instance, type, command.payload.c_str() + 4) >= 0;
        else made = g_gs.run_string(g_instance, command.payload.c_str(), 0, &exitCode) >= 0;
    }
    g_alone = false;
    return made;
}

// While the spawner makes its start-up with no load waiting for it, a host that
// ends meanwhile ends it at once, not after a start-up made for no one: the
// channel signals what happens on it (SIGIO), and the handler looks whether the
// host's end has closed. (No thread watches it: a process that has had one
// takes locks in every allocation ever after, and so would every job forked
// from it.)
void OnChannel(int) {
    const int saved = errno;
    struct pollfd channel = {kCommands, POLLRDHUP, 0};
    if (::poll(&channel, 1, 0) > 0 && (channel.revents & (POLLRDHUP | POLLHUP | POLLERR))) ::_exit(3);
    errno = saved;
}

class HangUpWatch {
  public:
    HangUpWatch() {
        struct sigaction action {};
        action.sa_handler = OnChannel;
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGIO, &action, &m_previous);
        m_flags = ::fcntl(kCommands, F_GETFL);
        ::fcntl(kCommands, F_SETOWN, ::getpid());
        ::fcntl(kCommands, F_SETFL, m_flags | O_ASYNC);
        OnChannel(0);  // gone before the watch began
    }
    ~HangUpWatch() {
        // A signal raised before the flag is cleared is taken at the call's return.
        ::fcntl(kCommands, F_SETFL, m_flags);
        ::sigaction(SIGIO, &m_previous, nullptr);
    }
    HangUpWatch(const HangUpWatch&) = delete;
    HangUpWatch& operator=(const HangUpWatch&) = delete;

  private:
    struct sigaction m_previous {};
    int m_flags = 0;
};

constexpr int kStartUpPauseMs = 50;

// Ahead: commands of the spawner's start-up, made alone (what Ghostscript
// writes is dropped, its standard input is empty); false at the first that fails.
bool MakeAhead(const std::string& payload) {
    GsFrameReader reader(kMaxCommand);
    reader.Append(payload.data(), payload.size());
    const HangUpWatch watch;
    // A host's first load gives its spawner the start-up as it ends; a host of
    // one job ends a moment later, and the spawner with it: it waits that
    // moment before loading Ghostscript, unless a job is asked for sooner.
    struct pollfd channel = {kCommands, POLLIN, 0};
    if (g_reader.empty()) ::poll(&channel, 1, kStartUpPauseMs);
    if (!LoadGhostscript()) return false;
    g_alone = true;
    bool made = true;
    GsFrame command;
    GsFrameReader::Status status = GsFrameReader::Status::NeedMore;
    while (made && (status = reader.Next(command)) == GsFrameReader::Status::Frame) {
        int32_t type = 0;
        int exitCode = 0;
        switch (command.type) {
        case GsFrameType::InitArgs: made = InitWithArgs(g_instance, command.payload) >= 0; break;
        case GsFrameType::PurgePaths:
            made = ReadInt(command.payload, type);
            if (made) g_gs.purge_control_paths(g_instance, type);
            break;
        case GsFrameType::AddPath:
            made = ReadInt(command.payload, type) &&
                   g_gs.add_control_path(g_instance, type, command.payload.c_str() + 4) >= 0;
            break;
        case GsFrameType::RunString:
            made = g_gs.run_string(g_instance, command.payload.c_str(), 0, &exitCode) >= 0;
            break;
        default: Die(4);
        }
    }
    g_alone = false;
    if (made && (status != GsFrameReader::Status::NeedMore || !reader.empty())) Die(4);
    return made;
}

// What a small job's interpreter takes of its heap beyond what it shares with
// the spawner: the page's and the init file's objects, from the heap's top.
constexpr size_t kHeapAhead = 1 << 20;

// In the spare: the pages at the top of the heap, where the job's first
// allocations go, are faulted in while it waits. Each page a job touches first
// costs it a fault (tens of microseconds on a virtual machine); made here in one
// call, they cost a fraction of that and none of the job's time.
void FaultInHeapTop() {
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    char* const end = static_cast<char*>(::sbrk(0));
    // The top chunk, which the heap grows from, ends the heap.
    const uintptr_t top = reinterpret_cast<uintptr_t>(end) - mallinfo2().keepcost;
    char* const from = reinterpret_cast<char*>((top + page - 1) / page * page);
    if (from < end) ::madvise(from, std::min(kHeapAhead, size_t(end - from)), MADV_POPULATE_WRITE);
}

// In the spare: its set-up, then its job, or its end when the spawner gives it up.
void AwaitJob(pid_t spawner, int channel, const gsbridge::GsJobSetup& setup) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::prctl(PR_SET_NAME, kSpareName);
    if (::getppid() != spawner) Die(127);
    // A spare with a set-up says when it has made it; the spawner hands it a job
    // only after reading that (a message left unread when it closes its end would
    // reset the channel, job and all). One without is handed a job at any time.
    if (!setup.folder.empty() && !MakeSetup(setup)) Die(5);
    FaultInHeapTop();
    const char ready = 'r';
    if (!setup.folder.empty() && ::send(channel, &ready, 1, MSG_NOSIGNAL) != 1) Die(5);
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
    // A spare with a set-up takes its job in the folder it was made for alone.
    if (!setup.folder.empty() && rights.folder != setup.folder) Die(4);
    BecomeJob(spawner, pipes[0], pipes[1], rights);
}

// Forks the spare if there is none, with the set-up in a folder made for it (none
// when the name is taken); it returns as its job's interpreter.
void ForkSpare(const gsbridge::GsJobSetup& next) {
    if (g_spare.pid > 0) return;
    gsbridge::GsJobSetup setup = next;
    if (!setup.folder.empty() && ::mkdir(setup.folder.c_str(), 0700) != 0) setup = {};
    const int lock = setup.folder.empty() ? -1 : LockFolder(setup.folder);
    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, channel) != 0) {
        if (!setup.folder.empty()) ::rmdir(setup.folder.c_str());
        if (lock >= 0) ::close(lock);
        return;
    }
    const pid_t spawner = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        AwaitJob(spawner, channel[1], setup);
        return;
    }
    ::close(channel[1]);
    if (pid < 0) {
        ::close(channel[0]);
        if (!setup.folder.empty()) ::rmdir(setup.folder.c_str());
        if (lock >= 0) ::close(lock);
    } else {
        g_spare = {pid, channel[0], setup.folder, setup.key, false, lock};
    }
}

// Ends the spare, and removes its folder once it has gone (it writes there no more).
void DropSpare() {
    if (g_spare.pid <= 0) return;
    ::kill(g_spare.pid, SIGKILL);
    ::close(g_spare.channel);
    while (::waitpid(g_spare.pid, nullptr, 0) < 0 && errno == EINTR) {}
    if (!g_spare.folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(g_spare.folder, ignored);
    }
    if (g_spare.lock >= 0) ::close(g_spare.lock);
    g_spare = {};
}

// A spare at its set-up is waited for this long at most: the set-up takes a few
// milliseconds, and a job that waited in vain is forked as any other.
constexpr int kSetupWaitMs = 2000;

// Whether the spare has made its set-up, waiting for it a while; a spare that
// failed it is dropped.
bool SpareReady() {
    if (g_spare.pid <= 0) return false;
    if (g_spare.ready) return true;
    struct pollfd channel = {g_spare.channel, POLLIN, 0};
    int polled;
    do {
        polled = ::poll(&channel, 1, kSetupWaitMs);
    } while (polled < 0 && errno == EINTR);
    char ready = 0;
    const ssize_t n = polled > 0 ? ::recv(g_spare.channel, &ready, 1, MSG_DONTWAIT) : -1;
    if (n == 1) g_spare.ready = true;
    else DropSpare();
    return g_spare.ready;
}

// Hands the job, whose folder that is, to the spare; false (and the spare is dropped) when it
// cannot take it.
bool HandToSpare(const std::string& payload, int commands, int events, const std::string& folder) {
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
    if (::sendmsg(g_spare.channel, &message, MSG_NOSIGNAL) != ssize_t(payload.size())) {
        DropSpare();
        return false;
    }
    // A folder the spare was made in is its job's load's now; it is removed here only should the
    // host go first.
    ::close(g_spare.channel);
    KeepJobFolder(g_spare.pid, folder, g_spare.lock);
    g_spare = {};
    return true;
}

// The pipe ends passed with a Spawn or Take frame.
void TakePassed(int& commands, int& events) {
    if (g_passed.size() != 2) Die(4);
    commands = g_passed[0];
    events = g_passed[1];
    g_passed.clear();
}

// Spawn: the new process's pid (or -errno) in the spawner; 0 in the job's process.
// A spare without a set-up takes the job; one made for another job's folder stays.
int Spawn(const std::string& payload, gsbridge::GsJobSetup& next) {
    std::string_view rest = payload;
    std::string encoded;
    gsbridge::GsJobRights rights;
    if (!gsbridge::DecodeField(rest, encoded) || !gsbridge::DecodeJobRights(encoded, rights) ||
        !gsbridge::DecodeJobSetup(rest, next))
        Die(4);
    int commands, events;
    TakePassed(commands, events);
    const pid_t spare = g_spare.pid;
    pid_t pid;
    if (g_spare.folder.empty() && HandToSpare(gsbridge::EncodeJobRights(rights), commands, events, rights.folder)) {
        pid = spare;
    } else {
        const pid_t spawner = ::getpid();
        pid = ::fork();
        if (pid == 0) {
            BecomeJob(spawner, commands, events, rights);
            return 0;
        }
        if (pid > 0) KeepJobFolder(pid, rights.folder);
    }
    const int error = errno;
    ::close(commands);
    ::close(events);
    return pid > 0 ? int(pid) : -error;
}

// Take: the pid of the spare made ahead with the key's set-up, which takes the job
// in its folder (sent first); 0 when none was ready. A spare made for another
// set-up is dropped: the jobs now want this one.
int Take(const std::string& payload, gsbridge::GsJobSetup& next) {
    std::string_view rest = payload;
    std::string key, encoded;
    gsbridge::GsJobRights rights;
    if (!gsbridge::DecodeField(rest, key) || !gsbridge::DecodeField(rest, encoded) ||
        !gsbridge::DecodeJobRights(encoded, rights) || !gsbridge::DecodeJobSetup(rest, next))
        Die(4);
    int commands, events;
    TakePassed(commands, events);
    if (!g_spare.folder.empty() && g_spare.key != key) DropSpare();
    int pid = 0;
    if (!g_spare.folder.empty() && SpareReady()) {
        const pid_t spare = g_spare.pid;
        const std::string folder = g_spare.folder;
        rights.folder = folder;
        if (HandToSpare(gsbridge::EncodeJobRights(rights), commands, events, folder)) {
            Send(GsFrameType::Stdout, folder);
            pid = int(spare);
        }
    }
    ::close(commands);
    ::close(events);
    return pid;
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
    if (done == pid) JobCollected(pid);
    if (release) {
        if (done == 0) g_released.push_back(pid);
        return done >= 0 ? 0 : -2;
    }
    return done == pid ? status : done == 0 ? -1 : -2;
}

// The commands that run in Ghostscript's instance (an Ahead loads it itself).
bool UsesGhostscript(GsFrameType type) {
    switch (type) {
    case GsFrameType::InitArgs:
    case GsFrameType::PurgePaths:
    case GsFrameType::AddPath:
    case GsFrameType::RunString:
    case GsFrameType::RunBegin:
    case GsFrameType::RunContinue:
    case GsFrameType::RunEnd: return true;
    default: return false;
    }
}

}  // namespace

int main() {
    KeepFreedMemory();
    ::signal(SIGPIPE, SIG_IGN);
    struct stat commands;
    g_socket = ::fstat(kCommands, &commands) == 0 && S_ISSOCK(commands.st_mode);
    if (g_socket) WatchChildren();
    // A job's interpreter needs Ghostscript at once; a spawner at its start-up.
    else if (!LoadGhostscript()) return 2;
    void*& instance = g_instance;
    for (;;) {
        GsFrame command = Receive();
        int exitCode = 0;
        int32_t type = 0;
        int code = 0;
        if (UsesGhostscript(command.type) && !LoadGhostscript()) Die(2);
        switch (command.type) {
        case GsFrameType::InitArgs: code = InitWithArgs(instance, command.payload); break;
        case GsFrameType::PurgePaths:
            if (ReadInt(command.payload, type)) g_gs.purge_control_paths(instance, type);
            else code = gs_error_rangecheck;
            break;
        case GsFrameType::AddPath:
            code = ReadInt(command.payload, type) ? g_gs.add_control_path(instance, type, command.payload.c_str() + 4)
                                                  : gs_error_rangecheck;
            break;
        case GsFrameType::RunString: code = g_gs.run_string(instance, command.payload.c_str(), 0, &exitCode); break;
        case GsFrameType::RunBegin: code = g_gs.run_string_begin(instance, 0, &exitCode); break;
        case GsFrameType::RunContinue:
            code = g_gs.run_string_continue(instance, command.payload.data(), unsigned(command.payload.size()), 0,
                                            &exitCode);
            break;
        case GsFrameType::RunEnd: code = g_gs.run_string_end(instance, 0, &exitCode); break;
        case GsFrameType::Ahead:
            if (!g_socket || g_forked) Die(4);
            if (!MakeAhead(command.payload)) Die(5);
            continue;  // unanswered
        case GsFrameType::Spawn:
        case GsFrameType::Take: {
            if (!g_socket) Die(4);
            // A spawner whose load ended without giving it its start-up has
            // nothing to fork a job from.
            if (!g_startedUp) Die(5);
            g_forked = true;
            gsbridge::GsJobSetup next;
            code = command.type == GsFrameType::Spawn ? Spawn(command.payload, next) : Take(command.payload, next);
            if (command.type == GsFrameType::Spawn && code == 0) continue;  // the job's process: the spawner answers
            // The next job's interpreter is forked once this one's pid is out; in
            // that spare the loop goes on as the job's interpreter.
            Send(GsFrameType::Result, gsbridge::EncodeInt(code));
            ForkSpare(next);
            continue;
        }
        case GsFrameType::Reap:
            if (!g_socket) Die(4);
            code = Reap(command.payload);
            break;
        case GsFrameType::Guard:
            if (!g_socket) Die(4);
            KeepJobFolder(0, command.payload);
            continue;  // unanswered
        case GsFrameType::Quit:
            if (instance != nullptr) {
                code = g_gs.exit(instance);
                g_gs.delete_instance(instance);
            }
            Send(GsFrameType::Result, gsbridge::EncodeInt(code));
            return 0;
        default: Die(4);
        }
        Send(GsFrameType::Result, gsbridge::EncodeInt(code));
    }
}
