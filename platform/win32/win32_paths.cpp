// The temporary folder, temporary file names and path forms.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/win32_copy_out.h"
#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_files.h"

namespace tess_win32 {
namespace {

// An unset and an empty TMPDIR both fall back to /tmp, so the text has a last character to look
// at. The slash is added only when it is missing: "/var/tmp" becomes "/var/tmp/", while
// "/var/tmp/" stays as it is.
std::string TempFolder() {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = dir && *dir ? dir : "/tmp";
    if (folder.back() != '/') folder += '/';
    return folder;
}

// Windows numbers temporary files with 16 bits; the start is spread over time and processes,
// and the counter keeps two threads of one process apart before O_EXCL has to.
UINT NextUniqueNumber() {
    static std::atomic<unsigned> counter{static_cast<unsigned>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^ (static_cast<unsigned>(::getpid()) << 8))};
    UINT number = counter.fetch_add(1) & 0xFFFF;
    // Zero is passed over because GetTempFileNameA returns this number and uses 0 for failure. The
    // counter has already moved on, so the repeated call draws a later number.
    return number ? number : NextUniqueNumber();
}

// Only the first three characters of the prefix count, and the number is written in hexadecimal
// without padding: folder "/tmp", prefix "abcd" and number 31 give "/tmp/abc1F.tmp". An empty
// folder gets no slash, which leaves the name relative to the current directory.
std::string TempFileName(const std::string& folder, LPCSTR prefix, UINT number) {
    std::string name = folder;
    if (!name.empty() && name.back() != '/' && name.back() != '\\') name += '/';
    if (prefix) name.append(prefix, std::min<size_t>(std::strlen(prefix), 3));
    char digits[16];
    std::snprintf(digits, sizeof digits, "%X.tmp", number);
    return name + digits;
}

// The absolute form by text alone, as Windows computes it: no link is followed.
std::string FullPath(const std::string& input) {
    std::string path = input;
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path.empty() || path[0] != '/') {
        std::vector<char> cwd(4096);
        while (!::getcwd(cwd.data(), cwd.size())) {
            // ERANGE only means that the buffer is too small, so it doubles and tries again. Any
            // other failure gives an empty text with errno set, which GetFullPathNameA reports; a
            // successful result holds at least "/".
            if (errno != ERANGE) return {};
            cwd.resize(cwd.size() * 2);
        }
        path = std::string(cwd.data()) + "/" + path;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    // The parts work as a stack: ".." drops the last one and does nothing at the root, while empty
    // parts and "." vanish. With the current directory "/home", "a\..\b" becomes "/home/a/../b"
    // and then "/home/b".
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string full;
    for (const std::string& part : parts) full += "/" + part;
    // A closing slash was lost in the split and is put back here, so "/a/b/" keeps its folder
    // form. With no parts left the result is the single "/" of the root.
    bool folderForm = path.back() == '/' && !parts.empty();
    return full.empty() ? "/" : folderForm ? full + "/" : full;
}

// Serves both the long and the short form, since a path has one spelling here: it must exist, and
// is then handed back unchanged. A link whose target is missing fails, because stat follows it.
DWORD ExistingPath(LPCSTR path, LPSTR buffer, DWORD size) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    struct stat st;
    if (::stat(path, &st) != 0) {
        Win32SetLastErrorFromErrno(errno, path);
        return 0;
    }
    return CopyOut(path, buffer, size);
}

}  // namespace
}  // namespace tess_win32

using namespace tess_win32;

extern "C" {

DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
    return CopyOut(TempFolder(), lpBuffer, nBufferLength);
}

UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
    if (!lpPathName || !lpTempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The length must stay below MAX_PATH so that the terminating zero still fits, as the strcpy
    // calls below do no check of their own. It runs before the file is created, so a name that is
    // too long leaves no file behind.
    auto fits = [&](const std::string& name) {
        if (name.size() < MAX_PATH) return true;
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    };
    // With a number from the caller the name is only composed; no file is created and none is
    // looked for.
    if (uUnique) {
        std::string name = TempFileName(lpPathName, lpPrefixString, uUnique & 0xFFFF);
        if (!fits(name)) return 0;
        std::strcpy(lpTempFileName, name.c_str());
        return uUnique & 0xFFFF;
    }
    // As many attempts as there are 16-bit numbers, so a folder in which all of them are taken
    // ends in ERROR_FILE_EXISTS instead of an endless loop.
    for (unsigned attempt = 0; attempt < 0x10000; ++attempt) {
        UINT number = NextUniqueNumber();
        std::string name = TempFileName(lpPathName, lpPrefixString, number);
        if (!fits(name)) return 0;
        // Exclusive and not through a link: nobody else can own or redirect the new file.
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            std::strcpy(lpTempFileName, name.c_str());
            return number;
        }
        // Only a taken name is worth another number. A missing folder or a refused access would
        // fail the same way each time.
        if (errno != EEXIST) {
            Win32SetLastErrorFromErrno(errno, name.c_str());
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart) {
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    std::string full = FullPath(lpFileName);
    if (full.empty()) {
        Win32SetLastErrorFromErrno(errno, nullptr);
        return 0;
    }
    DWORD result = CopyOut(full, lpBuffer, nBufferLength);
    // A count equal to the path's length is taken to mean that the whole path is in the buffer, so
    // the pointer may go into it. For "/home/b" it points at "b"; a path that ends in a slash has
    // no file part and gives null.
    if (lpFilePart && result == full.size()) {
        size_t slash = full.rfind('/');
        *lpFilePart = slash + 1 < full.size() ? lpBuffer + slash + 1 : nullptr;
    }
    return result;
}

DWORD WINAPI GetLongPathNameA(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer) {
    return ExistingPath(lpszShortPath, lpszLongPath, cchBuffer);
}

DWORD WINAPI GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer) {
    return ExistingPath(lpszLongPath, lpszShortPath, cchBuffer);
}

}  // extern "C"
