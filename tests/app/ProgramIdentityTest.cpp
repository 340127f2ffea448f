// The program names itself to the platform layer when it starts: the caption of the boxes that
// name none and the registry database's place.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/CFernhallApp.h"
#include "platform/mfc/DialogScript.h"
#include "platform/mfc/MessageBoxes.h"
#include "platform/win32/win32_registry.h"
#include "tests/support/ScopedEnv.h"

namespace {

TEST(ProgramIdentity, TheProgramNamesTheBoxCaptionAndTheRegistryPlace) {
    tess_test::ScopedEnv none("TESSALINE_REGISTRY_DB", std::nullopt);
    tess_test::ScopedEnv config("XDG_CONFIG_HOME", std::string("/somewhere"));
    AfxSetMessageBoxCaption("");
    Win32SetRegistryLocation("");
    CFernhallApp app;
    EXPECT_EQ(Win32RegistryDatabasePath(), "/somewhere/Velto/Tessaline/registry.sqlite");
    tess_mfc::DialogScript script;
    script.AnswerBox(IDOK);
    AfxMessageBox("Settings saved.");
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].caption, "Tessaline");
}

// Scripts and tests give the program a database of their own; a relative name is taken from the
// folder the program started in.
TEST(ProgramIdentity, TheProgramTakesTheRegistryDatabaseItIsGiven) {
    const std::string here = std::filesystem::current_path().string();
    const struct {
        std::string given, database;
    } cases[] = {
        {"/elsewhere/registry.sqlite", "/elsewhere/registry.sqlite"},
        {"settings/registry.sqlite", here + "/settings/registry.sqlite"},
    };
    tess_test::ScopedEnv config("XDG_CONFIG_HOME", std::string("/somewhere"));
    for (const auto& c : cases) {
        tess_test::ScopedEnv given("TESSALINE_REGISTRY_DB", c.given);
        Win32SetRegistryLocation("");
        CFernhallApp app;
        EXPECT_EQ(Win32RegistryDatabasePath(), c.database) << c.given;
    }
    Win32SetRegistryLocation("");
}

}  // namespace
