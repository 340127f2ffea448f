/*
 * Lists the display names of the plug-ins that show in the process list and hands the chosen one
 * back through the caller's pointer. OK and a double click both go through Choose, which writes
 * the result before it ends the dialog.
 */
#include "app/queuedialogs/CDlgNewProcOpts.h"

#include "jobs/Plugin.h"
#include "platform/mfc/MessageBeep.h"
#include "res/resource.h"

#include <cstring>

namespace {

Plugin* NextPlugin(Plugin* plugin) { return static_cast<Plugin*>(plugin->GetNext()); }

}  // namespace

BEGIN_MESSAGE_MAP(CDlgNewProcOpts, CDialog)
ON_LBN_DBLCLK(IDC_NPO_LIST, OnListDblClk)
END_MESSAGE_MAP()

CDlgNewProcOpts::CDlgNewProcOpts(CWnd* parent, Plugin** result, Plugin* plugins)
    : CDialog(IDD_NEW_PROC_OPTS, parent), m_result(result), m_plugins(plugins) {
    if (m_result) *m_result = nullptr;
}

BOOL CDlgNewProcOpts::OnInitDialog() {
    CDialog::OnInitDialog();
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_NPO_LIST));
    for (Plugin* p = m_plugins; p; p = NextPlugin(p))
        if (p->ShowInProcessList()) list->AddString(p->GetDisplayName());
    return TRUE;
}

bool CDlgNewProcOpts::Choose() {
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_NPO_LIST));
    const int selected = list->GetCurSel();
    if (selected < 0) return false;
    CString name;
    list->GetText(selected, name);
    // Plug-ins of one name: the last of the list is the one chosen.
    for (Plugin* p = m_plugins; p; p = NextPlugin(p)) {
        // The list box leaves out hidden plug-ins, so its index does not match the plug-in list;
        // the name is compared instead.
        if (std::strcmp(p->GetDisplayName(), name) != 0) continue;
        if (m_result) *m_result = p;
        EndDialog(IDOK);
    }
    return true;
}

void CDlgNewProcOpts::OnOK() {
    // The base OnOK is not called: Choose ends the dialog, and without a selection it stays open.
    if (!Choose()) MessageBeep(MB_OK);
}

void CDlgNewProcOpts::OnListDblClk() { Choose(); }
