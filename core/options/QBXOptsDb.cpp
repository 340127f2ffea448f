/*
 * Wraps one option database of the qbxopt library; typed values are written as text through
 * SetString. The object owns the database: whatever replaces it goes through Close, and so does
 * the destructor. A database with an error text is still held, so that GetError can give the
 * message, but it is marked not valid. Without a database, readers give defaults or empty results
 * and writers report failure.
 */
#include "core/options/QBXOptsDb.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "core/units/Quantity.h"
#include "platform/win32/win32.h"

namespace {

bool HasNoError(const QBXopt_db* db) { return db && db->errtext[0] == '\0'; }

// A copy on the C heap, so that callers release every copy the same way.
char* HeapCopy(const char* text) { return text ? strdup(text) : nullptr; }

}  // namespace

std::set<std::string>& QBXOptsDb::LengthOptions() {
    static std::set<std::string> names;
    return names;
}

std::set<std::string>& QBXOptsDb::PercentOptions() {
    static std::set<std::string> names;
    return names;
}

std::set<std::string>& QBXOptsDb::ResolutionOptions() {
    static std::set<std::string> names;
    return names;
}

void QBXOptsDb::RegisterLengthOption(const char* name) { LengthOptions().insert(name); }
void QBXOptsDb::RegisterPercentOption(const char* name) { PercentOptions().insert(name); }
void QBXOptsDb::RegisterResolutionOption(const char* name) { ResolutionOptions().insert(name); }

QBXOptsDb::QBXOptsDb() = default;

// The copy gets a database of its own, so that each destructor releases a different one. The
// serial number is not copied and starts empty.
QBXOptsDb::QBXOptsDb(const QBXOptsDb& other) : m_db(other.m_db ? qbxopt_copy(other.m_db) : nullptr) {
    m_valid = HasNoError(m_db);
}

QBXOptsDb::QBXOptsDb(QBXopt_db* db) : m_db(db), m_valid(HasNoError(db)) {}

QBXOptsDb::~QBXOptsDb() { Close(); }

void QBXOptsDb::Close() {
    if (m_db) qbxopt_free(m_db);
    m_db = nullptr;
    m_valid = false;
    m_serial[0] = '\0';
}

int QBXOptsDb::Create() { return Initialize(nullptr); }

int QBXOptsDb::Initialize(const QBXopt_entry* table) {
    Close();
    m_db = qbxopt_initialize(table, 0);
    m_valid = HasNoError(m_db);
    return m_valid ? 0 : -1;
}

int QBXOptsDb::Attach(QBXopt_db* db) {
    Close();
    m_db = db;
    m_valid = HasNoError(db);
    return m_valid ? 0 : -1;
}

void QBXOptsDb::TakeFrom(QBXOptsDb& other) {
    // Closing first would release the very database that is to be taken.
    if (&other == this) return;
    Close();
    m_db = other.m_db;
    other.m_db = nullptr;
    other.m_valid = false;
    m_valid = true;
}

int QBXOptsDb::CopyFrom(const QBXopt_db* db) {
    // A copy of our own database must be taken before Close releases it.
    QBXopt_db* copy = db ? qbxopt_copy(db) : nullptr;
    // With a null db there is no copy, yet the old database still goes and the result is -1.
    Close();
    m_db = copy;
    m_valid = copy != nullptr;
    return m_valid ? 0 : -1;
}

// A null database, or the object's own, leaves nothing to merge and counts as success. Without a
// database an empty one is created to merge into.
int QBXOptsDb::Merge(const QBXopt_db* other) {
    if (!other || other == m_db) return 0;
    if (!m_db && Create() != 0) return -1;
    if (!m_valid) return -1;
    return qbxopt_merge(m_db, other) == 0 ? 0 : -1;
}

// A database that is present but not valid stays in place and gives -1; it is not replaced by an
// empty one.
int QBXOptsDb::CreateIfNone() {
    if (!m_db && Create() != 0) return -1;
    return m_valid ? 0 : -1;
}

int QBXOptsDb::GetCount() const { return m_db ? m_db->count : 0; }

const char* QBXOptsDb::GetError() const { return m_db ? m_db->errtext : ""; }

std::shared_ptr<char* []> QBXOptsDb::GetKeys() const {
    if (!m_db || !m_valid) return {};
    char** tags = qbxopt_tags(m_db);
    if (!tags) return {};
    // The deleter releases the array alone: the strings in it are the database's and last no
    // longer than it does.
    return std::shared_ptr<char*[]>(tags, [](char** array) { qbxopt_xfree(array); });
}

bool QBXOptsDb::Exists(const char* key) const {
    return m_db && qbxopt_exists(m_db, key);
}

const char* QBXOptsDb::GetString(const char* key, const char* def) const {
    const char* value = m_db ? qbxopt_get(m_db, key) : nullptr;
    return value ? value : def;
}

char* QBXOptsDb::GetStringCopy(const char* key, const char* def) const { return HeapCopy(GetString(key, def)); }

// found tells a stored 0 from a missing key, since both return 0.
int QBXOptsDb::GetInt(const char* key, bool* found) const {
    const bool exists = Exists(key);
    if (found) *found = exists;
    return exists ? qbxopt_getint(m_db, key) : 0;
}

int QBXOptsDb::GetInt(const char* key, int def) const { return Exists(key) ? qbxopt_getint(m_db, key) : def; }

long QBXOptsDb::GetLong(const char* key, bool* found) const { return GetInt(key, found); }

long QBXOptsDb::GetLong(const char* key, long def) const { return Exists(key) ? qbxopt_getint(m_db, key) : def; }

double QBXOptsDb::GetDouble(const char* key, double def) const {
    return Exists(key) ? qbxopt_getdouble(m_db, key) : def;
}

// The comparison is exact: "1" and "true" give true, while "True", "yes", "2" or a missing key
// give false.
bool QBXOptsDb::GetBool(const char* key) const {
    const char* value = GetString(key, nullptr);
    return value && (std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0);
}

int QBXOptsDb::GetListCount(const char* key) const { return m_db ? qbxopt_listcount(m_db, key) : 0; }

char* QBXOptsDb::GetListItemCopy(const char* key, int n) const {
    // The library's copy belongs to its allocator; callers get one of the C heap.
    char* item = m_db ? qbxopt_getlistitem(m_db, key, n) : nullptr;
    char* copy = HeapCopy(item);
    qbxopt_xfree(item);
    return copy;
}

// A missing item gives the same empty string as an empty one; GetListItemCopy tells them apart by
// returning null for the missing one.
std::string QBXOptsDb::GetListItem(const char* key, int n) const {
    char* item = m_db ? qbxopt_getlistitem(m_db, key, n) : nullptr;
    std::string text = item ? item : "";
    qbxopt_xfree(item);
    return text;
}

char* QBXOptsDb::GetListLastCopy(const char* key) const {
    char* item = m_db ? qbxopt_getlistlast(m_db, key) : nullptr;
    char* copy = HeapCopy(item);
    qbxopt_xfree(item);
    return copy;
}

std::string QBXOptsDb::GetListLast(const char* key) const {
    char* item = m_db ? qbxopt_getlistlast(m_db, key) : nullptr;
    std::string text = item ? item : "";
    qbxopt_xfree(item);
    return text;
}

// def serves a missing key alone: a text that is present is parsed and the outcome returned,
// whatever def holds.
Ostrel::Quantity QBXOptsDb::GetQuantity(const char* key, const Ostrel::Quantity* def) const {
    const char* text = GetString(key, nullptr);
    if (text) {
        Ostrel::Quantity value;
        value.FromString(text);
        return value;
    }
    return def ? Ostrel::Quantity(*def) : Ostrel::Quantity();
}

int QBXOptsDb::SetString(const char* key, const char* text) {
    if (!m_db) return -1;
    // Null text is stored as an empty string; it does not remove the key.
    return qbxopt_put(m_db, key, text ? text : "");
}

int QBXOptsDb::SetStringRes(const char* key, unsigned id) {
    const char* text = nullptr;
    // With a size of 0 the call hands back a pointer to the text instead of filling a buffer, so
    // the characters are taken by length, not up to a NUL.
    const int length = LoadStringA(nullptr, id, reinterpret_cast<LPSTR>(&text), 0);
    if (length <= 0 || !text) return 0;
    return SetString(key, std::string(text, static_cast<std::size_t>(length))) == 0 ? 1 : 0;
}

int QBXOptsDb::SetBool(const char* key, bool value) { return SetString(key, value ? "true" : "false"); }

int QBXOptsDb::SetInt(const char* key, int value) { return SetString(key, std::to_string(value)); }

int QBXOptsDb::SetLong(const char* key, long value) { return SetString(key, std::to_string(value)); }

int QBXOptsDb::SetDouble(const char* key, double value) {
    // The "%.13lf" form, written in the C form whatever the process's locale; the largest
    // double needs 309 digits before the point.
    char text[400];
    // One byte is kept back for the NUL, which to_chars does not write. A value of 2.5 becomes
    // "2.5000000000000".
    const auto end = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 13);
    *end.ptr = '\0';
    return SetString(key, text);
}

int QBXOptsDb::SetQuantity(const char* key, const Ostrel::Quantity& value) {
    // An invalid quantity is refused before the write, so a value stored earlier stays.
    if (!value.IsValid()) return -1;
    return SetString(key, value.ToExactString(true));
}

int QBXOptsDb::AddItem(const char* key, const char* item) { return m_db ? qbxopt_additem(m_db, key, item) : -1; }

// Without a database the result is 1, not the -1 that SetString and AddItem give.
int QBXOptsDb::Remove(const char* key) { return m_db ? qbxopt_remove(m_db, key) : 1; }
