#pragma once
#include "platform/mfc/CDialog.h"

class Plugin;

// Picks the process plug-in of a new hot folder from the plug-ins that show in the process
// list. DoModal answers IDOK with the choice in *result (null until then).
class CDlgNewProcOpts : public CDialog {
  public:
    // plugins: the first of the plug-in manager's list.
    CDlgNewProcOpts(CWnd* parent, Plugin** result, Plugin* plugins);
    BOOL OnInitDialog() override;

  protected:
    void OnOK() override;
    void OnListDblClk();
    DECLARE_MESSAGE_MAP()

  private:
    // False when no entry is selected.
    bool Choose();

    Plugin** m_result;
    Plugin* m_plugins;
};
