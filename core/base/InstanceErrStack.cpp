#include "core/base/InstanceErrStack.h"

#include "platform/win32/win32_messagebox.h"

InstanceErrStack::~InstanceErrStack() {
    // Owned by the desktop: no owner window (the layer has no desktop window of its own).
    if (!IsEmpty()) Show(nullptr, m_caption.c_str(), MB_OK);
}
