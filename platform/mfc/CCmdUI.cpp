#include "platform/mfc/CCmdUI.h"

#include "platform/mfc/CCmdTarget.h"

void CCmdUI::Enable(BOOL on) {
    m_enabled = on;
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check) { m_check = check; }

void CCmdUI::SetText(const char* text) {
    m_text = text ? text : "";
    m_textSet = true;
}

void CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler) {
    m_bEnableChanged = FALSE;
    BOOL handled = target && target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this);
    if (!handled && disableIfNoHandler && !m_bEnableChanged) Enable(FALSE);
}
