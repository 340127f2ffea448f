#pragma once
#include "printers/masks/MaskDefinition.h"

#include <map>
#include <mutex>
#include <string>

using MaskMap = std::map<std::string, MaskDefinition>;

// The mask library's map, held under the library's lock for the object's lifetime: print jobs
// read masks while the dialogs edit them. The lock is recursive, so the holder may call the
// other library functions.
class MaskLibraryLock {
  public:
    MaskLibraryLock(std::recursive_mutex& mutex, MaskMap& map) : m_lock(mutex), m_map(&map) {}
    MaskMap& operator*() const { return *m_map; }
    MaskMap* operator->() const { return m_map; }

  private:
    std::unique_lock<std::recursive_mutex> m_lock;
    MaskMap* m_map;
};

// The process-wide library (name -> mask, in name order), filled with the built-in masks and
// the user's stored masks when it is asked for while empty.
MaskLibraryLock GetMaskLibrary();

// Adds the masks stored under the Masks key to the library; false after a registry error or an
// unreadable stored mask, keeping what was read before.
bool LoadUserMasks();
// Writes the library's modified sizes under the Masks key. Masks that were read from there or
// written this run are first removed, so that masks and sizes deleted since stay deleted;
// stored masks this run never read are kept.
bool SaveUserMasks();

// "Software\Ostrel\Tessaline\Current_Version\Main\plugins\process\RIP\print\" + leaf, below
// HKEY_CURRENT_USER: the Masks key and its sibling, the spot-cassette table's "Spots".
std::string PrintPluginRegistryKey(const char* leaf);
