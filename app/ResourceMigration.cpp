/*
 * Finds the older resource folder from the text of the path alone and moves its entries across one
 * by one. Folder and file names are joined without adding a separator, so resDir has to end in
 * one.
 */
#include "app/ResourceMigration.h"

#include <cstring>

#include "core/base/PathSeparator.h"
#include "platform/win32/win32.h"

std::string SettingsFilePath(const std::string& resDir) { return resDir + "Tessaline.ini"; }

std::string OlderResourceFolder(const std::string& resDir) {
    // Only the component above "Resources" counts: another "Tessaline" further up the path (a
    // user or a drive of that name) is no part of the layout.
    std::string folder = resDir;
    while (!folder.empty() && IsPathSeparator(folder.back())) folder.pop_back();
    const size_t last = folder.find_last_of("/\\");
    if (last == std::string::npos || folder.compare(last + 1, std::string::npos, "Resources") != 0) return "";
    const std::string parent = folder.substr(0, last);
    const size_t above = parent.find_last_of("/\\");
    if (above == std::string::npos || parent.compare(above + 1, std::string::npos, "Tessaline") != 0) return "";
    // Example: "/a/Tessaline/Resources/" gives "/a/Resources/"; the last piece puts back the
    // separators stripped at the start.
    return parent.substr(0, above + 1) + folder.substr(last + 1) + resDir.substr(folder.size());
}

int MigrateResourceFolder(const std::string& resDir) {
    // A settings file already in resDir ends it here, so older entries are not mixed into a folder
    // in use, and a start after the settings file has moved does nothing.
    if (GetFileAttributesA(SettingsFilePath(resDir).c_str()) != INVALID_FILE_ATTRIBUTES) return 0;
    const std::string older = OlderResourceFolder(resDir);
    if (older.empty() || GetFileAttributesA(SettingsFilePath(older).c_str()) == INVALID_FILE_ATTRIBUTES) return 0;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((older + "*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return 0;
    int moved = 0;
    do {
        if (!std::strcmp(entry.cFileName, ".") || !std::strcmp(entry.cFileName, "..")) continue;
        if (MoveFileA((older + entry.cFileName).c_str(), (resDir + entry.cFileName).c_str())) ++moved;
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return moved;
}
