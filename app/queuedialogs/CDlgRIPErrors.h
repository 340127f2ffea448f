#pragma once
#include "platform/mfc/CDialog.h"

class QBXOptsDb;

// The preflight conditions of a job's options as eight check boxes: a ticked condition rejects
// the job. OK writes all eight back; Cancel writes nothing.
class CDlgRIPErrors : public CDialog {
  public:
    CDlgRIPErrors(CWnd* parent, QBXOptsDb* options);
    BOOL OnInitDialog() override;

  protected:
    void OnOK() override;

  private:
    QBXOptsDb* m_options;
};
