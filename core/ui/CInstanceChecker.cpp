#include "core/ui/CInstanceChecker.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/mfc/CWinApp.h"

namespace {

// Requests: kind, data word, text length, then the text with its NUL.
enum RequestKind : std::uint32_t { kActivate = 1, kHandOver = 2, kQuit = 3 };
struct Request {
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

}  // namespace

CInstanceChecker::CInstanceChecker(const char* name) : m_name(name ? name : "") {}

CInstanceChecker::~CInstanceChecker() {
    ReleaseLock();
    m_notifier.reset();
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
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
    if (m_claimFd < 0 || m_listenFd >= 0) return m_listenFd >= 0 ? 1 : 0;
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
    m_listenFd = fd;
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { OnConnection(); });
    ReleaseLock();
    return 1;
}

// One later instance: same user only, a bounded request read within a short time, then the
// main window is brought forward and handed the text.
void CInstanceChecker::OnConnection() {
    int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
    Request request{};
    std::vector<char> text;
    bool ok =
        PeerIsSameUser(fd) && Transfer(fd, &request, sizeof request, deadline, false) && request.length <= kMaxText + 1;
    if (ok && request.kind == kHandOver) {
        text.resize(request.length);
        ok = request.length > 0 && Transfer(fd, text.data(), text.size(), deadline, false) && text.back() == '\0';
    }
    std::uint32_t answer = 0;
    CWnd* wnd = ok ? GetWindowToActivate() : nullptr;
    if (wnd && request.kind == kQuit) {
        PostQuitMessage(request.exitCode);
    } else if (wnd && (request.kind == kActivate || request.kind == kHandOver)) {
        if (wnd->IsIconic()) wnd->ShowWindow(SW_RESTORE);
        wnd->SetForegroundWindow();
        answer = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(wnd->GetSafeHwnd()));
        if (request.kind == kHandOver) {
            COPYDATASTRUCT copy{request.data, request.length, text.data()};
            // A window that leaves the message unhandled did not take the text.
            if (!wnd->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy))) answer = 0;
        }
    }
    Transfer(fd, &answer, sizeof answer, deadline, true);
    ::close(fd);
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
        Request request{text ? kHandOver : kActivate, static_cast<std::uint32_t>(data),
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
        Request request{kQuit, 0, 0, exitCode};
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
