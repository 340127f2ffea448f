// The recent-file list: the last files opened, newest first, kept in the application's profile
// (one entry a file, "File1", "File2", ...) and shown in a menu from the item of the first
// entry's command on.
#pragma once

#include <vector>

#include "platform/mfc/CString.h"

class CCmdUI;

#ifndef ID_FILE_MRU_FILE1
#define ID_FILE_MRU_FILE1 57616
#endif
#ifndef ID_FILE_MRU_FILE16
#define ID_FILE_MRU_FILE16 57631
#endif
#define AFX_ABBREV_FILENAME_LEN 30

class CRecentFileList {
  public:
    // start: the number of the first entry's mnemonic less one; size: the most entries kept;
    // maxDisplayLength: a longer path is shortened in the menu.
    CRecentFileList(UINT start, const char* section, const char* entryFormat, int size,
                    int maxDisplayLength = AFX_ABBREV_FILENAME_LEN);
    virtual ~CRecentFileList() = default;

    int GetSize() const { return static_cast<int>(m_arrNames.size()); }
    // An entry; empty past the last file.
    CString& operator[](int index) { return m_arrNames.at(static_cast<size_t>(index)); }
    // Puts the file (made absolute) at the top; a file already listed moves there, the oldest
    // drops off a full list.
    virtual void Add(const char* path);
    virtual void Remove(int index);
    // The entry as the menu shows it: the name alone for a file of curDir, else the path,
    // shortened in its middle to the display length. FALSE for an empty entry.
    virtual BOOL GetDisplayName(CString& name, int index, const char* curDir, int curDirLength,
                                BOOL atLeastName = TRUE) const;
    // Replaces the menu item of the update (the first entry's command) by one item for each
    // entry, "&1 name" and so on; without entries the item keeps its own text, greyed.
    virtual void UpdateMenu(CCmdUI* cmdUI);
    // From and to the application's profile.
    virtual void ReadList();
    virtual void WriteList();

    CString m_strSectionName;
    CString m_strEntryFormat;
    UINT m_nStart;
    int m_nMaxDisplayLength;
    CString m_strOriginal;  // the menu item's own text
    std::vector<CString> m_arrNames;
};
