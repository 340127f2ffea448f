#pragma once
#include <string>

// The settings file of the resource folder, and the move of the older layout's resource folder
// into the current one. The older layout kept the resource folder one level up, without the
// "Tessaline" folder directly above "Resources".

// resDir + "Tessaline.ini".
std::string SettingsFilePath(const std::string& resDir);
// The older layout's resource folder of resDir (ending in a separator), or "" when resDir does not
// end in a "Tessaline" folder holding "Resources".
std::string OlderResourceFolder(const std::string& resDir);
// When resDir has no settings file and the older folder has one, moves every entry of the older
// folder into resDir (a failed move is passed over). The number of entries moved.
int MigrateResourceFolder(const std::string& resDir);
