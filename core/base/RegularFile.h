#pragma once
#include <string>

// Whether the path names a regular file (links followed). Only such a file's bytes are read or
// printed: opening a pipe or a device would wait for a writer that may never come.
bool IsRegularFile(const std::string& path);
