#pragma once
// What the tests of the queue's window share: a bare main window and the tab titles as shown.
#include <string>

#include "platform/mfc/CMDIFrameWnd.h"
#include "platform/mfc/CTabCtrl.h"

namespace app_test {

class MainFrame : public CMDIFrameWnd {};

inline std::string TabText(CTabCtrl& tabs, int index) {
    char text[128] = "";
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    tabs.GetItem(index, &item);
    return text;
}

}  // namespace app_test
