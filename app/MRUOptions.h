#pragma once
#include <string>

#include "core/options/QBXOptsDb.h"

class CRecentFileList;
class ErrStack;
class Plugin;

// The job options kept with each entry of the recent-file list, so that a recent file runs again
// as it ran. Set n (0 to 3) is stored in the resource folder as "MRU<n+1>"; its key "mru0" names
// the entry's file, "mru1", "mru2", ... the further inputs of that job.
class MRUOptions {
  public:
    static constexpr int kSets = 4;

    // Loads "MRU1" to "MRU4" from folder and puts their files into list, set 0 on top. A folder
    // without them is no error; a failed search pushes string 627 and gives -1.
    int Load(const std::string& folder, CRecentFileList* list, ErrStack* errors);
    // After the plug-in's first input was added to list: notes its inputs in its job options, and
    // merges them into the set of that entry, or copies them into a free set (sets whose entry
    // left the list are freed first).
    void Store(Plugin& plugin, CRecentFileList& list);
    // Saves the set of each entry of list as "MRU<position+1>"; files of other positions stay.
    void Save(const std::string& folder, CRecentFileList& list);

    // The set whose "mru0" is path (case ignored), or null.
    QBXOptsDb* Find(const char* path);
    QBXOptsDb& Set(int index) { return m_sets[index]; }

  private:
    QBXOptsDb m_sets[kSets];
};
