#include "riplib/kit/gsbridge/GsSpawner.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace gsbridge {

namespace {

// The spawner's end of the host is found again by its name, which no one can
// connect to (the socket does not listen): the host's pid, the file this code
// was loaded from (another copy of it in the host keeps its own spawners), the
// spawner's pid and what it was started with.
const char kNamePrefix[] = "kelv3nt-gs/";

std::string Hash(const std::string& text) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%zx", std::hash<std::string>()(text));
    return hex;
}

// The names of this code's spawners in this process begin so.
std::string OwnPrefix() {
    Dl_info info{};
    const bool known = ::dladdr(reinterpret_cast<void*>(&OwnPrefix), &info) != 0 && info.dli_fname != nullptr;
    return kNamePrefix + std::to_string(::getpid()) + "/" + Hash(known ? info.dli_fname : "") + "/";
}

socklen_t AddressOf(const std::string& name, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // An abstract name: nothing in the file system.
    const size_t length = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), length);
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// The abstract name a descriptor of this process is bound to; empty when none.
std::string BoundName(int fd) {
    sockaddr_un address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sun_family != AF_UNIX ||
        length <= offsetof(sockaddr_un, sun_path) + 1 || address.sun_path[0] != '\0')
        return {};
    return std::string(address.sun_path + 1, length - offsetof(sockaddr_un, sun_path) - 1);
}

// What a spawner was started with, as its channel's name says it.
std::string KeyFor(const std::string& program, const std::string& initArgs, const GsPreparation& preparation) {
    return Hash(program + '\0' + initArgs + '\0' + preparation.key);
}

GsSpawner g_spawner;

}  // namespace

GsSpawner::~GsSpawner() {
    // The library is unloaded: the spawner stays for the next load.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_owner == ::getpid()) m_process.Release();
    else Drop();
}

GsSpawner* GsSpawner::For(const std::string& program, const std::string& initArgs, const GsPreparation& preparation,
                          std::string& error) {
    GsSpawner& spawner = g_spawner;
    std::lock_guard<std::mutex> lock(spawner.m_mutex);
    const std::string key = KeyFor(program, initArgs, preparation);
    if (!spawner.Running(key)) {
        if (!spawner.Launch(program, initArgs, preparation, key, error)) return nullptr;
        spawner.m_startedHere = true;
    }
    return &spawner;
}

GsSpawner* GsSpawner::Running(const std::string& program, const std::string& initArgs,
                              const GsPreparation& preparation) {
    GsSpawner& spawner = g_spawner;
    std::lock_guard<std::mutex> lock(spawner.m_mutex);
    return spawner.Running(KeyFor(program, initArgs, preparation)) ? &spawner : nullptr;
}

GsSpawner* GsSpawner::Start(const std::string& program, const std::string& initArgs, const GsPreparation& preparation,
                            std::string& error) {
    GsSpawner& spawner = g_spawner;
    std::lock_guard<std::mutex> lock(spawner.m_mutex);
    const std::string key = KeyFor(program, initArgs, preparation);
    if (spawner.Running(key)) {
        // Another load's, whose start-up is that load's to make.
        error = "a spawner runs already";
        return nullptr;
    }
    if (!spawner.Begin(program, key, error)) return nullptr;
    spawner.m_key = key;
    spawner.m_startedHere = true;
    return &spawner;
}

bool GsSpawner::StartUp(const std::string& initArgs, const GsPreparation& preparation,
                        const std::vector<std::string>& resources, std::string& error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<GsFrame> startUp = {{GsFrameType::InitArgs, initArgs}};
    for (GsFrame& command : PreparationCommands(preparation, resources, true)) startUp.push_back(std::move(command));
    if (m_process.Post(GsFrameType::Ahead, EncodeCommands(startUp))) return true;
    error = "its start-up could not be sent: " + m_process.reason();
    m_key.clear();
    return false;
}

void GsSpawner::Stop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_process.Kill();
    m_key.clear();
}

void GsSpawner::Guard(const std::string& folder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_process.Post(GsFrameType::Guard, folder);
}

bool GsSpawner::Running(const std::string& key) {
    // A forked copy of the host has its parent's spawner, which is not its child.
    if (m_owner != ::getpid()) Drop();
    if (m_process.running() && m_key != key) {
        m_process.End();
        m_key.clear();
    }
    return m_process.running() || Find(key);
}

void GsSpawner::Drop() {
    if (m_process.channel() >= 0) ::close(m_process.channel());
    m_process.Release();
    m_key.clear();
    m_owner = ::getpid();
}

// The spawner an earlier load of the library left; one started with other
// arguments is ended.
bool GsSpawner::Find(const std::string& key) {
    const std::string prefix = OwnPrefix();
    DIR* fds = ::opendir("/proc/self/fd");
    if (fds == nullptr) return false;
    std::vector<std::pair<int, std::string>> found;
    while (const dirent* entry = ::readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(fds)) continue;
        std::string name = BoundName(int(fd));
        if (name.compare(0, prefix.size(), prefix) == 0) found.emplace_back(int(fd), name.substr(prefix.size()));
    }
    ::closedir(fds);
    bool adopted = false;
    for (const auto& [fd, rest] : found) {
        const size_t slash = rest.find('/');
        const pid_t pid = pid_t(std::atol(rest.c_str()));
        if (slash == std::string::npos || pid <= 0) continue;
        if (!adopted && rest.compare(slash + 1, std::string::npos, key) == 0) {
            m_process.Adopt(pid, fd, fd);
            m_key = key;
            adopted = true;
        } else {
            // Started for other arguments: ended.
            GsProcess other;
            other.Adopt(pid, fd, fd);
            other.End();
        }
    }
    return adopted;
}

bool GsSpawner::Begin(const std::string& program, const std::string& key, std::string& error) {
    if (!m_process.StartSpawner(program, error)) return false;
    sockaddr_un address;
    const socklen_t length = AddressOf(OwnPrefix() + std::to_string(m_process.pid()) + "/" + key, address);
    if (::bind(m_process.channel(), reinterpret_cast<sockaddr*>(&address), length) != 0) {
        error = std::string("its channel cannot be named: ") + std::strerror(errno);
        m_process.Kill();
        return false;
    }
    return true;
}

bool GsSpawner::Launch(const std::string& program, const std::string& initArgs, const GsPreparation& preparation,
                       const std::string& key, std::string& error) {
    if (!Begin(program, key, error)) return false;
    int code = 0;
    // Ghostscript's start-up, which each job's interpreter would otherwise run anew.
    const GsProcess::Outcome outcome = m_process.Call(GsFrameType::InitArgs, initArgs, GsProcess::Events(), code);
    if (outcome != GsProcess::Outcome::Done || code < 0) {
        error = outcome == GsProcess::Outcome::Done ? "its start-up failed with code " + std::to_string(code)
                                                    : m_process.reason();
        m_process.Kill();
        return false;
    }
    // What every job's interpreter would otherwise make anew before its job.
    const GsCommand command = [this](GsFrameType type, std::string_view payload, std::string* out) {
        GsProcess::Events events;
        if (out != nullptr) events.out = [out](std::string_view text) { out->append(text); };
        int result = 0;
        return m_process.Call(type, payload, events, result) == GsProcess::Outcome::Done ? result : kCommandLost;
    };
    if (!Prepare(command, preparation, true)) {
        error = m_process.running() ? "its preparation failed" : m_process.reason();
        m_process.Kill();
        return false;
    }
    m_key = key;
    return true;
}

// A spawner forks at once; one at its start-up answers once it has made it, a
// fraction of a second after its start. One that has not answered in this long
// is not going to.
constexpr std::chrono::seconds kMostAnswerWait(30);

bool GsSpawner::Fork(GsFrameType type, const std::string& payload, GsProcess& job, int& answer, std::string& text,
                     std::string& error, const std::function<bool()>& cancel) {
    int commands[2], events[2];
    if (!GsProcess::OpenChannelPipes(commands, events, error)) return false;
    GsProcess::Outcome outcome;
    bool cancelled = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        GsProcess::Events reply;
        reply.out = [&text](std::string_view part) { text.append(part); };
        const auto last = std::chrono::steady_clock::now() + kMostAnswerWait;
        reply.stop = [&] {
            cancelled = cancel && cancel();
            return cancelled || std::chrono::steady_clock::now() >= last;
        };
        outcome = m_process.running() ? m_process.Call(type, payload, reply, answer, {commands[0], events[1]})
                                      : GsProcess::Outcome::Died;
        if (outcome != GsProcess::Outcome::Done) m_key.clear();
    }
    ::close(commands[0]);
    ::close(events[1]);
    if (outcome != GsProcess::Outcome::Done || answer <= 0) {
        if (outcome == GsProcess::Outcome::Stopped)
            error = cancelled ? "the wait for the spawner was cancelled"
                              : "the spawner did not answer within " + std::to_string(kMostAnswerWait.count()) + " s";
        else if (outcome != GsProcess::Outcome::Done) error = "the spawner is gone: " + m_process.reason();
        ::close(commands[1]);
        ::close(events[0]);
        return outcome == GsProcess::Outcome::Done;
    }
    job.Kill();
    job.Adopt(pid_t(answer), commands[1], events[0], this);
    return true;
}

bool GsSpawner::Spawn(const GsJobRights& rights, GsProcess& job, std::string& error, const GsJobSetup& next,
                      const std::function<bool()>& cancel) {
    int pid = 0;
    std::string text;
    if (!Fork(GsFrameType::Spawn, EncodeField(EncodeJobRights(rights)) + EncodeJobSetup(next), job, pid, text, error,
              cancel))
        return false;
    if (pid <= 0) error = std::string("fork: ") + std::strerror(-pid);
    return pid > 0;
}

GsSpawner::Taken GsSpawner::Take(const std::string& key, const GsJobRights& rights, const GsJobSetup& next,
                                 GsProcess& job, std::string& folder, std::string& error,
                                 const std::function<bool()>& cancel) {
    int pid = 0;
    folder.clear();
    const std::string payload = EncodeField(key) + EncodeField(EncodeJobRights(rights)) + EncodeJobSetup(next);
    if (!Fork(GsFrameType::Take, payload, job, pid, folder, error, cancel)) return Taken::Failed;
    if (pid > 0 && !folder.empty()) return Taken::Yes;
    if (pid > 0) job.Kill();  // the spawner took the job without saying where: it is not used
    folder.clear();
    return Taken::None;
}

void GsSpawner::Release(pid_t pid) {
    std::lock_guard<std::mutex> lock(m_mutex);
    int code = 0;
    // A spawner that is gone has taken its children with it.
    if (m_process.running())
        m_process.Call(GsFrameType::Reap, EncodeInt(int32_t(pid)) + char(2), GsProcess::Events(), code);
}

GsSpawner::Reaped GsSpawner::Reap(pid_t pid, bool wait, int& status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    int code = 0;
    if (!m_process.running() || m_process.Call(GsFrameType::Reap, EncodeInt(int32_t(pid)) + char(wait ? 1 : 0),
                                               GsProcess::Events(), code) != GsProcess::Outcome::Done)
        return Reaped::Unknown;  // the spawner is gone, and its children with it
    if (code == -1) return Reaped::Running;
    if (code < 0) return Reaped::Unknown;
    status = code;
    return Reaped::Ended;
}

}  // namespace gsbridge
