#pragma once
#include "printers/masks/MaskLibrary.h"

#include <map>
#include <string>

// What the library's functions share behind its lock.
struct MaskLibraryState {
    std::recursive_mutex mutex;
    MaskMap masks;
    // Stored key name -> library name of each mask read from or written to the Masks key this
    // run: the keys a save may remove.
    std::map<std::string, std::string> storedKeys;
};

MaskLibraryState& GetMaskLibraryState();

// A mask name as one registry key name: '%' and '\' are escaped, so that a name cannot nest keys.
std::string EncodeMaskKeyName(const std::string& name);
std::string DecodeMaskKeyName(const std::string& key);
