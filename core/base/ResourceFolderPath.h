#pragma once
#include <string>

// The resource folder, ending in "Resources/": the folder named by "QPMResDir", else the user's
// local application-data folder followed by "Velto/Tessaline", else the program's folder.
// Computed anew on every call, so that a changed environment takes effect at once.
std::string ResourceFolderPath();
