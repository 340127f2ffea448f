// QBXOptsDb: the resource folder, in which every option file of the application lives.
#include <algorithm>
#include <string>

#include "core/base/CreateFolderTree.h"
#include "core/base/ErrStack.h"
#include "core/base/PathSeparator.h"
#include "core/base/ResourceFolderPath.h"
#include "core/base/Utf8Text.h"
#include "core/options/QBXOptsDb.h"

std::string QBXOptsDb::GetResDir() { return ResourceFolderPath(); }

void QBXOptsDb::GetResDir(std::string& folder) { folder = GetResDir(); }

void QBXOptsDb::GetResDir(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    const std::string folder = GetResDir();
    Utf8CopyCut(buffer, static_cast<std::size_t>(size), folder.c_str(), folder.size());
}

int QBXOptsDb::CreateResDir(ErrStack* errors) {
    const std::string shown = GetResDir();
    std::string folder = shown;
    while (folder.size() > 1 && EndsInPathSeparator(folder)) folder.pop_back();
    // The resource folder must lie at least two folder levels down.
    if (std::count_if(folder.begin(), folder.end(), IsPathSeparator) < 2) {
        if (errors)
            errors->PushF(-1, "[QBXOptsDb::CreateResDir] Error parsing resource directory \"%s\".", shown.c_str());
        return -1;
    }
    return CreateFolderTree(errors, folder.c_str(), "[QBXOptsDb::CreateResDir]");
}
