/*
 * Exercises the Win32 layer's registry calls against a database file in a temporary folder. The
 * fixture names that file as the registry's location before a test body runs and clears the
 * location afterwards; the location is set by a free function, so the calls in between share it.
 * The tests create keys, mostly through the fixture's helper, then open, query, enumerate or
 * delete them, and compare error codes as well as data. The last test forks two writers onto one
 * key and then inspects the file with SQLite directly.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32/win32.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

// Ties the registry's location to the lifetime of one test: a test body starts with an absolute
// database path already set, and the location is emptied before the folder member is destroyed.
class Registry : public testing::Test {
  protected:
    Registry() { Win32SetRegistryLocation(DatabasePath()); }
    ~Registry() override { Win32SetRegistryLocation(""); }

    // Opens or creates the key and hands the open handle to the caller, who must close it. The
    // check is EXPECT rather than ASSERT because ASSERT returns without a value and so works only
    // in void functions; after a failure the test goes on with whatever handle it got, null unless
    // the call wrote one.
    HKEY Create(HKEY root, const char* path, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, disposition),
                  ERROR_SUCCESS)
            << path;
        return key;
    }

    std::string DatabasePath() const { return m_dir.file("registry.sqlite"); }

  private:
    // Built before the constructor body, which already needs its path, and destroyed after the
    // destructor body has cleared the registry location.
    tess_test::TempDir m_dir;
};

// The layer names no program's folder of its own: until the program names a place, no database
// opens.
TEST_F(Registry, WithoutTheProgramsPlaceNoDatabaseOpens) {
    Win32SetRegistryLocation("");
    // Points the configuration folder at a path that does not exist yet, so a database made there
    // by default would show up in the exists check below.
    tess_test::ScopedEnv config("XDG_CONFIG_HOME", DatabasePath() + ".config");
    EXPECT_EQ(Win32RegistryDatabasePath(), "");
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Velto", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_CANTOPEN);
    EXPECT_FALSE(std::filesystem::exists(DatabasePath() + ".config"));
}

// An absolute place is the database itself; any other lies in the configuration folder.
TEST_F(Registry, UsesTheNamedDatabase) {
    EXPECT_EQ(Win32RegistryDatabasePath(), DatabasePath());
    tess_test::ScopedEnv config("XDG_CONFIG_HOME", std::string("/somewhere"));
    // A relative place this time. With the folder above it resolves to "/somewhere/" plus this
    // text; just the path is asked for and no key is opened, so the folder need not exist.
    Win32SetRegistryLocation("Velto/Tessaline/registry.sqlite");
    EXPECT_EQ(Win32RegistryDatabasePath(), "/somewhere/Velto/Tessaline/registry.sqlite");
    Win32SetRegistryLocation("");
}

TEST_F(Registry, ValuesOfEachTypeRoundTrip) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Ostrel\\Tessaline\\Current_Version");
    DWORD number = 0xDEADBEEF;
    const BYTE binary[] = {0, 1, 2, 0, 255};
    // The array holds ten bytes: "one", a zero, "two", a zero, the zero that ends the list, and
    // the one the compiler appends. The case below subtracts that last one and stores nine.
    const char multi[] = "one\0two\0\0";
    struct {
        const char* name;
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {"text", REG_SZ, {'a', 'b', 'c', 0}},
        {"empty", REG_SZ, {0}},
        {"number", REG_DWORD, {reinterpret_cast<BYTE*>(&number), reinterpret_cast<BYTE*>(&number) + 4}},
        {"blob", REG_BINARY, {binary, binary + sizeof binary}},
        {"list", REG_MULTI_SZ, {multi, multi + sizeof multi - 1}},
        {"expand", REG_EXPAND_SZ, {'%', 'H', '%', 0}},
        {"nothing", REG_BINARY, {}},
        {"", REG_SZ, {'d', 0}},  // the key's default value
    };
    // The "nothing" case passes size 0 with the data pointer of an empty vector, which may be
    // null, so the set call has to accept that pair.
    for (const auto& c : cases)
        ASSERT_EQ(RegSetValueExA(key, c.name, 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())),
                  ERROR_SUCCESS)
            << c.name;
    RegCloseKey(key);

    // The path is spelled in another case than at creation and must still lead to the same key.
    // Going through a newly opened handle also shows that the values belong to the key and not to
    // the handle that wrote them.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\OSTREL\\tessaline\\current_version", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    for (const auto& c : cases) {
        BYTE buffer[64];
        // The size goes in as the buffer's capacity and comes back as the stored length, so it is
        // set afresh for each value; 64 bytes hold the largest case, the nine-byte list.
        DWORD type = 0, size = sizeof buffer;
        ASSERT_EQ(RegQueryValueExA(key, c.name, nullptr, &type, buffer, &size), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(std::vector<BYTE>(buffer, buffer + size), c.data) << c.name;
    }
    DWORD size = 0;
    // With a null data pointer the call reports just the length: "abc" and its terminator make 4.
    EXPECT_EQ(RegQueryValueExA(key, "TEXT", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);  // names ignore case
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(RegQueryValueExA(key, "missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(Registry, SmallBufferGivesMoreDataWithTheSize) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Test");
    std::string text(300, 'x');
    // The size counts the terminator: 300 characters and one zero give 301 bytes, 45 more than the
    // 256-byte buffer below can take.
    ASSERT_EQ(RegSetValueExA(key, "long", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), 301), ERROR_SUCCESS);
    BYTE buffer[256];
    DWORD size = sizeof buffer, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "long", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 301u);
    char name[256];
    DWORD nameLength = sizeof name;
    // The failed query left 301 here. Without the reset the enumeration would be told that the
    // 256-byte buffer has room for 301 bytes.
    size = sizeof buffer;
    EXPECT_EQ(RegEnumValueA(key, 0, name, &nameLength, nullptr, &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 301u);
    // The usual retry: the size reported with the error is used to allocate, and the second call
    // at the same index then succeeds.
    std::vector<BYTE> bigger(size);
    nameLength = sizeof name;
    EXPECT_EQ(RegEnumValueA(key, 0, name, &nameLength, nullptr, &type, bigger.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bigger.data())), text);
    // On return the length leaves out the terminator, so "long" gives 4.
    EXPECT_EQ(std::string(name, nameLength), "long");
    // "long" needs five characters with its terminator, so three are too few. Here the name is
    // what does not fit, and the error is the same as for data that is too large.
    char tiny[3];
    nameLength = sizeof tiny;
    EXPECT_EQ(RegEnumValueA(key, 0, tiny, &nameLength, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    RegCloseKey(key);
}

TEST_F(Registry, EnumerationOrder) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Order");
    // The names are neither in alphabetical order nor in its reverse, so an enumeration that
    // sorted values could not pass for one that keeps the order of insertion.
    for (const char* name : {"zeta", "Alpha", "mid", "beta"}) {
        DWORD value = 1;
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4);
    }
    DWORD value = 2;
    RegSetValueExA(key, "ZETA", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4);  // update keeps its place
    // Subkeys, unlike values, come back sorted without regard to case. Made as Masks, hot, Alpha,
    // spots, they are expected as Alpha, hot, Masks, spots; a plain byte comparison would put
    // Masks before hot.
    for (const char* sub : {"Masks", "hot", "Alpha", "spots"}) RegCloseKey(Create(key, sub));

    std::vector<std::string> values, keys;
    char name[256];
    for (DWORD i = 0;; ++i) {
        // Reset on each turn, because the call replaces the capacity with the length of the name
        // it found and a longer name after a short one would then not fit.
        DWORD length = sizeof name;
        LONG result = RegEnumValueA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result != ERROR_SUCCESS) {
            EXPECT_EQ(result, ERROR_NO_MORE_ITEMS);
            break;
        }
        values.push_back(name);
    }
    for (DWORD i = 0;; ++i) {
        DWORD length = sizeof name;
        FILETIME written;
        LONG result = RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, &written);
        if (result != ERROR_SUCCESS) {
            EXPECT_EQ(result, ERROR_NO_MORE_ITEMS);
            break;
        }
        // FILETIME counts 100-nanosecond steps from 1601, and its high half grows by one about
        // every seven minutes, so a real present-day time has a high half other than zero.
        EXPECT_NE(written.dwHighDateTime, 0u);
        keys.push_back(name);
    }
    EXPECT_EQ(values, (std::vector<std::string>{"zeta", "Alpha", "mid", "beta"}));
    EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "hot", "Masks", "spots"}));
    DWORD size = 4;
    // The value must now be 2, which shows that setting "ZETA" changed the existing entry. The
    // list above shows that the entry also kept its first spelling.
    EXPECT_EQ(RegQueryValueExA(key, "zeta", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(value, 2u);
    RegCloseKey(key);
}

TEST_F(Registry, CreateOpenDeleteKeysAndValues) {
    DWORD disposition = 0;
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\A\\B", KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    // The same path in lower case finds the key made above, so the disposition changes from
    // created to opened.
    RegCloseKey(Create(HKEY_CURRENT_USER, "software\\a\\b", KEY_ALL_ACCESS, &disposition));
    EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
    DWORD one = 1;
    ASSERT_EQ(RegSetValueExA(key, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
    // Deleting by "V" removes "v"; the second delete then finds nothing, which proves that there
    // was one value and not two differing in case.
    EXPECT_EQ(RegDeleteValueA(key, "V"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key, "v"), ERROR_FILE_NOT_FOUND);
    // Put back so that the key has a value to lose when it is deleted and made again below.
    RegSetValueExA(key, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);

    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\A", 0, KEY_READ, &parent), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\A"), ERROR_ACCESS_DENIED);  // has a subkey
    // The parent was opened with KEY_READ, yet deleting a subkey through it is expected to work:
    // the right to write is not asked of this handle.
    EXPECT_EQ(RegDeleteKeyA(parent, "B"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(parent, "B"), ERROR_FILE_NOT_FOUND);
    HKEY gone = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\A\\B", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(gone, nullptr);
    // The handle outlives its key. Using it reports a deleted key, which is a different answer
    // from the not-found result of opening the path anew.
    EXPECT_EQ(RegSetValueExA(key, "w", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_KEY_DELETED);
    // Recreated with the same name, the key has lost its values.
    RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\A\\B"));
    DWORD size = 4;
    // The old handle now gets "value not found" instead of "key deleted", so it works again once a
    // key of the same name exists.
    EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(&one), &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    RegCloseKey(parent);

    // The same name under the other root is another key.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\A", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, AccessRightsAndBadArguments) {
    RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Rights"));
    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Rights", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    DWORD one = 1;
    EXPECT_EQ(RegSetValueExA(readOnly, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
    // No value "v" exists, so the refusal must come before the lookup; a lookup first would have
    // answered not found. The query on the write-only handle below rests on the same order.
    EXPECT_EQ(RegDeleteValueA(readOnly, "v"), ERROR_ACCESS_DENIED);
    HKEY child = nullptr;
    EXPECT_EQ(RegCreateKeyExA(readOnly, "Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
              ERROR_ACCESS_DENIED);
    RegCloseKey(readOnly);
    HKEY writeOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Rights", 0, KEY_WRITE, &writeOnly), ERROR_SUCCESS);
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExA(writeOnly, "v", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    RegCloseKey(writeOnly);

    // A number that no call here handed out as a handle.
    HKEY bad = reinterpret_cast<HKEY>(0x9999);
    EXPECT_EQ(RegOpenKeyExA(bad, "x", 0, KEY_READ, &child), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExA(nullptr, "x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(bad), ERROR_INVALID_HANDLE);
    // Closing a predefined root succeeds and leaves it usable, as the opens through it further
    // down show.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    // The path rules: a backslash at the start is refused, and so is an empty part between two
    // backslashes. Both give a bad path and not a missing key, although "Software\Rights" exists.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "\\Software", 0, KEY_READ, &child), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\\\Rights", 0, KEY_READ, &child), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);  // a root stays
    HANDLE file = CreateEventA(nullptr, FALSE, FALSE, nullptr);            // a handle of another kind
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(file)), ERROR_INVALID_HANDLE);
    CloseHandle(file);
    // Names that look like SQL are only names.
    RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\x'); DROP TABLE reg_keys; --"));
    // The key made at the start of the test can still be opened, so the table named in the text
    // above was not dropped.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Rights", 0, KEY_READ, &child), ERROR_SUCCESS);
    RegCloseKey(child);
}

TEST_F(Registry, TwoProcessesWritingOneKeyLeaveAConsistentDatabase) {
    // The children inherit this process's open database state through fork, so the test also
    // covers a connection that was opened before the split.
    RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Shared"));  // the parent's connection is open now
    constexpr int kValues = 150;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        // The child leaves through _exit, so it neither returns into the test framework nor runs
        // the fixture's destructor, which would act on the folder the other processes still use.
        // Its exit code is the one thing it reports.
        if (children[c] == 0) {
            int failures = 0;
            for (int i = 0; i < kValues; ++i) {
                HKEY key = nullptr;
                if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                    nullptr) != ERROR_SUCCESS) {
                    ++failures;
                    continue;
                }
                // The two writers use separate names, A0 to A149 and B0 to B149, with the values 0
                // to 149 and 1000 to 1149. Nothing may be lost there, while both of them compete
                // for "last".
                std::string name = std::string(1, char('A' + c)) + std::to_string(i);
                DWORD value = DWORD(c * 1000 + i);
                failures += RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4) != 0;
                failures += RegSetValueExA(key, "last", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4) != 0;
                RegCloseKey(key);
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A crash and a failed registry call both end up here: the first is not a normal exit, the
        // second gives exit code 1.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Shared", 0, KEY_READ, &key), ERROR_SUCCESS);
    int count = 0;
    char name[64];
    DWORD length = sizeof name;
    while (RegEnumValueA(key, DWORD(count), name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        ++count;
        length = sizeof name;
    }
    // 150 names from each writer plus the shared "last" make 301. A smaller count would mean lost
    // writes, a larger one that "last" was inserted twice.
    EXPECT_EQ(count, 2 * kValues + 1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kValues; ++i) {
            DWORD value = 0, size = 4;
            std::string valueName = std::string(1, char('A' + c)) + std::to_string(i);
            ASSERT_EQ(
                RegQueryValueExA(key, valueName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                ERROR_SUCCESS);
            EXPECT_EQ(value, DWORD(c * 1000 + i));
        }
    DWORD last = 0, size = 4;
    ASSERT_EQ(RegQueryValueExA(key, "last", nullptr, nullptr, reinterpret_cast<BYTE*>(&last), &size), ERROR_SUCCESS);
    EXPECT_TRUE(last == kValues - 1 || last == 1000 + kValues - 1);  // the later writer's last value
    RegCloseKey(key);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(DatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    // Asks SQLite for its own verdict on the file's structure: a sound database gives the single
    // row "ok", a damaged one gives rows that describe the problems.
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    // The statement goes first, since sqlite3_close refuses to close a connection that still has
    // an unfinalized statement.
    sqlite3_finalize(check);
    sqlite3_close(db);
}

}  // namespace
