// The dropped-file record behind HDROP.
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/mfc_messages.h"

namespace tess_mfc {
HDROP MakeDrop(const std::vector<std::string>& files, int x, int y);
}

// index 0xFFFFFFFF: the number of files; buffer null: the length of one name.
UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size);
BOOL DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);
