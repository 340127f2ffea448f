#include "core/base/VirtualLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <sstream>

#include "core/base/CreateFolderTree.h"
#include "core/base/ErrStack.h"
#include "core/base/Win32ErrorText.h"
#include "platform/win32/win32.h"

namespace {

// Text is taken in pieces of this many characters, each written with one call.
constexpr std::size_t kChunk = 1000;
// Names tried before a folder counts as full.
constexpr unsigned kNameAttempts = 0x10000;

// The Win32 code for the failure errno describes at path.
int Win32ErrorFor(int error, const char* path) {
    Win32SetLastErrorFromErrno(error, path);
    return static_cast<int>(GetLastError());
}

// Unique numbers for names; they start somewhere unpredictable so that two processes rarely
// try the same names.
unsigned NextNameNumber() {
    static std::atomic<unsigned> counter{std::random_device{}()};
    const unsigned number = counter.fetch_add(1) & 0xFFFF;
    return number ? number : NextNameNumber();
}

// Writes all of bytes, going on after a partial write; false on a failure.
bool WriteAll(int file, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(file, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

VirtualLog::VirtualLog() = default;

VirtualLog::~VirtualLog() {
    if (m_file >= 0) ::close(m_file);
    if (!m_fileName.empty()) DeleteFileA(m_fileName.c_str());
}

// The file is made here with O_EXCL and mode 0600 and kept open: a name made elsewhere and
// opened again could meanwhile have become a link to another user's file.
int VirtualLog::CreateTempFile(const char* folder) {
    for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
        char name[MAX_PATH];
        if (!GetTempFileNameA(folder, "VLG", NextNameNumber(), name)) return static_cast<int>(GetLastError());
        const int file = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file >= 0) {
            m_file = file;
            m_fileName = name;
            return 0;
        }
        if (errno != EEXIST) return Win32ErrorFor(errno, name);
    }
    return ERROR_FILE_EXISTS;
}

void VirtualLog::DeleteOwnFile() { Discard(ReadBack::No); }

int VirtualLog::Create(ErrStack* stack, const char* folder) {
    DeleteOwnFile();
    m_readBackText.clear();
    m_atEnd = true;  // a new file is empty; on failure the log stays closed
    if (CreateTempFile(folder) == 0) return 0;
    if (CreateFolderTree(stack, folder, "[VirtualLog::Create] ") != 0) return -1;
    if (const int error = CreateTempFile(folder)) {
        if (stack)
            stack->PushF(-1, "[VirtualLog::Create] Error(%d,%s) creating temporary file.", error,
                         GetWin32ErrorText(error, "?"));
        return -1;
    }
    return 0;
}

int VirtualLog::Open(ErrStack* stack, const char* path) {
    // Copied first: path may be this log's own name, which closing forgets.
    const std::string target = path ? path : "";
    if (path && target == m_fileName) Close(ReadBack::No, Name::Forget);  // reopened: the file is the one asked for
    else DeleteOwnFile();
    m_atEnd = false;
    const int file = path ? ::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY) : -1;
    if (file < 0) {
        const int error = path ? Win32ErrorFor(errno, target.c_str()) : ERROR_INVALID_PARAMETER;
        if (stack)
            stack->PushF(-1, "[VirtualLog::Open] Error(%d,%s) opening \"%s\".", error, GetWin32ErrorText(error, "?"),
                         target.c_str());
        return -1;
    }
    m_file = file;
    m_fileName = target;
    return 0;
}

void VirtualLog::SeekEnd() {
    if (!m_atEnd && ::lseek(m_file, 0, SEEK_END) >= 0) m_atEnd = true;
}

int VirtualLog::Write(const char* text, bool lineEnd) {
    if (m_file < 0 || !text || !*text) return 0;
    SeekEnd();
    const std::size_t length = std::strlen(text);
    // Room for a chunk of line feeds only, each doubled, and the final line end.
    char buffer[2 * kChunk + 2];
    for (std::size_t start = 0; start < length; start += kChunk) {
        const std::size_t end = std::min(length, start + kChunk);
        std::size_t used = 0;
        for (std::size_t i = start; i < end; ++i) {
            if (text[i] == '\n') buffer[used++] = '\r';
            buffer[used++] = text[i];
        }
        if (lineEnd && end == length) {
            buffer[used++] = '\r';
            buffer[used++] = '\n';
        }
        WriteAll(m_file, buffer, used);  // ignored: a log that cannot grow must not stop the job
    }
    return 0;
}

int VirtualLog::WriteErrors(const ErrStack* errors, bool lineEnd) {
    if (!errors) return 0;
    std::ostringstream text;
    errors->Print(text);
    return Write(text.str().c_str(), lineEnd);
}

bool VirtualLog::ReadLine(char* buffer, int size, bool fromStart) {
    if (m_file < 0 || !buffer || size <= 0) return false;
    if (fromStart) ::lseek(m_file, 0, SEEK_SET);
    int stored = 0;
    bool readAny = false;
    bool atEnd = false;
    while (stored < size - 1) {
        char c = 0;
        const ssize_t got = ::read(m_file, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        if (got == 0) {
            atEnd = !readAny;
            break;
        }
        readAny = true;
        if (c == '\r') continue;
        buffer[stored++] = c;
        if (c == '\n') break;
    }
    buffer[stored] = '\0';
    m_atEnd = atEnd;
    return stored > 0;
}

bool VirtualLog::ReadAll(std::string& text, int file) {
    // The log writes straight to the file, so nothing is buffered here to flush first.
    struct stat info;
    if (file < 0 || ::fstat(file, &info) != 0 || info.st_size <= 0) return false;
    std::string whole(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < whole.size()) {
        const ssize_t got = ::pread(file, whole.data() + done, whole.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    if (done != whole.size()) {
        text.clear();
        return false;
    }
    whole.resize(std::strlen(whole.c_str()));
    text = std::move(whole);
    return true;
}

void VirtualLog::Close(ReadBack readBack, Name name) {
    if (m_file >= 0) {
        m_readBack = false;
        if (readBack == ReadBack::Yes) m_readBack = ReadAll(m_readBackText, m_file);
        else m_readBackText.clear();
        ::close(m_file);
        m_file = -1;
    }
    if (name == Name::Forget) m_fileName.clear();
}

int VirtualLog::Discard(ReadBack readBack) {
    Close(readBack, Name::Keep);
    if (!m_fileName.empty()) {
        DeleteFileA(m_fileName.c_str());
        m_fileName.clear();
    }
    return 0;
}
