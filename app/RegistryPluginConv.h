#pragma once
#include "core/base/NodeDoubleLink.h"
#include "core/options/QBXOptsDb.h"

#include <string>

class ErrStack;

// Converts the settings that older versions kept in the registry under the product's key into
// the layout of the process plug-ins and hot folders: the old plug-in keys are renamed, and
// each saved configuration becomes the process options of the hot folder of its name. Used as:
// TestWriteability, Load, Convert, Save.
class RegistryPluginConv {
  public:
    // One registry key: its name, its target (the new name, then the full new key path), its
    // values, its first child and its parent. Deletes its children.
    class RegKey : public NodeDoubleLink {
      public:
        RegKey() = default;
        ~RegKey() override;
        RegKey* Next() const { return static_cast<RegKey*>(GetNext()); }
        RegKey* FirstChild() const { return static_cast<RegKey*>(m_child); }

        std::string m_name;
        std::string m_target;
        QBXOptsDb m_values;
        NodeDoubleLink* m_child = nullptr;
        RegKey* m_parent = nullptr;
    };

    static constexpr const char* kProductKey = "Software\\Ostrel\\Tessaline\\Current_Version";

    RegistryPluginConv() = default;
    virtual ~RegistryPluginConv();
    RegistryPluginConv(const RegistryPluginConv&) = delete;
    RegistryPluginConv& operator=(const RegistryPluginConv&) = delete;

    // 0, or -1 when the product key cannot be opened or given a sub-key.
    int TestWriteability(ErrStack* errors);
    // Loads the sub-keys of keyPath (null: the product key) with their values and sub-keys, as
    // children of parent (null: the top-level list): 0 or -1.
    int Load(ErrStack* errors, RegKey* parent, const char* keyPath);
    int Convert();
    // Writes the values of every key whose target is a full key path; write errors are ignored.
    int Save();

    RegKey* GetFirst() const { return static_cast<RegKey*>(m_head); }
    // The top-level key of that name (case ignored), or null.
    RegKey* Find(const char* name) const;

  private:
    static void BuildPath(RegKey* key);
    static bool AttachToHotFolder(RegKey* hotFolders, RegKey* config);
    static void SaveKeys(RegKey* first);

    NodeDoubleLink* m_head = nullptr;
};
