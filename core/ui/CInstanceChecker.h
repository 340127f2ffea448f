#pragma once

#include <memory>
#include <string>

#include "platform/mfc/CWnd.h"

class QSocketNotifier;

// Lets one instance of the program run per user. The first instance claims a lock file and
// listens on a socket in the user's runtime folder; a later instance hands it its command-line
// file over that socket (as WM_COPYDATA to the first instance's main window) and ends. The
// lock is the kernel's (flock), so a crashed first instance leaves nothing that blocks the next
// start; only a peer of the same user is heard, and what it sends is bounded.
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
    // is first or the socket cannot be made.
    int MarkFirstInstance();
    // The other instance's window (a non-null handle) when it took text (or, with null text,
    // was only activated) within timeoutMs; null otherwise.
    HWND ActivateOtherInstance(const char* text, ULONG_PTR data, DWORD timeoutMs);
    void QuitOtherInstance(int exitCode);

    void Lock();
    void ReleaseLock();

    // The longest text a later instance may hand over.
    static constexpr std::size_t kMaxText = 64 * 1024;

  private:
    void OnConnection();
    std::string Path(const char* suffix) const;

    std::string m_name;
    int m_claimFd = -1;  // held flock: this instance is (or will be) the first
    int m_listenFd = -1;
    int m_mutexFd = -1;  // the instance lock of Lock/ReleaseLock
    bool m_locked = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
