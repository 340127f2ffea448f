#include "app/CMainFrame.h"

#include <iterator>

#include "res/resource.h"

namespace {
const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
}

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
    if (CMDIFrameWnd::OnCreate(cs) == -1) return -1;
    if (!m_statusBar.Create(this) || !m_statusBar.SetIndicators(kIndicators, std::size(kIndicators))) return -1;
    return 0;
}
