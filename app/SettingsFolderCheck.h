#pragma once
#include <string>

// The warning a start gives once when the resource folder takes no new file (a read-only folder
// or disk): jobs still run, but nothing the program keeps there is saved. Empty when a file can
// be made there (it is removed again at once).
std::string UnwritableSettingsWarning(const std::string& resDir);
