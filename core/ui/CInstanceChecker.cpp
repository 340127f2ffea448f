#include "core/ui/CInstanceChecker.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/mfc/CWinApp.h"

namespace {

// Requests: kind, data word, text length, exit code, then the text with its NUL.
enum RequestKind : std::uint32_t { kActivate = 1, kHandOver = 2, kQuit = 3 };
struct RequestHead {
    std::uint32_t kind;
    std::uint32_t data;
    std::uint32_t length;
    std::int32_t exitCode;
};

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads or writes all of n bytes before the deadline.
bool Transfer(int fd, void* buffer, std::size_t n, Clock::time_point deadline, bool write) {
    auto* p = static_cast<char*>(buffer);
    while (n > 0) {
        pollfd pfd{fd, static_cast<short>(write ? POLLOUT : POLLIN), 0};
        if (poll(&pfd, 1, RemainingMs(deadline)) <= 0) return false;
        ssize_t done = write ? ::send(fd, p, n, MSG_NOSIGNAL) : ::recv(fd, p, n, 0);
        if (done <= 0) {
            if (done < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            return false;
        }
        p += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

// The user's private folder for the socket: $XDG_RUNTIME_DIR, else a 0700 folder of ours
// under the temporary folder, refused when someone else owns it or others may enter it.
std::string RuntimeFolder() {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) return xdg;
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessaline-" + std::to_string(getuid());
    mkdir(folder.c_str(), 0700);
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077))
        return {};
    return folder;
}

bool PeerIsSameUser(int fd) {
    ucred cred{};
    socklen_t size = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == getuid();
}

sockaddr_un Address(const std::string& path, bool* fits) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    *fits = path.size() < sizeof addr.sun_path;
    if (*fits) std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return addr;
}

int OpenLockFile(const std::string& path) {
    return path.empty() ? -1 : ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// A peer's connection: closed when the last holder lets go (a request the window's thread never
// took is closed with its event).
struct PeerSocket {
    explicit PeerSocket(int fd) : fd(fd) {}
    ~PeerSocket() { ::close(fd); }
    PeerSocket(const PeerSocket&) = delete;
    PeerSocket& operator=(const PeerSocket&) = delete;
    const int fd;
};

}  // namespace

struct CInstanceChecker::Request {
    RequestHead head{};
    std::vector<char> text;  // a hand-over's text with its NUL
};

// The listening socket and its thread. Each peer of the same user has kPeerMs to send a whole,
// bounded request; all of them are read side by side, so a silent one holds up nobody. A whole
// request is queued for the window's thread, woken through a pipe, which posts it to the receiver
// (an event it drops when the checker goes first); the thread never touches a window or a Qt
// object, so all it shares with the window's thread is the queue under its lock.
class CInstanceChecker::Server {
  public:
    Server(CInstanceChecker& owner, int listenFd) : m_owner(owner), m_listenFd(listenFd) {
        if (::pipe2(m_ready, O_CLOEXEC | O_NONBLOCK) != 0) m_ready[0] = m_ready[1] = -1;
        else if (::pipe2(m_wake, O_CLOEXEC) != 0) m_wake[0] = m_wake[1] = -1;
        else {
            m_notifier = std::make_unique<QSocketNotifier>(m_ready[0], QSocketNotifier::Read);
            QObject::connect(m_notifier.get(), &QSocketNotifier::activated, &m_receiver, [this] { PostQueued(); });
            m_thread = std::thread([this] { Run(); });
        }
    }
    ~Server() {
        if (m_thread.joinable()) {
            const char stop = 0;
            while (::write(m_wake[1], &stop, 1) < 0 && errno == EINTR) {}
            m_thread.join();
        }
        m_notifier.reset();
        for (int fd : {m_wake[0], m_wake[1], m_ready[0], m_ready[1]})
            if (fd >= 0) ::close(fd);
        ::close(m_listenFd);
    }

    bool IsServing() const { return m_thread.joinable(); }

  private:
    // At most this many peers are read at once; more wait in the listening queue.
    static constexpr std::size_t kMaxPeers = 16;

    struct Peer {
        std::shared_ptr<PeerSocket> socket;
        Clock::time_point deadline;
        Request request;
        std::size_t got = 0;  // bytes of the head, then of the text
        bool headDone = false;
    };

    void Run() {
        std::vector<Peer> peers;
        std::vector<pollfd> fds;
        while (true) {
            fds.assign({{m_wake[0], POLLIN, 0}, {peers.size() < kMaxPeers ? m_listenFd : -1, POLLIN, 0}});
            int wait = -1;
            for (const Peer& peer : peers) {
                fds.push_back({peer.socket->fd, POLLIN, 0});
                const int left = RemainingMs(peer.deadline);
                wait = wait < 0 ? left : std::min(wait, left);
            }
            if (::poll(fds.data(), fds.size(), wait) < 0 && errno != EINTR) break;
            if (fds[0].revents) break;
            std::vector<Peer> kept;
            for (std::size_t i = 0; i < peers.size(); ++i) {
                Peer& peer = peers[i];
                const short ready = fds[i + 2].revents;
                if (ready && !Read(peer)) continue;  // gone or broken: closed with its socket
                if (peer.headDone && peer.got == peer.request.text.size()) {
                    Deliver(peer);
                    continue;
                }
                if (RemainingMs(peer.deadline) == 0) continue;  // too slow: closed
                kept.push_back(std::move(peer));
            }
            peers.swap(kept);
            if (fds[1].revents) Accept(peers);
        }
    }

    void Accept(std::vector<Peer>& peers) {
        while (peers.size() < kMaxPeers) {
            const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) return;
            auto socket = std::make_shared<PeerSocket>(fd);
            if (!PeerIsSameUser(fd)) continue;
            Peer peer;
            peer.socket = std::move(socket);
            peer.deadline = Clock::now() + std::chrono::milliseconds(kPeerMs);
            peers.push_back(std::move(peer));
        }
    }

    // What arrived; false when the peer went or sent what no request holds.
    static bool Read(Peer& peer) {
        Request& request = peer.request;
        char* into = peer.headDone ? request.text.data() : reinterpret_cast<char*>(&request.head);
        const std::size_t size = peer.headDone ? request.text.size() : sizeof request.head;
        const ssize_t n = ::recv(peer.socket->fd, into + peer.got, size - peer.got, 0);
        if (n < 0) return errno == EINTR || errno == EAGAIN;
        if (n == 0) return false;
        peer.got += static_cast<std::size_t>(n);
        if (peer.headDone || peer.got < sizeof request.head) return true;
        peer.headDone = true;
        peer.got = 0;
        if (request.head.kind != kHandOver) return true;
        if (request.head.length == 0 || request.head.length > kMaxText + 1) return false;
        request.text.resize(request.head.length);
        return true;
    }

    struct Taken {
        std::shared_ptr<PeerSocket> socket;
        Request request;
    };

    // On the server's thread: queues a whole request and wakes the window's thread (a full pipe
    // already holds a wake-up).
    void Deliver(Peer& peer) {
        if (peer.request.head.kind == kHandOver && peer.request.text.back() != '\0') return;
        {
            std::lock_guard guard(m_lock);
            m_taken.push_back({peer.socket, std::move(peer.request)});
        }
        const char ready = 1;
        while (::write(m_ready[1], &ready, 1) < 0 && errno == EINTR) {}
    }

    // On the window's thread: posts the queued requests to the receiver, so that one served
    // (which may close the window and the checker with it) runs outside the notifier's signal.
    void PostQueued() {
        char drained[64];
        while (::read(m_ready[0], drained, sizeof drained) > 0) {}
        std::deque<Taken> taken;
        {
            std::lock_guard guard(m_lock);
            taken.swap(m_taken);
        }
        CInstanceChecker* owner = &m_owner;
        for (Taken& one : taken)
            QMetaObject::invokeMethod(
                &m_receiver,
                [owner, socket = std::move(one.socket), request = std::move(one.request)] {
                    owner->Serve(socket->fd, request);
                },
                Qt::QueuedConnection);
    }

    CInstanceChecker& m_owner;
    const int m_listenFd;
    int m_wake[2] = {-1, -1};   // stops the server's thread
    int m_ready[2] = {-1, -1};  // wakes the window's thread for a queued request
    QObject m_receiver;         // lives on the window's thread, where the server was made
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::mutex m_lock;
    std::deque<Taken> m_taken;  // whole requests the window's thread has not posted yet
    std::thread m_thread;
};

CInstanceChecker::CInstanceChecker(const char* name) : m_name(name ? name : "") {}

CInstanceChecker::~CInstanceChecker() {
    ReleaseLock();
    if (m_server) {
        m_server.reset();
        ::unlink(Path(".sock").c_str());
    }
    if (m_claimFd >= 0) ::close(m_claimFd);  // the claim ends with the descriptor
    if (m_mutexFd >= 0) ::close(m_mutexFd);
}

std::string CInstanceChecker::GetMappingName() const { return m_name + "_CInstanceChecker_MMF"; }

CWnd* CInstanceChecker::GetWindowToActivate() const { return AfxGetMainWnd(); }

std::string CInstanceChecker::Path(const char* suffix) const {
    std::string folder = RuntimeFolder();
    if (folder.empty()) return {};
    std::string file;
    for (char c : GetMappingName()) file += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return folder + "/" + file + suffix;
}

bool CInstanceChecker::IsAnotherInstanceRunning() {
    if (m_claimFd >= 0) return false;  // the claim is ours
    int fd = OpenLockFile(Path(".lock"));
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return true;
    }
    m_claimFd = fd;
    return false;
}

int CInstanceChecker::MarkFirstInstance() {
    if (IsAnotherInstanceRunning()) return 0;
    if (m_claimFd < 0 || m_server) return m_server ? 1 : 0;
    std::string path = Path(".sock");
    bool fits;
    sockaddr_un addr = Address(path, &fits);
    if (!fits) return 0;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return 0;
    ::unlink(path.c_str());  // a crashed instance's socket: the claim says nobody uses it
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return 0;
    }
    m_server = std::make_unique<Server>(*this, fd);
    if (!m_server->IsServing()) {
        m_server.reset();
        ::unlink(path.c_str());
        return 0;
    }
    ReleaseLock();
    return 1;
}

// One later instance's whole request: its main window is brought forward and handed the text,
// or closed as its user closes it; the peer is answered with the window when it took the text.
void CInstanceChecker::Serve(int fd, const Request& request) {
    std::uint32_t answer = 0;
    CWnd* wnd = GetWindowToActivate();
    const RequestHead& head = request.head;
    if (wnd && head.kind == kQuit) {
        // The close the user's exit makes, not an end of the event loop: the frame asks before
        // it stops running jobs, logs them and cleans up.
        wnd->PostMessage(WM_CLOSE);
    } else if (wnd && (head.kind == kActivate || head.kind == kHandOver)) {
        if (wnd->IsIconic()) wnd->ShowWindow(SW_RESTORE);
        wnd->SetForegroundWindow();
        answer = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(wnd->GetSafeHwnd()));
        if (head.kind == kHandOver) {
            std::vector<char> text = request.text;
            COPYDATASTRUCT copy{head.data, head.length, text.data()};
            // A window that leaves the message unhandled did not take the text.
            if (!wnd->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy))) answer = 0;
        }
    }
    // Four bytes on a fresh connection: the write never waits.
    ::send(fd, &answer, sizeof answer, MSG_NOSIGNAL | MSG_DONTWAIT);
}

HWND CInstanceChecker::ActivateOtherInstance(const char* text, ULONG_PTR data, DWORD timeoutMs) {
    std::size_t length = text ? std::strlen(text) + 1 : 0;
    if (length > kMaxText + 1) return nullptr;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool fits;
    sockaddr_un addr = Address(Path(".sock"), &fits);
    if (!fits) return nullptr;
    int fd = -1;
    // The first instance may hold the claim before its socket listens: try until the deadline.
    while (true) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return nullptr;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
        ::close(fd);
        fd = -1;
        if (RemainingMs(deadline) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    HWND result = nullptr;
    if (fd >= 0) {
        RequestHead request{text ? kHandOver : kActivate, static_cast<std::uint32_t>(data),
                            static_cast<std::uint32_t>(length), 0};
        std::uint32_t answer = 0;
        std::string copy = text ? text : "";  // with its NUL
        if (Transfer(fd, &request, sizeof request, deadline, true) &&
            (!text || Transfer(fd, copy.data(), length, deadline, true)) &&
            Transfer(fd, &answer, sizeof answer, deadline, false))
            result = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(answer));
        ::close(fd);
    }
    ReleaseLock();
    return result;
}

void CInstanceChecker::QuitOtherInstance(int exitCode) {
    bool fits;
    sockaddr_un addr = Address(Path(".sock"), &fits);
    int fd = fits ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    if (fd < 0) return;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
        RequestHead request{kQuit, 0, 0, exitCode};
        std::uint32_t answer;
        if (Transfer(fd, &request, sizeof request, deadline, true))
            Transfer(fd, &answer, sizeof answer, deadline, false);
    }
    ::close(fd);
}

void CInstanceChecker::Lock() {
    if (m_locked) return;
    if (m_mutexFd < 0) m_mutexFd = OpenLockFile(Path(".mutex"));
    if (m_mutexFd < 0) return;
    while (flock(m_mutexFd, LOCK_EX) != 0 && errno == EINTR) {}
    m_locked = true;
}

void CInstanceChecker::ReleaseLock() {
    if (!m_locked) return;
    flock(m_mutexFd, LOCK_UN);
    m_locked = false;
}
