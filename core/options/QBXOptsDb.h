#pragma once
// The application's owner of one option database: typed values with defaults, quantities as
// text, option files (by path or in the resource folder), registry keys, command strings and the
// update of settings written by older versions. The resource folder, the application defaults,
// the serial number and the output-file-name template live here too.
#include <memory>
#include <set>
#include <string>

#include "core/options/qbxopt.h"

class ErrStack;
namespace Ostrel {
class Quantity;
}

class QBXOptsDb {
  public:
    // The settings version that every saved file carries.
    static constexpr long kSettingsVersion = 4;
    // Option names that the settings update gives units to; made on first use, so that other
    // parts may register their names from static initialisers.
    static std::set<std::string>& LengthOptions();
    static std::set<std::string>& PercentOptions();
    static std::set<std::string>& ResolutionOptions();

    QBXOptsDb();
    QBXOptsDb(const QBXOptsDb& other);
    explicit QBXOptsDb(QBXopt_db* db);  // adopts db
    QBXOptsDb& operator=(const QBXOptsDb&) = delete;
    virtual ~QBXOptsDb();

    // Ownership. Results: 0, or -1 when no usable database results.
    void Close();
    int Create();
    int Attach(QBXopt_db* db);
    int Initialize(const QBXopt_entry* table);
    void TakeFrom(QBXOptsDb& other);
    int CopyFrom(const QBXopt_db* db);
    int Merge(const QBXopt_db* other);

    bool IsValid() const { return m_valid; }
    // The database itself, for the calls that take one (null when there is none).
    QBXopt_db* GetDb() const { return m_db; }
    int GetCount() const;
    const char* GetError() const;  // "" without a database
    // All keys in key order, the database's own strings, ended by a null entry;
    // empty without a valid database.
    std::shared_ptr<char*[]> GetKeys() const;

    // Typed reading; none of them changes the database.
    bool Exists(const char* key) const;
    const char* GetString(const char* key, const char* def) const;
    char* GetStringCopy(const char* key, const char* def) const;  // release with free()
    int GetInt(const char* key, bool* found) const;
    int GetInt(const char* key, int def) const;
    long GetLong(const char* key, bool* found) const;
    long GetLong(const char* key, long def) const;
    // A default written as a plain number (GetLong(key, 0)) would otherwise be ambiguous.
    long GetLong(const char* key, int def) const { return GetLong(key, static_cast<long>(def)); }
    double GetDouble(const char* key, double def) const;
    bool GetBool(const char* key) const;
    int GetListCount(const char* key) const;
    char* GetListItemCopy(const char* key, int n) const;  // release with free(); null when missing
    std::string GetListItem(const char* key, int n) const;
    char* GetListLastCopy(const char* key) const;
    std::string GetListLast(const char* key) const;
    Ostrel::Quantity GetQuantity(const char* key, const Ostrel::Quantity* def = nullptr) const;

    // Typed writing: the result of qbxopt_put (0, 1 or 3) unless said otherwise; an unknown key
    // becomes a string option.
    int SetString(const char* key, const char* text);
    int SetString(const char* key, const std::string& text) { return SetString(key, text.c_str()); }
    // The text of string id of the program's string table: 1 when stored, 0 when the table has
    // no such string (nothing stored) or it could not be stored.
    int SetStringRes(const char* key, unsigned id);
    int SetBool(const char* key, bool value);
    int SetInt(const char* key, int value);
    int SetLong(const char* key, long value);
    int SetDouble(const char* key, double value);                     // "%.13lf"
    int SetQuantity(const char* key, const Ostrel::Quantity& value);  // -1 when not valid
    int AddItem(const char* key, const char* item);
    int Remove(const char* key);

    // Files, registry and command strings. Results: -1 without a valid database or when a file
    // cannot be opened or written, kNoFile when the file does not exist, else the library's result
    // (0, or the number of the first bad line).
    static constexpr int kNoFile = 1168;  // the system's "not found"
    int Save(const char* path);
    int Load(const char* path);
    int LoadFile(const char* path);
    int LoadRes(const char* name);
    int SaveRes(const char* name);
    int LoadCmd(const char* command);
    int LoadReg(const char* key, const char* name = nullptr);
    int SaveReg(const char* key, const char* name = nullptr);

    // Gives unit-less values of settings older than the current version their units, and moves
    // the channel options of older job settings to their new keys.
    void UpdateSettings();
    static void RegisterLengthOption(const char* name);
    static void RegisterPercentOption(const char* name);
    static void RegisterResolutionOption(const char* name);

    // The resource folder, ending in "Resources/", computed anew on every call.
    static std::string GetResDir();
    static void GetResDir(std::string& folder);
    static void GetResDir(char* buffer, int size);
    static int CreateResDir(ErrStack* errors);

    // Replaces the database by one holding the application defaults.
    bool SetAppDefaults();

    // A new serial number (five base-36 digits of the seconds since the start of the year).
    void MakeSerialNum();
    const char* GetSerialNum() const { return m_serial; }
    // The template of a job's output file name from the base name and the output-name options,
    // into name (260 characters) and, when thumbName is not null, the thumbnail's (260
    // characters). When folder is not null or empty the name is made inside it.
    void BuildOutputFileName(char* name, char* thumbName, const char* folder, const char* base);

  private:
    int CreateIfNone();
    int ReadFile(const char* path);

    QBXopt_db* m_db = nullptr;
    char m_serial[6] = {};
    bool m_valid = false;
};

// True unless the system's time zone is an American one from UTC-5 to UTC-11 or has no
// daylight-saving rules.
bool UseMetricUnits();

// Turns an output-name template into a file-search pattern, in place.
void OutputNameToWildcard(char* name);

// True when the path names an existing file or folder.
bool FileExists(const char* path);
