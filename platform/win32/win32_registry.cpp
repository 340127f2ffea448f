// The registry on SQLite: keys are rows named by their full path ("HKEY_CURRENT_USER\Software\..."),
// values are typed rows of their key. Names compare case-insensitively, as on Windows.
#include "platform/win32/win32_registry.h"

#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_file_info.h"
#include "platform/win32/win32_handles.h"

namespace tess_win32 {
namespace {

// How long a call waits for another process's write to end. SQLite's waiter sleeps and retries, so
// under a busy machine a writer behind a stream of short transactions can wait many seconds; a
// setting written by the program must not be lost to that.
constexpr int kBusyTimeoutMs = 60000;
// Both limits are compared with std::string sizes, so they count bytes and not characters, without
// the terminating zero.
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;

// Runs on each newly opened connection, so each statement must do no harm to a database that is
// already set up. The two root keys have no parent and therefore turn up in no enumeration. The id
// of a value gives the enumeration order, and UNIQUE(path, name) is the conflict that
// RegSetValueExA's upsert relies on. NOCASE folds only ASCII letters.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS reg_keys("
    "  path TEXT PRIMARY KEY COLLATE NOCASE,"
    "  parent TEXT COLLATE NOCASE,"
    "  name TEXT NOT NULL,"
    "  class TEXT,"
    "  written INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS reg_keys_parent ON reg_keys(parent, name COLLATE NOCASE);"
    "CREATE TABLE IF NOT EXISTS reg_values("
    "  id INTEGER PRIMARY KEY,"
    "  path TEXT NOT NULL COLLATE NOCASE,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  type INTEGER NOT NULL,"
    "  data BLOB,"
    "  UNIQUE(path, name));"
    "INSERT OR IGNORE INTO reg_keys(path, parent, name) VALUES"
    "  ('HKEY_CURRENT_USER', NULL, 'HKEY_CURRENT_USER'),"
    "  ('HKEY_LOCAL_MACHINE', NULL, 'HKEY_LOCAL_MACHINE');";

// What an open key handle stands for: a path and the granted access, with no database row or
// statement held. The key can therefore be deleted while handles to it are open; UsableKey notices
// that at the next use.
class KeyObject : public HandleObject {
  public:
    KeyObject(std::string path, REGSAM access) : HandleObject(HandleKind::Key), path(std::move(path)), access(access) {}
    const std::string path;
    const REGSAM access;
};

// A copy of what a handle refers to, so that the predefined roots, which have no KeyObject, and
// opened keys look the same to the callers of Resolve.
struct KeyRef {
    std::string path;
    REGSAM access;
};

LONG ErrorFromSqlite(int result) {
    // The low byte is SQLite's primary code, and extended codes add detail above it:
    // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xFF is 5, SQLITE_BUSY. Codes without a case of their
    // own become a general registry I/O error.
    switch (result & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW: return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ERROR_BUSY;
    case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    case SQLITE_FULL: return ERROR_DISK_FULL;
    case SQLITE_CANTOPEN: return ERROR_CANTOPEN;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return ERROR_BADDB;
    case SQLITE_TOOBIG: return ERROR_INVALID_PARAMETER;
    default: return ERROR_REGISTRY_IO_FAILED;
    }
}

// One connection per process and database path; a child after fork opens its own, as SQLite
// requires. Every registry call holds the lock for its whole length.
struct Connection {
    std::mutex lock;
    sqlite3* db = nullptr;
    std::string path;
    // The process that opened db. After a fork it differs from getpid() in the child, which makes
    // Open start a new connection there.
    pid_t owner = 0;
};

Connection& TheConnection() {
    static auto* connection = new Connection;  // never destroyed: calls may come during exit
    return *connection;
}

bool MakeFolders(const std::string& file) {
    // Starts after the leading slash and stops at each later one, so "/a/b/reg.db" creates "/a"
    // and then "/a/b" but never the file itself. Folders that exist already are accepted as they
    // are; new ones are open to their owner only.
    for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
        std::string folder = file.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Opens (or reopens) the database for the current path; returns the error code.
LONG Open(Connection& connection) {
    std::string path = Win32RegistryDatabasePath();
    // The usual case: the connection still fits the path and the process. The path is worked out
    // anew for each call, so a changed location or environment takes effect at the next one.
    if (connection.db && connection.path == path && connection.owner == ::getpid()) return ERROR_SUCCESS;
    if (connection.db && connection.owner == ::getpid()) sqlite3_close_v2(connection.db);
    connection.db = nullptr;  // a parent's connection is left alone in a forked child
    if (path.empty() || !MakeFolders(path)) return ERROR_CANTOPEN;
    sqlite3* db = nullptr;
    // SQLite's own locking is switched off, which is allowed only because each use of the
    // connection happens under Connection::lock.
    int result =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result == SQLITE_OK) {
        // Must come before the first BEGIN; without it that statement would fail at once while
        // another process is writing.
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // The write lock is taken before the schema runs, so two processes that start on a new
        // database set it up one after the other.
        result = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (result == SQLITE_OK) {
            result = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
            // Ends the transaction either way. An error from the schema is kept when the rollback
            // works; a COMMIT or ROLLBACK that fails itself is reported as an I/O error.
            result =
                sqlite3_exec(db, result == SQLITE_OK ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK
                    ? result
                    : SQLITE_IOERR;
        }
    }
    if (result != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, so it has to be closed
        // here as well.
        sqlite3_close_v2(db);
        return ErrorFromSqlite(result);
    }
    // Recorded only after everything has worked. After a failure db stays null, and the next
    // registry call tries to open the database again.
    connection.db = db;
    connection.path = path;
    connection.owner = ::getpid();
    return ERROR_SUCCESS;
}

// A prepared statement with positional binding; every text comes in as a parameter.
class Statement {
  public:
    // An error in preparing is kept in m_result: later binds are skipped and Step returns it, so
    // callers chain their calls and check only the result of Step.
    Statement(sqlite3* db, const char* sql) { m_result = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr); }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, hence the increment before use, and must be bound in the order of
    // the question marks. SQLITE_TRANSIENT makes SQLite copy the text, so a temporary string may
    // be passed.
    Statement& Bind(const std::string& text) {
        if (m_result == SQLITE_OK)
            m_result = sqlite3_bind_text(m_statement, ++m_index, text.c_str(), static_cast<int>(text.size()),
                                         SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int64_t number) {
        if (m_result == SQLITE_OK) m_result = sqlite3_bind_int64(m_statement, ++m_index, number);
        return *this;
    }
    // A size of zero passes a non-null pointer on purpose: SQLite binds a null pointer as NULL,
    // while this stores a blob of length zero.
    Statement& BindBlob(const void* data, size_t size) {
        if (m_result == SQLITE_OK)
            m_result =
                sqlite3_bind_blob(m_statement, ++m_index, size ? data : "", static_cast<int>(size), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() {
        // Only a fresh statement or one standing on a row goes on. After SQLITE_DONE the same
        // answer comes back without another step, which would run the statement again.
        if (m_result != SQLITE_OK && m_result != SQLITE_ROW) return m_result;
        m_result = sqlite3_step(m_statement);
        return m_result;
    }
    // The bytes are counted after the text was fetched, as SQLite asks, because fetching may
    // convert the value. NULL gives an empty text.
    std::string Text(int column) const {
        const unsigned char* text = sqlite3_column_text(m_statement, column);
        return text ? std::string(reinterpret_cast<const char*>(text),
                                  static_cast<size_t>(sqlite3_column_bytes(m_statement, column)))
                    : std::string();
    }
    bool IsNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    int64_t Number(int column) const { return sqlite3_column_int64(m_statement, column); }
    // SQLite returns a null pointer for a blob of length zero too, so NULL and empty data both
    // give an empty vector. The bytes are copied, as SQLite's pointer is good only until the next
    // step or the end of the statement.
    std::vector<BYTE> Blob(int column) const {
        const BYTE* data = static_cast<const BYTE*>(sqlite3_column_blob(m_statement, column));
        size_t size = static_cast<size_t>(sqlite3_column_bytes(m_statement, column));
        return data ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>();
    }

  private:
    sqlite3_stmt* m_statement = nullptr;
    int m_result = SQLITE_OK;
    int m_index = 0;
};

// BEGIN IMMEDIATE takes the write lock at once, so two writers queue on the busy timeout
// instead of deadlocking on a read lock each.
class Transaction {
  public:
    explicit Transaction(sqlite3* db) : m_db(db) {
        m_result = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    }
    ~Transaction() {
        // Takes back the work of a call that returned early. If BEGIN failed there is nothing to
        // roll back.
        if (m_result == SQLITE_OK && !m_done) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    LONG Begun() const { return ErrorFromSqlite(m_result); }
    LONG Commit() {
        // Set before the COMMIT, so that the destructor keeps out whatever the outcome. A COMMIT
        // that fails, for instance with SQLITE_BUSY, can leave the transaction open; the ROLLBACK
        // ends it, since the next BEGIN on this shared connection would fail otherwise.
        m_done = true;
        int result = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        if (result != SQLITE_OK) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return ErrorFromSqlite(result);
    }

  private:
    sqlite3* m_db;
    int m_result;
    bool m_done = false;
};

// A registry call: the connection locked and open, or the error that stopped it.
class Session {
  public:
    // The lock is taken before Open looks at the connection and is held until the session ends.
    // The mutex is not recursive, so a thread that has a session must not start another one.
    Session() : m_guard(TheConnection().lock) { m_error = Open(TheConnection()); }
    LONG Error() const { return m_error; }
    sqlite3* Db() const { return TheConnection().db; }

  private:
    std::lock_guard<std::mutex> m_guard;
    LONG m_error;
};

// A registry call that writes: the connection locked and one transaction begun, rolled back
// unless committed.
class WriteSession : public Session {
  public:
    WriteSession() {
        // Without an open connection there is no transaction, so Error has to be checked before
        // Commit, which uses it unconditionally.
        if (!Session::Error()) m_transaction.emplace(Db());
    }
    LONG Error() const { return Session::Error() ? Session::Error() : m_transaction->Begun(); }
    LONG Commit() { return m_transaction->Commit(); }

  private:
    // As a member of the derived class it is destroyed before the lock in Session, so the rollback
    // still runs with the connection locked.
    std::optional<Transaction> m_transaction;
};

// The roots are recognised by their constant values and come with full access. Nothing is looked
// up in the database here, so a path that is returned may belong to a key deleted since.
std::optional<KeyRef> Resolve(HKEY key) {
    if (key == HKEY_CURRENT_USER) return KeyRef{"HKEY_CURRENT_USER", KEY_ALL_ACCESS};
    if (key == HKEY_LOCAL_MACHINE) return KeyRef{"HKEY_LOCAL_MACHINE", KEY_ALL_ACCESS};
    DWORD lastError = GetLastError();  // registry calls leave the last error alone
    auto object = LookUp<KeyObject>(key, HandleKind::Key);
    SetLastError(lastError);
    if (!object) return std::nullopt;
    return KeyRef{object->path, object->access};
}

// The components of a subkey path; false for an empty component or an over-long name.
bool SplitSubKey(LPCSTR subKey, std::vector<std::string>* parts) {
    // A null or empty subkey leaves the parts empty, which means the key of the handle itself.
    if (!subKey) return true;
    std::string text(subKey);
    // One closing backslash is tolerated, so "Software\App\" gives "Software" and "App". A leading
    // or doubled backslash leaves an empty component and is refused below.
    if (!text.empty() && text.back() == '\\') text.pop_back();
    if (text.empty()) return true;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\\', start);
        std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part.size() > kMaxKeyNameLength) return false;
        parts->push_back(part);
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// The parent key of a call on a subkey and the subkey's components, or the error.
LONG ParentAndParts(HKEY key, LPCSTR subKey, KeyRef* parent, std::vector<std::string>* parts) {
    // Needs no database, so callers do this before they start a session, and bad arguments are
    // turned down without waiting for the lock.
    if (!SplitSubKey(subKey, parts)) return ERROR_BAD_PATHNAME;
    auto ref = Resolve(key);
    if (!ref) return ERROR_INVALID_HANDLE;
    *parent = *ref;
    return ERROR_SUCCESS;
}

std::string JoinPath(const std::string& parent, const std::vector<std::string>& parts) {
    std::string path = parent;
    for (const std::string& part : parts) path += "\\" + part;
    return path;
}

// The stored path of a key (its stored spelling), if it exists.
std::optional<std::string> FindKey(sqlite3* db, const std::string& path, LONG* error) {
    // The column's NOCASE collation makes this match in any ASCII case, and callers go on with the
    // spelling that was stored first. The error is written only when no path is returned.
    Statement query(db, "SELECT path FROM reg_keys WHERE path = ?");
    int result = query.Bind(path).Step();
    if (result == SQLITE_ROW) return query.Text(0);
    *error = result == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : ErrorFromSqlite(result);
    return std::nullopt;
}

int64_t NowAsFileTime() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    // FILETIME counts in steps of 100 nanoseconds, hence the division: one second is 10,000,000
    // steps. The constant shifts the count from the Unix epoch to that of FILETIME.
    return static_cast<int64_t>(kFileTimeUnixEpoch) +
           std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
}

// The access asked for is kept in the handle as it came; UsableKey compares it with what each
// later call needs.
LONG NewKeyHandle(std::string path, REGSAM access, PHKEY result) {
    *result = reinterpret_cast<HKEY>(AddHandle(std::make_shared<KeyObject>(std::move(path), access)));
    return ERROR_SUCCESS;
}

// The key of the handle, checked to exist still and to allow the access.
LONG UsableKey(sqlite3* db, HKEY key, REGSAM needed, std::string* path) {
    auto ref = Resolve(key);
    if (!ref) return ERROR_INVALID_HANDLE;
    // All needed bits must be present, not just one of them: a handle opened with KEY_QUERY_VALUE
    // alone cannot set a value.
    if ((ref->access & needed) != needed) return ERROR_ACCESS_DENIED;
    LONG error = ERROR_SUCCESS;
    auto stored = FindKey(db, ref->path, &error);
    // The handle was good when it was opened, so a missing row means that the key has been deleted
    // since, which has an error code of its own.
    if (!stored) return error == ERROR_FILE_NOT_FOUND ? ERROR_KEY_DELETED : error;
    *path = *stored;
    return ERROR_SUCCESS;
}

// Copies a name with its terminating zero into a buffer of *capacity characters; the count
// becomes the name's length, as RegEnum* report it.
LONG CopyName(const std::string& name, LPSTR buffer, LPDWORD capacity) {
    if (!buffer || !capacity) return ERROR_INVALID_PARAMETER;
    // "Run" needs a capacity of 4 and then reports 3. If it does not fit, neither the buffer nor
    // the count is changed.
    if (name.size() + 1 > *capacity) return ERROR_MORE_DATA;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *capacity = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Hands value data back: the size always, the bytes when they fit.
LONG CopyData(const std::vector<BYTE>& data, LPBYTE buffer, LPDWORD size) {
    // Without a size there is no telling how much fits, so a buffer is refused; with neither, the
    // caller wants only the type or to know that the value exists.
    if (!size) return buffer ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    // The capacity is saved before the same variable takes the real size. For 10 bytes and a
    // capacity of 4 the caller gets ERROR_MORE_DATA, the size 10 and no data; with a null buffer
    // it gets the size and success.
    DWORD capacity = *size;
    *size = static_cast<DWORD>(data.size());
    if (!buffer) return ERROR_SUCCESS;
    if (data.size() > capacity) return ERROR_MORE_DATA;
    if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
    return ERROR_SUCCESS;
}

// Separate from the connection's lock, because Open asks for the database path while it holds that
// one. The order is connection first, then location; code that holds this lock must not start a
// session.
std::mutex& LocationLock() {
    static std::mutex lock;
    return lock;
}

std::string& Location() {
    static std::string location;
    return location;
}

// Returns a copy, so that the text can be used after the lock is released.
std::string LocationNow() {
    std::lock_guard<std::mutex> hold(LocationLock());
    return Location();
}

}  // namespace
}  // namespace tess_win32

using namespace tess_win32;

// Does not touch the connection; the next registry call sees the new path and reopens. Key handles
// that are open hold only paths, so from then on they refer to the same paths in the new database.
void Win32SetRegistryLocation(const std::string& location) {
    std::lock_guard<std::mutex> hold(LocationLock());
    Location() = location;
}

std::string Win32RegistryLocation() { return LocationNow(); }

std::string Win32RegistryDatabasePath() {
    const std::string location = LocationNow();
    // An absolute location is used as given. An empty one is passed on and makes Open fail with
    // ERROR_CANTOPEN.
    if (location.empty() || location[0] == '/') return location;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored, as the XDG specification asks. The home folder comes
    // from HOME or, failing that, from the user database: "app/reg.db" with the home "/home/user"
    // gives "/home/user/.config/app/reg.db".
    if (config && *config == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            struct passwd* user = ::getpwuid(::getuid());
            home = user ? user->pw_dir : nullptr;
        }
        if (!home) return {};
        base = std::string(home) + "/.config";
    }
    return base + "/" + location;
}

extern "C" {

LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR lpClass, DWORD, REGSAM samDesired,
                            const LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    KeyRef parent;
    std::vector<std::string> parts;
    if (LONG error = ParentAndParts(hKey, lpSubKey, &parent, &parts)) return error;
    // One transaction covers the whole path, so an error halfway, which returns without Commit,
    // leaves none of the new keys behind.
    WriteSession session;
    if (session.Error()) return session.Error();
    LONG error = ERROR_SUCCESS;
    auto path = FindKey(session.Db(), parent.path, &error);
    if (!path) return error == ERROR_FILE_NOT_FOUND ? ERROR_KEY_DELETED : error;
    DWORD disposition = REG_OPENED_EXISTING_KEY;
    // Walks down one component at a time and creates what is missing: for "Software\App" with only
    // "Software" present, the first round moves on to the stored path and the second inserts "App"
    // below it.
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string child = *path + "\\" + parts[i];
        if (auto existing = FindKey(session.Db(), child, &error)) {
            path = existing;
            continue;
        }
        if (error != ERROR_FILE_NOT_FOUND) return error;
        if (i == 0 && !(parent.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        Statement insert(session.Db(),
                         "INSERT INTO reg_keys(path, parent, name, class, written) VALUES(?, ?, ?, ?, ?)");
        insert.Bind(child).Bind(*path).Bind(parts[i]);
        // The class belongs to the last component alone; keys created on the way get an empty one.
        if (lpClass && i + 1 == parts.size()) insert.Bind(std::string(lpClass));
        else insert.Bind(std::string());
        int result = insert.Bind(NowAsFileTime()).Step();
        if (result != SQLITE_DONE) return ErrorFromSqlite(result);
        path = child;
        disposition = REG_CREATED_NEW_KEY;
    }
    // The handle is made only after the commit, so a caller never holds one for a key that was
    // rolled back.
    if (LONG committed = session.Commit()) return committed;
    if (lpdwDisposition) *lpdwDisposition = disposition;
    return NewKeyHandle(*path, samDesired, phkResult);
}

LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    KeyRef parent;
    std::vector<std::string> parts;
    if (LONG error = ParentAndParts(hKey, lpSubKey, &parent, &parts)) return error;
    Session session;
    if (session.Error()) return session.Error();
    LONG error = ERROR_SUCCESS;
    // One lookup of the joined path is enough, since each key is stored under its full path.
    auto stored = FindKey(session.Db(), JoinPath(parent.path, parts), &error);
    // Without a subkey it is the handle's own key that is missing, so it was deleted; otherwise
    // the subkey does not exist.
    if (!stored) return parts.empty() && error == ERROR_FILE_NOT_FOUND ? ERROR_KEY_DELETED : error;
    return NewKeyHandle(*stored, samDesired, phkResult);
}

LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    Session session;
    if (session.Error()) return session.Error();
    std::string path;
    if (LONG error = UsableKey(session.Db(), hKey, KEY_QUERY_VALUE, &path)) return error;
    Statement query(session.Db(), "SELECT type, data FROM reg_values WHERE path = ? AND name = ?");
    // A null name and an empty one both mean the key's default value.
    int result = query.Bind(path).Bind(std::string(lpValueName ? lpValueName : "")).Step();
    if (result != SQLITE_ROW) return result == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : ErrorFromSqlite(result);
    // The type is set before the data is copied, so the caller gets it even when the buffer turns
    // out too small.
    if (lpType) *lpType = static_cast<DWORD>(query.Number(0));
    return CopyData(query.Blob(1), lpData, lpcbData);
}

LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
    std::string name = lpValueName ? lpValueName : "";
    if (name.size() > kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
    WriteSession session;
    if (session.Error()) return session.Error();
    std::string path;
    if (LONG error = UsableKey(session.Db(), hKey, KEY_SET_VALUE, &path)) return error;
    // An update keeps the value's row, and so its place in the enumeration.
    Statement upsert(session.Db(),
                     "INSERT INTO reg_values(path, name, type, data) VALUES(?, ?, ?, ?) "
                     "ON CONFLICT(path, name) DO UPDATE SET type = excluded.type, data = excluded.data");
    int result = upsert.Bind(path).Bind(name).Bind(int64_t(dwType)).BindBlob(lpData, cbData).Step();
    if (result != SQLITE_DONE) return ErrorFromSqlite(result);
    // The key's time of writing changes in the same transaction as the value, so either both are
    // stored or neither is.
    Statement touch(session.Db(), "UPDATE reg_keys SET written = ? WHERE path = ?");
    result = touch.Bind(NowAsFileTime()).Bind(path).Step();
    if (result != SQLITE_DONE) return ErrorFromSqlite(result);
    return session.Commit();
}

LONG WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD, LPDWORD lpType,
                          LPBYTE lpData, LPDWORD lpcbData) {
    if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    Session session;
    if (session.Error()) return session.Error();
    std::string path;
    if (LONG error = UsableKey(session.Db(), hKey, KEY_QUERY_VALUE, &path)) return error;
    Statement query(session.Db(),
                    "SELECT name, type, data FROM reg_values WHERE path = ? ORDER BY id LIMIT 1 OFFSET ?");
    // The index is a position among the values present now. Deleting the value at 0 moves the one
    // at 1 down to 0, so a caller that deletes while enumerating must not advance the index.
    int result = query.Bind(path).Bind(int64_t(dwIndex)).Step();
    if (result != SQLITE_ROW) return result == SQLITE_DONE ? ERROR_NO_MORE_ITEMS : ErrorFromSqlite(result);
    // The name goes first: if it does not fit, type and data are left untouched. When only the
    // data does not fit, the name and its length have already been handed over.
    if (LONG error = CopyName(query.Text(0), lpValueName, lpcchValueName)) return error;
    if (lpType) *lpType = static_cast<DWORD>(query.Number(1));
    return CopyData(query.Blob(2), lpData, lpcbData);
}

LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR lpClass,
                          LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    if (!lpName || !lpcchName || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
    Session session;
    if (session.Error()) return session.Error();
    std::string path;
    if (LONG error = UsableKey(session.Db(), hKey, KEY_ENUMERATE_SUB_KEYS, &path)) return error;
    Statement query(session.Db(),
                    "SELECT name, class, written FROM reg_keys WHERE parent = ? ORDER BY name COLLATE NOCASE, name "
                    "LIMIT 1 OFFSET ?");
    // Positions follow the sorted names here, not the order of creation, so a key created or
    // deleted during an enumeration can shift the ones after it.
    int result = query.Bind(path).Bind(int64_t(dwIndex)).Step();
    if (result != SQLITE_ROW) return result == SQLITE_DONE ? ERROR_NO_MORE_ITEMS : ErrorFromSqlite(result);
    if (LONG error = CopyName(query.Text(0), lpName, lpcchName)) return error;
    if (lpClass)
        if (LONG error = CopyName(query.Text(1), lpClass, lpcchClass)) return error;
    if (lpftLastWriteTime) {
        // The 64-bit time is split into two halves, the low one first: 0x100000002 gives 2 and 1.
        auto ticks = static_cast<uint64_t>(query.Number(2));
        *lpftLastWriteTime = FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    }
    return ERROR_SUCCESS;
}

LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    WriteSession session;
    if (session.Error()) return session.Error();
    std::string path;
    if (LONG error = UsableKey(session.Db(), hKey, KEY_SET_VALUE, &path)) return error;
    Statement remove(session.Db(), "DELETE FROM reg_values WHERE path = ? AND name = ?");
    int result = remove.Bind(path).Bind(std::string(lpValueName ? lpValueName : "")).Step();
    if (result != SQLITE_DONE) return ErrorFromSqlite(result);
    // SQLite counts a DELETE that matches nothing as a success, so the number of changed rows
    // tells whether the value existed. It has to be read before another statement changes rows on
    // this connection.
    if (sqlite3_changes(session.Db()) == 0) return ERROR_FILE_NOT_FOUND;
    return session.Commit();
}

LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    KeyRef parent;
    std::vector<std::string> parts;
    if (LONG error = ParentAndParts(hKey, lpSubKey, &parent, &parts)) return error;
    WriteSession session;
    if (session.Error()) return session.Error();
    LONG error = ERROR_SUCCESS;
    auto stored = FindKey(session.Db(), JoinPath(parent.path, parts), &error);
    if (!stored) return error;
    // Children are found through their parent column, and one row is enough to refuse. The check
    // runs inside the write transaction, so no other process can add a subkey between it and the
    // deletion.
    Statement children(session.Db(), "SELECT 1 FROM reg_keys WHERE parent = ? LIMIT 1");
    int result = children.Bind(*stored).Step();
    if (result == SQLITE_ROW || parts.empty())  // a key with subkeys, or a root, stays
        return ERROR_ACCESS_DENIED;
    if (result != SQLITE_DONE) return ErrorFromSqlite(result);
    // The schema does not tie values to their key, so they are deleted explicitly; otherwise a key
    // created later under the same path would show the old ones.
    for (const char* sql : {"DELETE FROM reg_values WHERE path = ?", "DELETE FROM reg_keys WHERE path = ?"}) {
        Statement remove(session.Db(), sql);
        result = remove.Bind(*stored).Step();
        if (result != SQLITE_DONE) return ErrorFromSqlite(result);
    }
    return session.Commit();
}

LONG WINAPI RegCloseKey(HKEY hKey) {
    // The roots are constants without an entry among the handles, so closing them has nothing to
    // release.
    if (hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
    // RemoveHandle may change the last error, but registry functions report through their return
    // value, so the caller's is put back. The database is not needed for closing.
    DWORD lastError = GetLastError();
    bool closed = RemoveHandle(hKey, {HandleKind::Key}) != nullptr;
    SetLastError(lastError);
    return closed ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision) {
    // Unlike the registry calls, this one reports through the last error and FALSE. The descriptor
    // has no effect on keys, as RegCreateKeyExA ignores its security attributes.
    if (!pSecurityDescriptor || dwRevision != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::memset(pSecurityDescriptor, 0, sizeof(SECURITY_DESCRIPTOR));
    static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor)->Revision = SECURITY_DESCRIPTOR_REVISION;
    return TRUE;
}

}  // extern "C"
