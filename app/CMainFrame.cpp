#include "app/CMainFrame.h"

#include "res/resource.h"

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()
