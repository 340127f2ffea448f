#pragma once
#include <string>

// What a folder a page is to write into turns out to be. A folder nobody may write to counts as
// read-only, whoever runs the program.
enum class FolderState { kMissing, kNotAFolder, kReadOnly, kUsable };
FolderState GetFolderState(const std::string& path);
