#include "app/CQueueFrame.h"

IMPLEMENT_DYNCREATE(CQueueFrame, CMDIChildWnd)
