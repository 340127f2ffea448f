/*
 * Ties option sets to recent files by the path under "mru0", not by their place in the array. Load
 * fills the sets from numbered files and rebuilds the list from them, Store updates or claims a
 * set after a job, and Save numbers the files by list position, so the order on disk follows the
 * list.
 */
#include "app/MRUOptions.h"

#include <strings.h>

#include <cstdio>

#include "core/base/ErrStack.h"
#include "core/base/StringResource.h"
#include "core/base/Win32ErrorText.h"
#include "jobs/Plugin.h"
#include "platform/mfc/RecentFileList.h"
#include "platform/win32/win32.h"

namespace {

// A set without a database matches nothing, and neither does a null path.
bool Holds(const QBXOptsDb& set, const char* path) {
    return set.GetDb() && path && strcasecmp(set.GetString("mru0", ""), path) == 0;
}

bool Listed(CRecentFileList& list, const char* path) {
    for (int i = 0; i < list.GetSize(); ++i)
        if (!list[i].IsEmpty() && strcasecmp(list[i].GetString(), path) == 0) return true;
    return false;
}

}  // namespace

QBXOptsDb* MRUOptions::Find(const char* path) {
    for (QBXOptsDb& set : m_sets)
        if (Holds(set, path)) return &set;
    return nullptr;
}

int MRUOptions::Load(const std::string& folder, CRecentFileList* list, ErrStack* errors) {
    int result = 0;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "MRU*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND && code != ERROR_NO_MORE_FILES) {
            const char* text = GetWin32ErrorText(static_cast<int>(code), "");
            if (errors)
                errors->Push(-1, FormatStringText(627, "Couldn't find the first MRU file.\nError %1!d!%2%3",
                                                  {static_cast<int>(code), *text ? "," : "", text})
                                     .c_str());
            result = -1;
        }
    } else {
        do {
            int number = 0;
            // Takes a character behind the digits: "MRU1~" makes sscanf return 2 instead of 1 and
            // is skipped.
            char after = 0;
            // Exactly a number after "MRU": "MRU5" and "MRU1~" are not ours.
            if (std::sscanf(entry.cFileName, "MRU%d%c", &number, &after) != 1 || number < 1 || number > kSets) continue;
            m_sets[number - 1].Load((folder + entry.cFileName).c_str());
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }
    if (list) {
        // Each Add goes on top, so set 0 is added last.
        for (int i = kSets - 1; i >= 0; --i) {
            if (!m_sets[i].GetDb()) continue;
            const std::string path = m_sets[i].GetString("mru0", "");
            if (!path.empty()) list->Add(path.c_str());
        }
    }
    return result;
}

void MRUOptions::Store(Plugin& plugin, CRecentFileList& list) {
    QBXOptsDb& options = plugin.GetJobOptions();
    if (list.GetSize() == 0 || (!options.GetDb() && options.Create() != 0)) return;
    options.SetString("mru0", list[0].GetString());
    // Input 0 was taken from the top of the list; the further ones run until the plug-in returns
    // null.
    for (int i = 1;; ++i) {
        const char* input = plugin.GetInputPath(i);
        if (!input) break;
        options.SetString(("mru" + std::to_string(i)).c_str(), input);
    }
    const char* entry = options.GetString("mru0", "");
    if (QBXOptsDb* same = Find(entry)) {
        same->Merge(options.GetDb());
        return;
    }
    // Runs only when no set matched, so a known entry never costs another one its set.
    for (QBXOptsDb& set : m_sets)
        if (set.GetDb() && !Listed(list, set.GetString("mru0", ""))) set.Close();
    // When every set still belongs to a listed entry, none is free and these options are not kept.
    for (QBXOptsDb& set : m_sets) {
        if (set.GetDb()) continue;
        set.CopyFrom(options.GetDb());
        return;
    }
}

void MRUOptions::Save(const std::string& folder, CRecentFileList& list) {
    for (int i = 0; i < list.GetSize(); ++i) {
        if (list[i].IsEmpty()) continue;
        // The number comes from the list: the entry at position 0 is written to "MRU1" even when
        // its options sit in m_sets[2].
        if (QBXOptsDb* set = Find(list[i].GetString())) set->Save((folder + "MRU" + std::to_string(i + 1)).c_str());
    }
}
