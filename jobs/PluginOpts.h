#pragma once
#include <map>
#include <set>
#include <string>
#include <utility>

#include "core/options/qbxopt.h"

class QBXOptsDb;

// One option of a plug-in's definition table: its id and its entry of the option library.
struct PluginOptDef {
    int id;
    QBXopt_entry entry;
};

// One value of a choice option: the records of one option follow each other.
struct PluginOptValue {
    int optionId;
    int valueId;
    const char* name;
    const char* description;
    bool isDefault;
};

// Access to a plug-in's options by numeric id instead of by key, through a definition table and
// three process-wide maps (id to key, value id to name, option and position to value id). The
// plug-ins of this program give no table, so every access finds nothing.
class PluginOpts {
  public:
    virtual ~PluginOpts() = default;

    virtual PluginOptDef* GetOptionTable(int* count);
    // The database anew with every definition's entry: 0, -1 without a table, or the first
    // entry's failure (after its message box).
    virtual int InitializeDB(QBXOptsDb* db);
    virtual const char* GetKeyName(int id);
    virtual const char* GetValueName(int valueId);
    // -1 when the option has no value at that position.
    virtual int FindValueId(int optionId, int position);
    virtual bool HasOption(int id);
    virtual const char* GetString(int id);
    virtual const char* GetStdString(int id);
    virtual int GetInt(int id);
    virtual double GetDouble(int id);
    virtual bool IsTrue(int id);
    virtual bool SetDouble(int id, double value);
    virtual bool SetInt(int id, long value);
    virtual bool SetStdString(int id, const std::string& value);
    virtual bool SetString(int id, const char* value);
    // The option's comma list holds the value's name as a whole item.
    virtual bool HasValue(int id, int valueId);
    virtual bool SetValueSet(int id, const std::set<int>& valueIds);
    virtual bool ToggleValue(int id, int valueId, bool on);
    // Fills the maps and completes each choice definition from its values; false when a choice
    // option is left without valid values.
    virtual bool BuildMaps(PluginOptDef* defs, int defCount, const PluginOptValue* values, int valueCount);
    virtual std::map<int, std::string>& KeyMap();
    virtual std::map<int, std::string>& ValueMap();
    virtual std::map<std::pair<int, int>, int>& ValueIdMap();

  protected:
    int m_defCount = 0;
    PluginOptDef* m_defs = nullptr;
    QBXopt_db* m_db = nullptr;

  private:
    // Texts the completed definitions point to, kept for the process's lifetime.
    static std::set<std::string>& Texts();
};
