#pragma once

#include "platform/mfc/CString.h"
#include "platform/mfc/CWnd.h"

// Fills message strings from the string table: the process-wide ones at start-up, a window's
// own when it is created. A missing string is reported once and stops its table.
class CStringLoader {
  public:
    struct Entry {
        Entry(CString* target, UINT id) : m_target(target), m_id(id) {}
        CString* Target() const { return m_target; }
        UINT Id() const { return m_id; }
        CString* m_target;
        UINT m_id;
    };
    // The form with a third word, which the loader does not read.
    struct Entry3 : Entry {
        Entry3(CString* target, UINT id, DWORD extra) : Entry(target, id), m_extra(extra) {}
        DWORD m_extra;
    };

    virtual ~CStringLoader() = default;

    // 0, or -1 after a warning when the table has no such string (the target is then empty).
    static int Load(CWnd* owner, const Entry& entry);
    static int LoadTable(CWnd* owner, const Entry* entries, int count);
    static int LoadTable(CWnd* owner, const Entry3* entries, int count);
    // The loader's warning from string id, and the out-of-memory text from string 518.
    static void LoadOwnMessages(CWnd* owner, UINT id);
};

// "Error loading string resource for ID %1!d!." until the string table's wording is loaded.
CString& StringLoadErrorTemplate();
// The program's common message for a failed allocation.
CString& OutOfMemoryText();
