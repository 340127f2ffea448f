// Folder listings with Windows wildcard matching.
#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_file_info.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_handles.h"

namespace tess_win32 {
namespace {

// Windows rewrites a search pattern before matching (the DOS forms of '*', '?' and '.'):
// '*' before a '.' stops at the name's last dot, '?' matches nothing before a dot or at the
// end, and a '.' before '?' or '*' also matches the end of the name. Hence "*.*" matches
// "README" and "Vog*.tmp?" matches "Vog1.tmp".
enum class Token : char { Literal, Star, DosStar, DosQm, DosDot };

// One step of a translated pattern. Matcher walks a vector of these and never looks at the raw
// pattern text again.
struct PatternItem {
    Token token;
    // Set for Literal only; the wildcard tokens carry 0 and Compute does not read it for them.
    char ch;
};

// Chooses each token from the character and the one after it, which at the end is the terminating
// NUL. "*.*" becomes DosStar, DosDot, Star, while "*.c" becomes DosStar and the literals '.' and
// 'c'.
std::vector<PatternItem> TranslatePattern(const char* pattern) {
    std::vector<PatternItem> items;
    for (const char* p = pattern; *p; ++p) {
        char next = p[1];
        if (*p == '?') items.push_back({Token::DosQm, 0});
        else if (*p == '*') items.push_back({next == '.' ? Token::DosStar : Token::Star, 0});
        else if (*p == '.' && (next == '?' || next == '*')) items.push_back({Token::DosDot, 0});
        else items.push_back({Token::Literal, *p});
    }
    return items;
}

class Matcher {
  public:
    Matcher(const char* pattern, const char* name)
        : m_items(TranslatePattern(pattern)),
          m_name(name),
          m_lastDot(m_name.rfind('.')),
          m_memo((m_items.size() + 1) * (m_name.size() + 1), -1) {}

    bool Match() { return At(0, 0); }

  private:
    // Whether the items from i on match the name from n on; memoised, so no pattern backtracks
    // exponentially.
    bool At(size_t i, size_t n) {
        // One cell per pair (i, n): -1 unknown, 0 no, 1 yes. "*.*" against "README" takes (3 + 1)
        // * (6 + 1) = 28 cells. The reference stays valid through the recursion because m_memo is
        // never resized, and Compute only asks for i + 1, so no cell waits on itself.
        signed char& memo = m_memo[i * (m_name.size() + 1) + n];
        if (memo < 0) memo = Compute(i, n) ? 1 : 0;
        return memo == 1;
    }

    bool Compute(size_t i, size_t n) {
        size_t length = m_name.size();
        // Both sides must run out together: "*.tm" does not match "a.tmp".
        if (i == m_items.size()) return n == length;
        const PatternItem& item = m_items[i];
        switch (item.token) {
        case Token::Star:
            for (size_t k = n; k <= length; ++k)
                if (At(i + 1, k)) return true;
            return false;
        case Token::DosStar: {
            // With "*.c" and "a.b.c" the last dot is at 3, so k runs from 0 to 3 and succeeds at
            // 3. Once n is past the last dot, or the name has none, the limit is the name's end.
            size_t limit = (m_lastDot != std::string::npos && m_lastDot >= n) ? m_lastDot : length;
            for (size_t k = n; k <= limit; ++k)
                if (At(i + 1, k)) return true;
            return false;
        }
        case Token::DosQm:
            // Consumes no character here, so "a?.txt" matches both "a.txt" and "ab.txt".
            if (n == length || m_name[n] == '.') return At(i + 1, n);
            return At(i + 1, n + 1);
        case Token::DosDot:
            if (n < length && m_name[n] == '.') return At(i + 1, n + 1);
            return n == length && At(i + 1, n);
        case Token::Literal:
            // The casts matter: tolower is undefined for negative char values, which bytes above
            // 127 can be.
            return n < length &&
                   std::tolower(static_cast<unsigned char>(m_name[n])) ==
                       std::tolower(static_cast<unsigned char>(item.ch)) &&
                   At(i + 1, n + 1);
        }
        return false;
    }

    // The declaration order counts: m_lastDot and m_memo are initialised from the members above
    // them.
    std::vector<PatternItem> m_items;
    std::string m_name;
    size_t m_lastDot;
    std::vector<signed char> m_memo;
};

// An open listing. It owns the DIR, whose read position is the only progress kept between calls.
class FindObject : public HandleObject {
  public:
    FindObject(DIR* dir, std::string folder, std::string pattern)
        : HandleObject(HandleKind::Find), dir(dir), folder(std::move(folder)), pattern(std::move(pattern)) {}
    ~FindObject() override { ::closedir(dir); }

    // The next matching entry, or false at the end of the folder.
    bool Next(WIN32_FIND_DATAA* data) {
        while (struct dirent* entry = ::readdir(dir)) {
            // The length test keeps the strcpy below within cFileName. "." and ".." are not
            // filtered out, so "*" returns them too.
            if (std::strlen(entry->d_name) >= MAX_PATH || !Win32WildcardMatch(pattern.c_str(), entry->d_name)) continue;
            struct stat st;
            // stat describes a link's target; lstat steps in for a link whose target is missing.
            // The caller's record is untouched until one succeeds.
            if (::stat((folder + entry->d_name).c_str(), &st) != 0 &&
                ::lstat((folder + entry->d_name).c_str(), &st) != 0)
                continue;  // vanished meanwhile
            std::memset(data, 0, sizeof *data);
            data->dwFileAttributes = AttributesFromStat(st);
            data->ftCreationTime = FileTimeFromTimespec(st.st_mtim);
            data->ftLastAccessTime = FileTimeFromTimespec(st.st_atim);
            data->ftLastWriteTime = FileTimeFromTimespec(st.st_mtim);
            // A size of 5 GiB splits into high 1 and low 1073741824; folders report 0.
            uint64_t size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
            data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
            data->nFileSizeLow = static_cast<DWORD>(size);
            std::strcpy(data->cFileName, entry->d_name);
            return true;
        }
        return false;
    }

    DIR* const dir;
    const std::string folder;  // with its trailing '/'
    const std::string pattern;
};

}  // namespace
}  // namespace tess_win32

using namespace tess_win32;

extern "C" {

BOOL Win32WildcardMatch(const char* pattern, const char* name) {
    if (!pattern || !name) return FALSE;
    return Matcher(pattern, name).Match();
}

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
    if (!lpFileName || !lpFindFileData || !*lpFileName) {
        SetLastError(lpFileName && lpFindFileData ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string path(lpFileName);
    size_t slash = path.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string openName = folder;
    // Next appends entry names directly to the folder, so it has to end in '/'.
    if (openName.size() > 1 && openName.back() == '\\') openName.back() = '/';
    DIR* dir = ::opendir(openName.c_str());
    if (!dir) {
        // A missing folder is told apart from an existing one without a match, which gives
        // ERROR_FILE_NOT_FOUND below.
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_shared<FindObject>(dir, openName, pattern);
    // The first entry is fetched before a handle exists; without a match, dropping the object
    // closes the folder.
    if (!find->Next(lpFindFileData)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return AddHandle(std::move(find));
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
    auto find = LookUp<FindObject>(hFindFile, HandleKind::Find);
    if (!find) return FALSE;
    if (!lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (find->Next(lpFindFileData)) return TRUE;
    // Lets callers tell the normal end of a listing from a failure.
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
}

// The folder itself is closed by FindObject's destructor.
BOOL WINAPI FindClose(HANDLE hFindFile) { return RemoveHandle(hFindFile, {HandleKind::Find}) != nullptr; }

}  // extern "C"
