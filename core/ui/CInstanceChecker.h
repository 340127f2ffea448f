#pragma once

#include <memory>
#include <string>

#include "platform/mfc/CWnd.h"

// Lets one instance of the program run per user. The first instance claims a lock file and
// listens on a socket in the user's runtime folder; a later instance hands it its command-line
// file over that socket (as WM_COPYDATA to the first instance's main window) and ends. The
// lock is the kernel's (flock), so a crashed first instance leaves nothing that blocks the next
// start; only a peer of the same user is heard, and what it sends is bounded. The socket is
// served on a thread of its own, every peer at once and each for a short time only, so a peer
// that connects and stays silent delays neither the window nor the peers after it; only a
// whole request reaches the window's thread.
class CInstanceChecker {
  public:
    explicit CInstanceChecker(const char* name);
    virtual ~CInstanceChecker();
    CInstanceChecker(const CInstanceChecker&) = delete;
    CInstanceChecker& operator=(const CInstanceChecker&) = delete;

    virtual std::string GetMappingName() const;
    virtual CWnd* GetWindowToActivate() const;

    // True when another instance holds the claim. When none does, this instance claims it at
    // once, so that two starts at the same moment cannot both believe they are first.
    bool IsAnotherInstanceRunning();
    // Publishes this instance's main window to later instances; 1, or 0 when another instance
    // is first or the socket cannot be made. Requests are served on the calling thread's event
    // loop, which must be the window's.
    int MarkFirstInstance();
    // The other instance's window (a non-null handle) when it took text (or, with null text,
    // was only activated) within timeoutMs; null otherwise.
    HWND ActivateOtherInstance(const char* text, ULONG_PTR data, DWORD timeoutMs);
    // Asks the other instance to end as its user's own exit ends it: its main window is sent
    // WM_CLOSE (which may ask first whether running jobs stop). The program's exit code is its
    // own; exitCode is carried for the protocol's sake.
    void QuitOtherInstance(int exitCode);

    void Lock();
    void ReleaseLock();

    // The longest text a later instance may hand over.
    static constexpr std::size_t kMaxText = 64 * 1024;
    // How long a peer may take to send its request.
    static constexpr int kPeerMs = 2000;

    // A peer's whole request, as the window's thread takes it.
    struct Request;

  private:
    class Server;
    // On the window's thread: activates and hands over, then answers the peer.
    void Serve(int fd, const Request& request);
    std::string Path(const char* suffix) const;

    std::string m_name;
    int m_claimFd = -1;  // held flock: this instance is (or will be) the first
    int m_mutexFd = -1;  // the instance lock of Lock/ReleaseLock
    bool m_locked = false;
    std::unique_ptr<Server> m_server;
};
