#pragma once
#include <string>

#include "platform/win32/win32_types.h"

// Texts the system hands out in caller buffers, taken whole into strings.

// The value of an environment variable, empty when it is not set; returns its length.
std::size_t GetEnvironmentString(const char* name, std::string& value);
// The full path of a module's file (null: the program's executable); returns its length.
std::size_t GetModuleFileNameString(HMODULE module, std::string& path);
// The long form of a path when the system has one that differs, else the path itself.
std::string GetLongPathString(const std::string& path);
