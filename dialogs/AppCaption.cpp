/*
 * Yields the application's own name, or "Tessaline" when none is set.
 */
#include "dialogs/AppCaption.h"

#include "platform/mfc/CWinApp.h"

const char* AppCaption() {
    CWinApp* app = AfxGetApp();
    return app && app->m_pszAppName ? app->m_pszAppName : "Tessaline";
}
