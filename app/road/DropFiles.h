#pragma once
#include <string>
#include <vector>

#include "platform/mfc/mfc_messages.h"

// The names of a drop with its folders expanded: the file list that the drop road processes.

// Appends the dropped names in their order, leaving out a dropped folder that is a Mac
// resource companion (".HSancillary", ".AppleDouble", ".rsrc"), then expands the folders with
// ExpandPathsToFiles. The drop itself is not released.
bool CollectDroppedFiles(HDROP drop, std::vector<std::string>& files, const char* pattern);

// Replaces every folder of the list by its files at any depth, appended after the list in
// folder order, each folder's files in name order; the companion folders inside a dropped
// folder are searched like any other. With a pattern other than "*.*" ("*.pdf") only the files
// whose name ends in the pattern's extension are kept (case ignored). Names that do not exist
// stay, so that the road reports them.
bool ExpandPathsToFiles(std::vector<std::string>& files, const char* pattern);
