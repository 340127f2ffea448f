/*
 * Fills CString targets from the string table through Load, which both LoadTable forms repeat
 * until one fails, while LoadOwnMessages puts loaded wording into the two shared message statics.
 */
#include "core/ui/CStringLoader.h"

#include "core/base/MessageInserts.h"
#include "platform/mfc/MessageBoxes.h"

CString& StringLoadErrorTemplate() {
    static CString text("Error loading string resource for ID %1!d!.");
    return text;
}

CString& OutOfMemoryText() {
    static CString text("Out of memory.");
    return text;
}

int CStringLoader::Load(CWnd* owner, const Entry& entry) {
    CString loaded;
    int result = 0;
    if (!loaded.LoadString(entry.Id())) {
        std::string warning = FormatInserts(StringLoadErrorTemplate().str(), {static_cast<long long>(entry.Id())});
        MessageBoxA(owner ? owner->GetSafeHwnd() : nullptr, warning.c_str(), nullptr, MB_ICONWARNING);
        result = -1;
    }
    // An equal target is not assigned, so a repeated load leaves strings that are already filled
    // untouched.
    if (!(*entry.Target() == loaded)) *entry.Target() = loaded;
    return result;
}

int CStringLoader::LoadTable(CWnd* owner, const Entry* entries, int count) {
    for (int i = 0; i < count; ++i)
        if (int result = Load(owner, entries[i])) return result;
    return 0;
}

// This needs a loop of its own because the index must step by the size of Entry3.
int CStringLoader::LoadTable(CWnd* owner, const Entry3* entries, int count) {
    for (int i = 0; i < count; ++i)
        if (int result = Load(owner, entries[i])) return result;
    return 0;
}

void CStringLoader::LoadOwnMessages(CWnd* owner, UINT id) {
    // Loaded into copies first: the warning of a missing one must still have its template.
    CString errorTemplate = StringLoadErrorTemplate(), outOfMemory = OutOfMemoryText();
    // The template goes first; if it is missing, the table stops there and outOfMemory keeps its
    // copied text.
    const Entry entries[] = {{&errorTemplate, id}, {&outOfMemory, 518}};
    LoadTable(owner, entries, 2);
    if (!errorTemplate.IsEmpty()) StringLoadErrorTemplate() = errorTemplate;
    if (!outOfMemory.IsEmpty()) OutOfMemoryText() = outOfMemory;
}
