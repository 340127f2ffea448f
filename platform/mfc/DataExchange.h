// Dialog data exchange: each DDX_ function moves one value between a control and a member, in
// the direction the exchange names; a failed check tells the user and ends the exchange.
#pragma once

#include "platform/mfc/CWnd.h"

class CUserException {};

class CDataExchange {
  public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

    // The control of id; the one that a failure then gives the focus to.
    CWnd* PrepareCtrl(int id);
    CWnd* PrepareEditCtrl(int id);
    // Puts the focus on the last prepared control and ends the exchange (throws CUserException).
    [[noreturn]] void Fail();

    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
    CWnd* m_lastCtrl = nullptr;
};

// One exchange over a window's members in the direction save names: FALSE when a check
// failed (the exchange then ended at the failing control).
template <class Exchange>
BOOL RunDataExchange(CWnd* window, BOOL save, Exchange&& exchange) {
    CDataExchange dx(window, save);
    try {
        exchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

class CComboBox;

void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// The index of the checked button of the group that starts at id, or -1.
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBString(CDataExchange* dx, int id, CString& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
// The member control takes over the dialog's item.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum);
void DDV_MaxChars(CDataExchange* dx, const CString& value, int count);
