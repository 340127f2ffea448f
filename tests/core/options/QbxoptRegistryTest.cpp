// The registry form: save under a key, load back.
#include "core/options/qbxopt.h"
#include "platform/win32/win32.h"
#include "tests/core/options/QbxoptTestSupport.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace qbxopt_test;

namespace {

// Gives each test a registry kept in a file of its own. The folder is declared before the
// registry, so it exists when the registry file is made and outlives it on destruction.
class QbxoptRegistry : public testing::Test {
  protected:
    tess_test::TempDir m_dir;
    tess_test::ScopedRegistry m_registry{m_dir.file("registry.sqlite")};
};

const QBXopt_entry kSettings[] = {
    {"al", "", "-on 0", 0, qbxopt_alias, 0, nullptr, nullptr, nullptr, nullptr},
    {"hidden", "h", nullptr, QBXOPT_HIDDEN, qbxopt_string, 0, nullptr, nullptr, nullptr, nullptr},
    {"off", "false", nullptr, 0, qbxopt_boolean, 0, nullptr, nullptr, nullptr, nullptr},
    {"on", "true", nullptr, 0, qbxopt_boolean, 0, nullptr, nullptr, nullptr, nullptr},
    {"text", "", nullptr, 0, qbxopt_string, 0, nullptr, nullptr, nullptr, nullptr},
    {}};

// Reads the value through the Win32 calls and not through qbxopt_resload, so the tests see the
// stored text before any conversion. It suits short values: data that does not fit the 64 bytes
// makes the query fail and gives "<no value>", as does any type but REG_SZ.
std::string RawValue(const char* subkey, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
    char data[64] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    LONG result = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_SZ ? std::string(data) : "<no value>";
}

TEST_F(QbxoptRegistry, SaveWithDigitsAndLoadGiveTheWordsAgain) {
    Db db = MakeDb(kSettings);
    std::string longText(5000, 'L');
    ASSERT_EQ(qbxopt_put(db.get(), "text", longText.c_str()), 0);
    ASSERT_EQ(qbxopt_put(db.get(), "extra", "new key"), 0);
    // The last argument lets the call create the key, which does not exist yet. The digits style
    // changes the booleans alone.
    ASSERT_EQ(qbxopt_ressave(db.get(), "Software\\Velto\\Test", QBXOPT_BOOL_DIGITS, 1), 0);
    EXPECT_EQ(RawValue("Software\\Velto\\Test", "on"), "1");
    EXPECT_EQ(RawValue("Software\\Velto\\Test", "off"), "0");
    // Hidden options are saved here although the option file leaves them out; aliases are saved in
    // neither.
    EXPECT_EQ(RawValue("Software\\Velto\\Test", "hidden"), "h");
    EXPECT_EQ(RawValue("Software\\Velto\\Test", "al"), "<no value>");

    Db back = MakeDb(kSettings);
    // Both booleans start out opposite to the saved ones, so the values checked below can only
    // come from the load.
    ASSERT_EQ(qbxopt_put(back.get(), "on", "false"), 0);
    ASSERT_EQ(qbxopt_put(back.get(), "off", "true"), 0);
    EXPECT_EQ(qbxopt_resload(back.get(), "Software\\Velto\\Test"), 0);
    // The stored 1 becomes the word again because the table declares on as a boolean.
    EXPECT_EQ(Value(back.get(), "on"), "true");
    EXPECT_EQ(Value(back.get(), "off"), "false");
    EXPECT_EQ(Value(back.get(), "text"), longText);  // larger than the first data buffer
    // No table entry names extra; loading creates it.
    EXPECT_EQ(Value(back.get(), "extra"), "new key");
    EXPECT_EQ(Value(back.get(), "hidden"), "h");
}

TEST_F(QbxoptRegistry, MissingKeysGiveTheWin32Code) {
    Db db = MakeDb(kSettings);
    // With 0 as the last argument a missing key is not created, and the Win32 code is returned as
    // it is.
    EXPECT_EQ(qbxopt_ressave(db.get(), "Software\\Velto\\Missing", 0, 0), ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(db->errtext, "Error in call to RegCreateKeyEx or RegOpenKeyEx in qbxopt_ressave");
    EXPECT_EQ(qbxopt_resload(db.get(), "Software\\Velto\\Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(db->errtext, "Error in call to RegOpenKeyEx in qbxopt_resload");
}

TEST_F(QbxoptRegistry, SaveIntoAnExistingKeyWithoutCreate) {
    Db db = MakeDb(kSettings);
    ASSERT_EQ(qbxopt_ressave(db.get(), "Software\\Velto\\Again", 0, 1), 0);
    ASSERT_EQ(qbxopt_put(db.get(), "text", "second"), 0);
    // The key made by the first save is opened and its values are overwritten, so create is needed
    // only once.
    EXPECT_EQ(qbxopt_ressave(db.get(), "Software\\Velto\\Again", 0, 0), 0);
    EXPECT_EQ(RawValue("Software\\Velto\\Again", "text"), "second");
    EXPECT_EQ(RawValue("Software\\Velto\\Again", "on"), "true");
}

}  // namespace
