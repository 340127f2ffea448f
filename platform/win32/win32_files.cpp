// File handles and the file and folder operations.
#include "platform/win32/win32_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_file_info.h"
#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_sync.h"

namespace tess_win32 {
namespace {

// What one open handle of a file allows others, so that the process keeps Windows' sharing
// rules among its own handles (another process is not held back).
struct ShareEntry {
    // Device and inode together identify the file itself, so opening it through a hard link, a
    // symbolic link or another spelling of the path still meets the same entry.
    dev_t device;
    ino_t inode;
    DWORD access;
    DWORD share;
    // The address of the FileObject, used only as a key to find the entry again on removal; it is
    // not dereferenced.
    const void* owner;
};

std::mutex g_shareLock;

// Hold g_shareLock for as long as the returned reference is used.
std::vector<ShareEntry>& Shares() {
    static auto* shares = new std::vector<ShareEntry>;  // never destroyed: handles outlive static destructors
    return *shares;
}

// GENERIC_ALL counts as both reading and writing.
bool Wants(DWORD access, DWORD right) { return (access & right) || (access & GENERIC_ALL); }

// Checks both directions: the earlier handle must share what the new one wants, and the new one
// must share what the earlier one already has. With an open reader that shares only reading, a
// second reader that shares reading passes, but a writer is refused. Two readers that both share
// nothing also conflict.
bool SharingAllows(const ShareEntry& open, DWORD access, DWORD share) {
    if (Wants(access, GENERIC_READ) && !(open.share & FILE_SHARE_READ)) return false;
    if (Wants(access, GENERIC_WRITE) && !(open.share & FILE_SHARE_WRITE)) return false;
    if (Wants(open.access, GENERIC_READ) && !(share & FILE_SHARE_READ)) return false;
    if (Wants(open.access, GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)) return false;
    return true;
}

// Owns the descriptor and, through its address, one entry in the sharing list. Destroying the
// object gives up both, so error paths that drop it need no cleanup of their own.
class FileObject : public HandleObject {
  public:
    FileObject(int fd, std::string path, DWORD access, bool deleteOnClose)
        : HandleObject(HandleKind::File), fd(fd), path(std::move(path)), access(access), deleteOnClose(deleteOnClose) {}

    ~FileObject() override {
        {
            // The entry goes before the descriptor is closed: while fd is open the inode number
            // cannot be given to another file, so the entry cannot come to stand for a different
            // one. Erasing finds nothing if the claim was refused.
            std::lock_guard guard(g_shareLock);
            std::erase_if(Shares(), [this](const ShareEntry& entry) { return entry.owner == this; });
        }
        if (deleteOnClose) ::unlink(path.c_str());
        ::close(fd);
    }

    const int fd;
    const std::string path;
    const DWORD access;
    const bool deleteOnClose;

    // Needed because one thread may change the limits while another starts a transfer on the same
    // handle.
    std::mutex timeoutLock;  // guards timeouts
    COMMTIMEOUTS timeouts{};
};

// Registers the new handle's sharing; false (nothing registered) on a conflict.
bool ClaimSharing(const struct stat& st, DWORD access, DWORD share, const void* owner) {
    // The check and the insertion share one hold of the lock; otherwise two threads could both
    // pass the check and register conflicting handles.
    std::lock_guard guard(g_shareLock);
    for (const ShareEntry& open : Shares())
        if (open.device == st.st_dev && open.inode == st.st_ino && !SharingAllows(open, access, share)) return false;
    Shares().push_back({st.st_dev, st.st_ino, access, share, owner});
    return true;
}

// Must run straight after the failed call, before something else changes errno. The constant false
// lets callers write "call == 0 || FailFromErrno(path)".
bool FailFromErrno(const char* path = nullptr) {
    Win32SetLastErrorFromErrno(errno, path);
    return false;
}

// Returns true when the path is unusable, with the last error already set: a null pointer is a bad
// parameter, an empty string a path not found.
bool BadPath(const char* path) {
    if (path && *path) return false;
    SetLastError(path ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return true;
}

// lstat does not follow links, so a symbolic link whose target is gone still counts as existing.
bool Exists(const char* path) {
    struct stat st;
    return ::lstat(path, &st) == 0;
}

// Copies contents, permissions and modification time; the target must not be the source.
bool CopyContents(const char* from, const char* to, bool failIfExists) {
    int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return FailFromErrno(from);
    struct stat st;
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(in);
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    struct stat target;
    // Compares device and inode, so a link to the source is recognised as well. This has to come
    // before the open below, whose O_TRUNC would already have emptied the file.
    if (::stat(to, &target) == 0 && target.st_dev == st.st_dev && target.st_ino == st.st_ino) {
        ::close(in);
        SetLastError(ERROR_SHARING_VIOLATION);  // copying a file onto itself would empty it
        return false;
    }
    int out = ::open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0), st.st_mode & 07777);
    if (out < 0) {
        // Saved because the close that follows may change errno.
        int err = errno;
        ::close(in);
        Win32SetLastErrorFromErrno(err, to);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        // Zero is the end of the source and means success; a negative result is a read error and
        // leaves ok false.
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        // write may take less than it was offered: if 40000 of 65536 bytes go out, the next round
        // sends the remaining 25536 from offset 40000.
        for (ssize_t done = 0; ok && done < got;) {
            ssize_t put = ::write(out, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            ok = put > 0;
            done += put > 0 ? put : 0;
        }
        if (!ok) break;
    }
    // Keeps the errno of the failed read or write, since the calls below may replace it.
    int err = errno;
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    // Set after the last write, because writing would move the modification time again. The result
    // is ignored: a copy without the old times still counts as a copy.
    if (ok) ::futimens(out, times);
    // close can report a write error that was held back, so it decides over success too. It stands
    // first in the condition so that it also runs after an earlier failure, whose error code is
    // then kept.
    if (::close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    ::close(in);
    if (!ok) {
        ::unlink(to);
        Win32SetLastErrorFromErrno(err, to);
    }
    return ok;
}

// Milliseconds left of a transfer's time limit; -1 for none.
class TransferClock {
  public:
    // The steady clock keeps the limit unaffected by changes to the system time.
    explicit TransferClock(long long limitMs) : m_limitMs(limitMs), m_start(std::chrono::steady_clock::now()) {}
    bool limited() const { return m_limitMs >= 0; }
    // The result suits poll directly: negative waits without end, 0 only looks. Elapsed time is
    // rounded down to whole milliseconds, so 99.7 ms into a limit of 100 still leaves 1.
    int left() const {
        if (m_limitMs < 0) return -1;
        const long long spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count();
        // The cap keeps the value within int, since a limit can be larger than that.
        return spent >= m_limitMs ? 0 : static_cast<int>(std::min<long long>(m_limitMs - spent, 1 << 30));
    }

  private:
    long long m_limitMs;
    std::chrono::steady_clock::time_point m_start;
};

// The limit of one transfer under the handle's time limits: -1 waits without one.
long long TransferLimit(const COMMTIMEOUTS& t, bool reading, DWORD count) {
    const DWORD multiplier = reading ? t.ReadTotalTimeoutMultiplier : t.WriteTotalTimeoutMultiplier;
    const DWORD constant = reading ? t.ReadTotalTimeoutConstant : t.WriteTotalTimeoutConstant;
    // This combination asks for whatever has already arrived, so the limit is 0 and the read does
    // not wait.
    if (reading && t.ReadIntervalTimeout == MAXDWORD && multiplier == 0 && constant == 0) return 0;
    // Here MAXDWORD is a marker and not a factor: the constant alone is the limit, whatever the
    // count.
    if (reading && t.ReadIntervalTimeout == MAXDWORD && multiplier == MAXDWORD) return constant;
    if (multiplier == 0 && constant == 0) return -1;
    // A multiplier of 2, a constant of 50 and a count of 100 give 250 ms. The multiplier is
    // widened first so that the product is not cut to 32 bits.
    return static_cast<long long>(multiplier) * count + constant;
}

// A device transfer within a time limit: the descriptor is non-blocking (SetCommTimeouts made it
// so) and each step waits for it with poll. A read returns after the first bytes; a write takes
// as much as the device takes in time.
BOOL TimedTransfer(int fd, bool reading, char* bytes, DWORD count, long long limitMs, DWORD& done) {
    // One clock covers the whole transfer, so a retry or a partial write uses up the same limit
    // and does not start a new one.
    const TransferClock clock(limitMs);
    while (done < count) {
        pollfd wait{fd, static_cast<short>(reading ? POLLIN : POLLOUT), 0};
        const int ready = ::poll(&wait, 1, clock.left());
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return FailFromErrno();
        if (ready == 0) return TRUE;  // out of time: what was moved is the result
        const size_t left = count - done;
        const ssize_t moved = reading ? ::read(fd, bytes + done, left) : ::write(fd, bytes + done, left);
        // Readiness can be gone by the time of the call, for instance when another reader took the
        // bytes. The loop then waits again, unless the time is used up.
        if (moved < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (clock.left() == 0) return TRUE;
            continue;
        }
        if (moved < 0) return FailFromErrno();
        if (moved == 0 && !reading) {
            Win32SetLastErrorFromErrno(ENOSPC, nullptr);
            return FALSE;
        }
        done += static_cast<DWORD>(moved);
        if (reading) return TRUE;
    }
    return TRUE;
}

// ReadFile and WriteFile: the whole count is moved, as Windows does for a file; a read stops
// at the end of a file, or after one read of a device or pipe. With an OVERLAPPED record the
// transfer happens at its offset. A device with time limits (SetCommTimeouts) waits only as
// long as they say.
BOOL Transfer(HANDLE handle, bool reading, void* buffer, DWORD count, LPDWORD doneOut, LPOVERLAPPED overlapped) {
    // Cleared before the first check, so that a call that fails early reports 0 bytes and not an
    // old value.
    if (doneOut) *doneOut = 0;
    auto file = LookUp<FileObject>(handle, HandleKind::File);
    if (!file) return FALSE;
    // A null buffer is allowed only with a count of 0.
    if (!Wants(file->access, reading ? GENERIC_READ : GENERIC_WRITE) || (!buffer && count)) {
        SetLastError(buffer ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    char* bytes = static_cast<char*>(buffer);
    // The two halves form one 64-bit offset: OffsetHigh 1 with Offset 0 is 4294967296. The -1
    // marks a transfer at the file's own position.
    off_t offset = overlapped ? static_cast<off_t>((uint64_t(overlapped->OffsetHigh) << 32) | overlapped->Offset) : -1;
    struct stat st;
    bool regular = ::fstat(file->fd, &st) == 0 && S_ISREG(st.st_mode);
    DWORD done = 0;
    if (!regular && offset < 0) {
        COMMTIMEOUTS timeouts;
        {
            // Only the copy is made under the lock; holding it during the transfer would make
            // SetCommTimeouts wait for a slow device.
            std::lock_guard guard(file->timeoutLock);
            timeouts = file->timeouts;
        }
        const long long limit = TransferLimit(timeouts, reading, count);
        if (limit >= 0) {
            const BOOL ok = TimedTransfer(file->fd, reading, bytes, count, limit, done);
            if (doneOut) *doneOut = done;
            return ok;
        }
    }
    // Repeats until the count is reached, as one call may move less. pread and pwrite leave the
    // file's own position alone, so offset transfers do not disturb sequential ones.
    while (done < count) {
        size_t left = count - done;
        ssize_t moved = reading ? (offset >= 0 ? ::pread(file->fd, bytes + done, left, offset + done)
                                               : ::read(file->fd, bytes + done, left))
                                : (offset >= 0 ? ::pwrite(file->fd, bytes + done, left, offset + done)
                                               : ::write(file->fd, bytes + done, left));
        if (moved < 0 && errno == EINTR) continue;
        if (moved < 0 || (moved == 0 && !reading)) {
            // A write that moves nothing sets no errno, so it is reported as a full disk;
            // repeating it could loop forever. The bytes moved before the failure are still
            // returned.
            Win32SetLastErrorFromErrno(moved < 0 ? errno : ENOSPC, nullptr);
            if (doneOut) *doneOut = done;
            return FALSE;
        }
        done += static_cast<DWORD>(moved);
        // A regular file is read on until it gives 0 bytes. For a device or pipe the first read
        // ends the call, since asking again could block although data is at hand.
        if (reading && (moved == 0 || !regular)) break;
    }
    if (doneOut) *doneOut = done;
    return TRUE;
}

}  // namespace
}  // namespace tess_win32

using namespace tess_win32;

extern "C" {

// Opens first and checks sharing afterwards, because the check needs the device and inode of the
// opened file. Up to the creation of the FileObject each failure must close fd itself; from then
// on the object does it.
HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
    if (BadPath(lpFileName)) return INVALID_HANDLE_VALUE;
    bool read = Wants(dwDesiredAccess, GENERIC_READ);
    bool write = Wants(dwDesiredAccess, GENERIC_WRITE);
    // O_NOCTTY keeps a terminal opened here from becoming the process's controlling terminal.
    int flags = O_CLOEXEC | O_NOCTTY | (write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY);
    switch (dwCreationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case OPEN_EXISTING:
    case TRUNCATE_EXISTING: break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    bool truncate = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING;
    if (dwCreationDisposition == TRUNCATE_EXISTING && !write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Has to be asked before open, which may create the file and so hide the answer.
    bool existed = Exists(lpFileName);
    // The mode matters only if open creates the file, and the process's umask still applies: 0666
    // under a umask of 022 becomes 0644.
    mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    int fd = ::open(lpFileName, flags, mode);
    if (fd < 0) {
        Win32SetLastErrorFromErrno(errno, lpFileName);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    // A folder opens only with FILE_FLAG_BACKUP_SEMANTICS.
    if (::fstat(fd, &st) != 0 || (S_ISDIR(st.st_mode) && !(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS))) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    auto file = std::make_shared<FileObject>(fd, lpFileName, dwDesiredAccess,
                                             (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0);
    // Truncate only once the sharing check has passed: a refused open must not empty the file.
    if (!ClaimSharing(st, dwDesiredAccess, dwShareMode, file.get())) {
        SetLastError(ERROR_SHARING_VIOLATION);
        if (!existed) ::unlink(lpFileName);
        return INVALID_HANDLE_VALUE;
    }
    if (truncate && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
        Win32SetLastErrorFromErrno(errno, lpFileName);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = AddHandle(std::move(file));
    bool reportsExisting = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS;
    // A successful open also sets the last error: with CREATE_ALWAYS or OPEN_ALWAYS it is how the
    // caller learns whether the file was there before.
    SetLastError(reportsExisting && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
    return Transfer(hFile, true, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped);
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped) {
    // The const_cast is sound because Transfer only reads from the buffer when writing to the
    // file.
    return Transfer(hFile, false, const_cast<LPVOID>(lpBuffer), nNumberOfBytesToWrite, lpNumberOfBytesWritten,
                    lpOverlapped);
}

BOOL WINAPI SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
    auto file = LookUp<FileObject>(hFile, HandleKind::File);
    if (!file) return FALSE;
    if (!lpCommTimeouts) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const COMMTIMEOUTS& t = *lpCommTimeouts;
    // Has to be true whenever TransferLimit can return 0 or more, as TimedTransfer relies on a
    // non-blocking descriptor. Change the two conditions together.
    const bool limited = t.ReadIntervalTimeout == MAXDWORD || t.ReadTotalTimeoutMultiplier ||
                         t.ReadTotalTimeoutConstant || t.WriteTotalTimeoutMultiplier || t.WriteTotalTimeoutConstant;
    // A limited transfer must never block in read or write; poll does the waiting.
    struct stat st;
    if (::fstat(file->fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        const int flags = ::fcntl(file->fd, F_GETFL);
        if (flags < 0 || ::fcntl(file->fd, F_SETFL, limited ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) != 0)
            return FailFromErrno();
    }
    // Stored last, so that a failed fcntl leaves the old limits in force.
    std::lock_guard guard(file->timeoutLock);
    file->timeouts = t;
    return TRUE;
}

BOOL WINAPI GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
    auto file = LookUp<FileObject>(hFile, HandleKind::File);
    if (!file) return FALSE;
    if (!lpCommTimeouts) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard guard(file->timeoutLock);
    *lpCommTimeouts = file->timeouts;
    return TRUE;
}

// Works out the absolute target first, so that a position before the start can be refused with its
// own error code.
DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
    auto file = LookUp<FileObject>(hFile, HandleKind::File);
    if (!file) return INVALID_SET_FILE_POINTER;
    // With a high part the two halves form one signed 64-bit distance: high -1 and low -10 is -10.
    // Without it the low part alone is signed, so -10 also moves back.
    int64_t distance =
        lpDistanceToMoveHigh
            ? static_cast<int64_t>((uint64_t(uint32_t(*lpDistanceToMoveHigh)) << 32) | uint32_t(lDistanceToMove))
            : int64_t(lDistanceToMove);
    // Indexed by dwMoveMethod, so the order must follow the FILE_ constants; the check below keeps
    // the index in range.
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (dwMoveMethod > FILE_END) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    off_t base = dwMoveMethod == FILE_BEGIN ? 0 : ::lseek(file->fd, 0, kWhence[dwMoveMethod]);
    if (base < 0) {
        Win32SetLastErrorFromErrno(errno, nullptr);
        return INVALID_SET_FILE_POINTER;
    }
    if (base + distance < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    off_t position = ::lseek(file->fd, base + distance, SEEK_SET);
    if (position < 0) {
        Win32SetLastErrorFromErrno(errno, nullptr);
        return INVALID_SET_FILE_POINTER;
    }
    if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(uint64_t(position) >> 32);
    SetLastError(ERROR_SUCCESS);  // tells a position of 0xFFFFFFFF from a failure
    return static_cast<DWORD>(position);
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    auto file = LookUp<FileObject>(hFile, HandleKind::File);
    struct stat st;
    if (!file) return INVALID_FILE_SIZE;
    if (::fstat(file->fd, &st) != 0) {
        Win32SetLastErrorFromErrno(errno, nullptr);
        return INVALID_FILE_SIZE;
    }
    if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(uint64_t(st.st_size) >> 32);
    // A size whose low half equals INVALID_FILE_SIZE can only be told from a failure by the last
    // error, so it is cleared here.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(st.st_size);
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    auto file = LookUp<FileObject>(hFile, HandleKind::File);
    if (!file) return FALSE;
    if (::fsync(file->fd) != 0 && errno != EINVAL && errno != EROFS)  // devices and pipes have nothing to sync
        return FailFromErrno();
    return TRUE;
}

// The value of GetCurrentThread is accepted without removing anything. Other handles must be of
// one of the listed kinds.
BOOL WINAPI CloseHandle(HANDLE hObject) {
    if (hObject == GetCurrentThread()) return TRUE;
    return RemoveHandle(hObject, {HandleKind::File, HandleKind::Event, HandleKind::Mutex, HandleKind::Semaphore,
                                  HandleKind::Thread}) != nullptr;
}

// lstat looks at the name itself, so a symbolic link to a folder is removed as a link, while a
// real folder is refused.
BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    if (BadPath(lpFileName)) return FALSE;
    struct stat st;
    if (::lstat(lpFileName, &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return ::unlink(lpFileName) == 0 || FailFromErrno(lpFileName);
}

BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
    return MoveFileExA(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

// Tries an atomic rename first. Only when the two names lie on different file systems, and the
// flags allow it, does it copy the file and then remove the source.
BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
    if (BadPath(lpExistingFileName) || BadPath(lpNewFileName)) return FALSE;
    struct stat source;
    if (::lstat(lpExistingFileName, &source) != 0) return FailFromErrno(lpExistingFileName);
    bool replace = dwFlags & MOVEFILE_REPLACE_EXISTING;
    // renameat2 with RENAME_NOREPLACE refuses an existing target without a window for a race.
    int result = ::renameat2(AT_FDCWD, lpExistingFileName, AT_FDCWD, lpNewFileName, replace ? 0 : RENAME_NOREPLACE);
    if (result == 0) return TRUE;
    if (errno == EEXIST || (replace && errno == EISDIR)) {
        SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The source was found above, so ENOENT here points to the target's folder; passing the new
    // name lets the error become ERROR_PATH_NOT_FOUND. Folders are not moved by copying.
    if (errno != EXDEV || !(dwFlags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(source.st_mode))
        return FailFromErrno(errno == ENOENT ? lpNewFileName : nullptr);
    // Gives the same code as a refused rename; left to the copy, EEXIST would come out as
    // ERROR_FILE_EXISTS. The copy still opens with O_EXCL, in case the target appears in between.
    if (!replace && Exists(lpNewFileName)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (!CopyContents(lpExistingFileName, lpNewFileName, !replace)) return FALSE;
    return ::unlink(lpExistingFileName) == 0 || FailFromErrno(lpExistingFileName);
}

BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
    if (BadPath(lpExistingFileName) || BadPath(lpNewFileName)) return FALSE;
    return CopyContents(lpExistingFileName, lpNewFileName, bFailIfExists);
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    if (BadPath(lpPathName)) return FALSE;
    if (::mkdir(lpPathName, 0777) == 0) return TRUE;
    // Handled apart because the shared table turns EEXIST into ERROR_FILE_EXISTS.
    if (errno == EEXIST) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    return FailFromErrno(lpPathName);
}

BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
    if (BadPath(lpPathName)) return FALSE;
    if (::rmdir(lpPathName) == 0) return TRUE;
    // The shared table would give ERROR_PATH_NOT_FOUND here. A folder that still has entries goes
    // through the table and becomes ERROR_DIR_NOT_EMPTY.
    if (errno == ENOTDIR) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    return FailFromErrno(lpPathName);
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
    if (BadPath(lpFileName)) return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    // stat follows links, so the attributes are those of the target, and a link whose target is
    // gone fails as not found. A folder without owner write permission yields both the directory
    // and the read-only bit.
    if (::stat(lpFileName, &st) != 0) {
        Win32SetLastErrorFromErrno(errno, lpFileName);
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesFromStat(st);
}

}  // extern "C"
