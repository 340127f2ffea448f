/*
 * Checks that hiding a dialog item by ID leaves another item visible, and that an unknown ID, a
 * null dialog and a dialog without a window are tolerated.
 */
#include <gtest/gtest.h>

#include "core/ui/DialogItems.h"
#include "platform/mfc/CDialog.h"
#include "res/TessalineResources.h"
#include "tests/support/QtTestApp.h"

namespace {

TEST(DialogItems, HideDlgItemHidesAnExistingItemAndIgnoresTheRest) {
    tess_test::EnsureQtApp();
    tess_mfc::RegisterResources(&TessalineResources());
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_ABOUTBOX));
    // The dialog must be shown first, since a child only counts as visible while its parent is.
    dialog.ShowWindow(SW_SHOW);
    CWnd* ok = dialog.GetDlgItem(IDOK);
    ASSERT_TRUE(ok->IsWindowVisible());
    HideDlgItem(&dialog, IDOK);
    EXPECT_FALSE(ok->IsWindowVisible());
    EXPECT_TRUE(dialog.GetDlgItem(IDC_ABOUT_PLUGINS)->IsWindowVisible());
    HideDlgItem(&dialog, 4711);  // no such item
    HideDlgItem(nullptr, IDOK);  // no dialog
    CDialog none;
    HideDlgItem(&none, IDOK);  // a dialog without its window
    dialog.DestroyWindow();
}

}  // namespace
