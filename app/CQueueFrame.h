#pragma once
#include "platform/mfc/CMDIFrameWnd.h"

// The child window of the processing queue, around its monitor.
class CQueueFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CQueueFrame)
};
