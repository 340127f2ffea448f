// The program names itself to the platform layer when it starts: the caption of the boxes that
// name none and the registry database's place.
#include <gtest/gtest.h>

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

}  // namespace
