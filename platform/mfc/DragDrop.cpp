/*
 * Hands dropped files out behind an opaque handle: MakeDrop allocates the record, the query
 * functions read it and DragFinish deletes it, so a handle must be finished once and not used
 * afterwards.
 */
#include "platform/mfc/DragDrop.h"

#include <cstring>

namespace {
struct DropRecord {
    std::vector<std::string> files;
    POINT point;
};
DropRecord* Record(HDROP drop) { return reinterpret_cast<DropRecord*>(drop); }
}  // namespace

namespace tess_mfc {
HDROP MakeDrop(const std::vector<std::string>& files, int x, int y) {
    return reinterpret_cast<HDROP>(new DropRecord{files, {x, y}});
}
}  // namespace tess_mfc

UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size) {
    DropRecord* record = Record(drop);
    if (!record) return 0;
    // Tested before the range check, which would otherwise turn the count request away.
    if (index == 0xFFFFFFFFu) return static_cast<UINT>(record->files.size());
    if (index >= record->files.size()) return 0;
    const std::string& name = record->files[index];
    if (!buffer || size == 0) return static_cast<UINT>(name.size());
    // One byte is kept for the terminator: "a.txt" into a buffer of 4 gives "a.t" and returns 3.
    size_t n = std::min<size_t>(name.size(), size - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
    if (!Record(drop) || !point) return FALSE;
    *point = Record(drop)->point;
    return TRUE;
}

void DragFinish(HDROP drop) { delete Record(drop); }
