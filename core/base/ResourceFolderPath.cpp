#include "core/base/ResourceFolderPath.h"

#include "core/base/PathSeparator.h"
#include "core/base/SystemStrings.h"

namespace {

// The user's local application-data folder: $XDG_DATA_HOME, else ~/.local/share; empty when
// neither can be found. A relative XDG_DATA_HOME is ignored, as the XDG rules say.
std::string LocalAppDataFolder() {
    std::string folder;
    GetEnvironmentString("XDG_DATA_HOME", folder);
    if (!folder.empty() && folder.front() == '/') return folder;
    std::string home;
    GetEnvironmentString("HOME", home);
    if (home.empty()) return {};
    if (!EndsInPathSeparator(home)) home += kPathSeparator;
    return home + ".local/share";
}

std::string WithSeparator(std::string folder) {
    if (!EndsInPathSeparator(folder)) folder += kPathSeparator;
    return folder;
}

}  // namespace

std::string ResourceFolderPath() {
    std::string base;
    GetEnvironmentString("QPMResDir", base);
    if (base.empty()) {
        const std::string appData = LocalAppDataFolder();
        if (!appData.empty()) base = WithSeparator(appData) + "Velto/Tessaline";
    }
    if (base.empty()) {
        std::string program;
        GetModuleFileNameString(nullptr, program);
        const std::size_t separator = FindLastPathSeparator(program);
        if (separator != std::string::npos) base = program.substr(0, separator);
    }
    return WithSeparator(base) + "Resources/";
}
