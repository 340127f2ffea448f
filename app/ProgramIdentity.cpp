#include "app/ProgramIdentity.h"

#include <cstdlib>
#include <filesystem>

#include "platform/mfc/MessageBoxes.h"
#include "platform/win32/win32_registry.h"

void InstallProgramIdentity() {
    AfxSetMessageBoxCaption("Tessaline");
    // Scripts and tests run the program on a registry database of their own.
    const char* database = std::getenv("TESSALINE_REGISTRY_DB");
    if (!database || !*database) {
        Win32SetRegistryLocation("Velto/Tessaline/registry.sqlite");
        return;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(database, error);
    Win32SetRegistryLocation(error ? std::string(database) : absolute.string());
}
