// The conversion of the old registry settings, on a registry database of the test's own.
#include "app/RegistryPluginConv.h"

#include "core/base/ErrStack.h"
#include "core/options/QBXOptsDb.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

using Values = std::initializer_list<std::pair<const char*, const char*>>;

std::string Key(const std::string& below) { return std::string(RegistryPluginConv::kProductKey) + "\\" + below; }

void Store(const std::string& below, Values values) {
    QBXOptsDb db;
    db.Create();
    for (const auto& [name, value] : values) db.SetString(name, value);
    ASSERT_EQ(db.SaveReg(Key(below).c_str()), 0) << below;
}

// The value under the key, or "(no key)" / "(none)".
std::string Stored(const std::string& below, const char* name) {
    QBXOptsDb db;
    if (db.LoadReg(Key(below).c_str()) != 0) return "(no key)";
    return db.GetString(name, "(none)");
}

struct Registry {
    tess_test::TempDir dir;
    tess_test::ScopedRegistry db{dir.file("registry.sqlite")};
};

TEST(RegistryPluginConv, ConfigurationsBecomeTheProcessOptionsOfTheirHotFolders) {
    QBXOptsDb::RegisterResolutionOption("rasterResolution");
    Registry registry;
    Store("RIPConfigs\\Proofs", {{"device", "band"}, {"rasterResolution", "300"}});
    Store("RIPConfigs\\Lonely", {{"device", "dualres"}});
    Store("DCSConfigs\\Plates", {{"processType", "dcs"}});
    Store("HotFolders\\proofs", {{"InputPath", "/hot/proofs"}});
    Store("HotFolders\\Plates", {{"InputPath", "/hot/plates"}});
    Store("OstrelSingleRes", {{"temp", "/tmp"}});
    Store("EverglazeRIP", {{"psLevel", "3"}});
    Store("LumetraPrefs", {{"units", "mm"}});

    RegistryPluginConv conv;
    ErrStack errors;
    ASSERT_EQ(conv.TestWriteability(&errors), 0) << errors.Format("|");
    ASSERT_EQ(conv.Load(&errors, nullptr, nullptr), 0) << errors.Format("|");
    ASSERT_NE(conv.Find("hotfolders"), nullptr);
    EXPECT_EQ(conv.Convert(), 0);
    EXPECT_EQ(conv.Save(), 0);

    // A configuration named like a hot folder (case ignored) is that folder's "ProcessOpts"; a
    // band configuration without a process is a single-resolution one. Its resolution reads back
    // with its unit, as in the program, where the job options' resolutions are registered.
    EXPECT_EQ(Stored("HotFolders\\proofs\\ProcessOpts", "rasterResolution"), "300dpi");
    EXPECT_EQ(Stored("HotFolders\\proofs\\ProcessOpts", "processType"), "singleRes");
    EXPECT_EQ(Stored("HotFolders\\Plates\\ProcessOpts", "processType"), "dcs");
    // One without a folder stays where it was, unchanged.
    EXPECT_EQ(Stored("RIPConfigs\\Lonely", "device"), "dualres");
    EXPECT_EQ(Stored("RIPConfigs\\Lonely", "processType"), "(none)");
    // Converted, the containers' names are their full key paths.
    const RegistryPluginConv::RegKey* configs = conv.Find(Key("RIPConfigs").c_str());
    ASSERT_NE(configs, nullptr);
    ASSERT_NE(configs->FirstChild(), nullptr);
    EXPECT_EQ(configs->FirstChild()->m_values.GetString("processType", ""), std::string("dualRes"));
    EXPECT_EQ(configs->FirstChild()->Next(), nullptr);
    // The old plug-in keys under their new names; the Lumetra preferences marked.
    EXPECT_EQ(Stored("Ostrel singleRes", "temp"), "/tmp");
    EXPECT_EQ(Stored("Ostrel singleRes", "processType"), "singleRes");
    EXPECT_EQ(Stored("Everglaze RIP", "psLevel"), "3");
    EXPECT_EQ(Stored("Everglaze RIP", "processType"), "(none)");
    EXPECT_EQ(Stored("LumetraPrefs", "version"), "plugin");
    EXPECT_EQ(Stored("OstrelTestWrite", "x"), "(no key)") << "the test key is gone";
}

TEST(RegistryPluginConv, AMissingProductKeyIsReported) {
    Registry registry;
    RegistryPluginConv conv;
    ErrStack errors;
    EXPECT_EQ(conv.TestWriteability(&errors), -1);
    EXPECT_EQ(conv.Load(&errors, nullptr, nullptr), -1);
    const std::string text = errors.Format("|");
    EXPECT_NE(text.find("[RegistryPluginConv::TestWriteability] Error(2,"), std::string::npos) << text;
    EXPECT_NE(text.find("opening Registry."), std::string::npos) << text;
    EXPECT_NE(text.find("[RegistryPluginConv::Load]Error(2,"), std::string::npos) << text;
    EXPECT_EQ(conv.GetFirst(), nullptr);
}

}  // namespace
