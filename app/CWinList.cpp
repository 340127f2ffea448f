/*
 * Lists the frame's windows and ends the dialog with the chosen one's command, by OK or double
 * click.
 */
#include "app/CWinList.h"

#include "app/CMainFrame.h"
#include "platform/mfc/MessageBeep.h"

BEGIN_MESSAGE_MAP(CWinList, CDialog)
ON_LBN_DBLCLK(CWinList::kList, OnDoubleClick)
END_MESSAGE_MAP()

CWinList::CWinList(CMainFrame* frame) : CDialog(kTemplate, frame), m_frame(frame) {}

BOOL CWinList::OnInitDialog() {
    CDialog::OnInitDialog();
    SubclassDlgItem(m_list, kList, this);
    if (m_frame) m_frame->FillWindowList(&m_list);
    return TRUE;
}

void CWinList::OnOK() {
    const int selected = m_list.GetCurSel();
    // Without a selection the index is negative and must not reach size_t; the dialog stays open.
    if (selected < 0) {
        MessageBeep(MB_OK);
        return;
    }
    EndDialog(static_cast<int>(CMainFrame::WindowCommand(size_t(selected))));
}
