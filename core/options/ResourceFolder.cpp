// QBXOptsDb: the resource folder, in which every option file of the application lives.
#include <algorithm>
#include <string>

#include "core/base/CreateFolderTree.h"
#include "core/base/ErrStack.h"
#include "core/base/PathSeparator.h"
#include "core/base/SystemStrings.h"
#include "core/base/Utf8Text.h"
#include "core/options/QBXOptsDb.h"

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

std::string QBXOptsDb::GetResDir() {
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

void QBXOptsDb::GetResDir(std::string& folder) { folder = GetResDir(); }

void QBXOptsDb::GetResDir(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    const std::string folder = GetResDir();
    Utf8CopyCut(buffer, static_cast<std::size_t>(size), folder.c_str(), folder.size());
}

int QBXOptsDb::CreateResDir(ErrStack& errors) {
    const std::string shown = GetResDir();
    std::string folder = shown;
    while (folder.size() > 1 && EndsInPathSeparator(folder)) folder.pop_back();
    // The resource folder must lie at least two folder levels down.
    if (std::count_if(folder.begin(), folder.end(), IsPathSeparator) < 2) {
        errors.PushF(-1, "[QBXOptsDb::CreateResDir] Error parsing resource directory \"%s\".", shown.c_str());
        return -1;
    }
    return CreateFolderTree(&errors, folder.c_str(), "[QBXOptsDb::CreateResDir]");
}
