/*
 * Hides a dialog control after checking dialog, handle and item.
 */
#include "core/ui/DialogItems.h"

#include "platform/mfc/CWnd.h"

void HideDlgItem(CWnd* dialog, int id) {
    if (!dialog || !dialog->GetSafeHwnd()) return;
    if (CWnd* item = dialog->GetDlgItem(id)) item->ShowWindow(SW_HIDE);
}
