#pragma once

#include "platform/mfc/CDialog.h"
#include "platform/mfc/Controls.h"

class CMainFrame;

// The list of every child window of the main frame, for the Window menu's "&More...": it ends
// with the window command of the chosen window (the first window command + its index).
class CWinList : public CDialog {
  public:
    static constexpr UINT kTemplate = 772;
    static constexpr int kList = 1521;

    explicit CWinList(CMainFrame* frame);
    CListBox& GetList() { return m_list; }

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDoubleClick() { OnOK(); }
    DECLARE_MESSAGE_MAP()

  private:
    CMainFrame* m_frame;
    CListBox m_list;
};
