/*
 * Keeps a last-error code per thread and translates between POSIX errno values, Win32 error codes
 * and the English sentences for those codes. A failed POSIX call hands its errno to
 * Win32SetLastErrorFromErrno, which maps it through one table, refines the missing-file case by
 * looking at the path's folder, and stores the result where GetLastError reads it. FormatMessageA
 * turns such a code into text from a second table. Both tables are constant and the stored code
 * belongs to one thread, so nothing here takes a lock.
 */
#include "platform/win32/win32_errors.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Each thread starts at ERROR_SUCCESS and sees only codes stored on that same thread, so a failure
// elsewhere cannot overwrite one that is still to be read.
thread_local DWORD t_lastError = ERROR_SUCCESS;

// The search stops at the first row whose err matches, so a second row for the same errno would
// have no effect.
struct ErrnoMapping {
    int err;
    DWORD code;
};

// The one translation of POSIX failures into the codes the Windows-minded callers test.
constexpr ErrnoMapping kErrnoTable[] = {
    {0, ERROR_SUCCESS},
    {EPERM, ERROR_ACCESS_DENIED},
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {EIO, ERROR_IO_DEVICE},
    {ENXIO, ERROR_DEVICE_NOT_CONNECTED},
    {EBADF, ERROR_INVALID_HANDLE},
    {EAGAIN, ERROR_BUSY},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EACCES, ERROR_ACCESS_DENIED},
    {EBUSY, ERROR_BUSY},
    {EEXIST, ERROR_FILE_EXISTS},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {ENODEV, ERROR_DEVICE_NOT_CONNECTED},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EFBIG, ERROR_FILE_TOO_LARGE},
    {ENOSPC, ERROR_DISK_FULL},
    {ESPIPE, ERROR_SEEK_ON_DEVICE},
    {EROFS, ERROR_WRITE_PROTECT},
    {EPIPE, ERROR_BROKEN_PIPE},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ENOSYS, ERROR_NOT_SUPPORTED},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
    {EILSEQ, ERROR_NO_UNICODE_TRANSLATION},
    {ENOTSUP, ERROR_NOT_SUPPORTED},
    {ETIMEDOUT, ERROR_TIMEOUT},
    {EDQUOT, ERROR_DISK_FULL},
    {ECANCELED, ERROR_CANCELLED},
};

// The text is stored without a line ending; FormatMessageA appends it.
struct MessageText {
    DWORD code;
    const char* text;
};

// The system's English texts, as FormatMessage gives them.
constexpr MessageText kMessageTable[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the file."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
    {ERROR_WAIT_NO_CHILDREN, "There are no child processes to wait for."},
    {ERROR_NEGATIVE_SEEK, "An attempt was made to move the file pointer before the beginning of the file."},
    {ERROR_SEEK_ON_DEVICE, "The file pointer cannot be set on the specified device or file."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_BAD_PATHNAME, "The specified path is invalid."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_ENVVAR_NOT_FOUND, "The system could not find the environment option that was entered."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_FILE_TOO_LARGE, "The file size exceeds the limit allowed and cannot be saved."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller."},
    {ERROR_TOO_MANY_POSTS, "Too many posts were made to a semaphore."},
    {ERROR_INVALID_FLAGS, "Invalid flags."},
    {ERROR_BADDB, "The configuration registry database is corrupt."},
    {ERROR_BADKEY, "The configuration registry key is invalid."},
    {ERROR_CANTOPEN, "The configuration registry key could not be opened."},
    {ERROR_CANTREAD, "The configuration registry key could not be read."},
    {ERROR_CANTWRITE, "The configuration registry key could not be written."},
    {ERROR_REGISTRY_IO_FAILED,
     "An I/O operation initiated by the registry failed unrecoverably. The registry could not read in, or write "
     "out, or flush, one of the files that contain the system's image of the registry."},
    {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {ERROR_NO_UNICODE_TRANSLATION, "No mapping for the Unicode character exists in the target multi-byte code page."},
    {ERROR_IO_DEVICE, "The request could not be performed because of an I/O device error."},
    {ERROR_DEVICE_NOT_CONNECTED, "The device is not connected."},
    {ERROR_NOT_FOUND, "Element not found."},
    {ERROR_CANCELLED, "The operation was canceled by the user."},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, "The specified resource type cannot be found in the image file."},
    {ERROR_RESOURCE_NAME_NOT_FOUND, "The specified resource name cannot be found in the image file."},
    {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system."},
};

// Returns the string literal itself, which lives as long as the program and must not be freed, or
// null for a code without a row. ERROR_MR_MID_NOT_FOUND is one such code.
const char* SystemText(DWORD code) {
    for (const MessageText& entry : kMessageTable)
        if (entry.code == code) return entry.text;
    return nullptr;
}

// Splits an ENOENT into "file missing" and "folder missing". The stat call may overwrite errno, so
// a caller must have saved the value it still needs.
bool ParentFolderMissing(const char* path) {
    std::string parent(path);
    size_t slash = parent.find_last_of('/');
    if (slash == std::string::npos) return false;  // relative to the current folder, which exists
    // "/data/a.txt" is cut to "/data". For "/a.txt" the slash is at 0, and one character is kept
    // so that the root is tested and not an empty path.
    parent.resize(slash == 0 ? 1 : slash);
    struct stat st;
    // A stat that fails for whatever reason counts as missing, and so does a parent that exists
    // but is a plain file. Links are followed, so a link to a folder passes.
    return stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

}  // namespace

extern "C" {

DWORD WINAPI GetLastError(void) { return t_lastError; }

void WINAPI SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }

// Zero has its own row and gives ERROR_SUCCESS; an errno without a row gives ERROR_GEN_FAILURE, so
// a real failure is not reported as success. Several values share a code (EPERM, EACCES and EISDIR
// all become ERROR_ACCESS_DENIED), so the mapping cannot be reversed.
DWORD Win32ErrorFromErrno(int err) {
    for (const ErrnoMapping& entry : kErrnoTable)
        if (entry.err == err) return entry.code;
    return ERROR_GEN_FAILURE;
}

// err is passed by value, so the folder check below may change errno without harm.
void Win32SetLastErrorFromErrno(int err, const char* path) {
    DWORD code = Win32ErrorFromErrno(err);
    // If "/none" does not exist, an ENOENT for "/none/a.txt" becomes code 3; if the folder exists,
    // it stays at code 2. Other errno values skip the extra stat.
    if (err == ENOENT && path && ParentFolderMissing(path)) code = ERROR_PATH_NOT_FOUND;
    SetLastError(code);
}

// Finds the text by code, adds the line ending and either allocates the result or copies it to the
// caller's buffer. A success leaves the last error as it was.
DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID, DWORD dwMessageId, DWORD, LPSTR lpBuffer, DWORD nSize, va_list*) {
    // FROM_STRING and FROM_HMODULE are refused even beside FROM_SYSTEM, because the source
    // argument is not read.
    if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) ||
        (dwFlags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE)) || !lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* text = SystemText(dwMessageId);
    if (!text) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    std::string message = std::string(text) + "\r\n";
    // The returned length leaves out the terminating zero: "Access is denied." has 17 characters,
    // so with "\r\n" the result is 19.
    DWORD length = static_cast<DWORD>(message.size());
    // In this mode lpBuffer is really the address of a char* and nSize is not consulted. The
    // pointer is written only after the allocation has succeeded.
    if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        char* buffer = static_cast<char*>(std::malloc(message.size() + 1));
        if (!buffer) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::memcpy(buffer, message.c_str(), message.size() + 1);
        *reinterpret_cast<char**>(lpBuffer) = buffer;
        return length;
    }
    // The terminating zero needs room too: a length of 19 takes an nSize of at least 20. A buffer
    // that is too small is left untouched.
    if (nSize < length + 1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpBuffer, message.c_str(), message.size() + 1);
    return length;
}

// Must stay paired with the malloc in FormatMessageA. A null hMem is accepted, as free ignores it.
HLOCAL WINAPI LocalFree(HLOCAL hMem) {
    std::free(hMem);
    return nullptr;
}

}  // extern "C"
