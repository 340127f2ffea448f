/*
 * Records what update handlers ask for a command and, for a menu request, applies it to the menu
 * item at once; DoUpdate starts the round and can disable what nobody handled.
 */
#include "platform/mfc/CCmdUI.h"

#include "platform/mfc/CCmdTarget.h"
#include "platform/mfc/CMenu.h"

// A menu item's request changes the item itself, found by its position.
void CCmdUI::Enable(BOOL on) {
    m_enabled = on;
    m_bEnableChanged = TRUE;
    if (m_pMenu) m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_DISABLED | MF_GRAYED));
}

void CCmdUI::SetCheck(int check) {
    m_check = check;
    if (m_pMenu && !m_pSubMenu) m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
}

void CCmdUI::SetRadio(BOOL on) {
    if (m_pMenu && !m_pSubMenu && on) {
        m_check = 1;
        m_pMenu->CheckMenuRadioItem(m_nIndex, m_nIndex, m_nIndex, MF_BYPOSITION);
        return;
    }
    SetCheck(on ? 1 : 0);
}

void CCmdUI::SetText(const char* text) {
    m_text = text ? text : "";
    m_textSet = true;
    if (m_pMenu && !m_pSubMenu) {
        // ModifyMenu sets the item's flags anew, so its grey and check state is read first and
        // passed back.
        UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, text);
    }
}

void CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler) {
    // Reset here because one request object may serve several commands in turn, as a tool bar's
    // does.
    m_bEnableChanged = FALSE;
    BOOL handled = target && target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this);
    if (!handled && disableIfNoHandler && !m_bEnableChanged) Enable(FALSE);
}
