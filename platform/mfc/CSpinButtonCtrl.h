// The up-down control: two arrows that step a position within a range, beside a buddy window
// (UDS_AUTOBUDDY takes the control made just before it in the template). With UDS_SETBUDDYINT
// the buddy shows the position; UDS_ALIGNRIGHT and UDS_ALIGNLEFT place the arrows inside the
// buddy's edge. Each step asks the owner first (UDN_DELTAPOS: a non-zero answer refuses it),
// then tells it (WM_VSCROLL, or WM_HSCROLL with UDS_HORZ, SB_THUMBPOSITION).
#pragma once

#include "platform/mfc/CWnd.h"

#define UD_MAXVAL 0x7fff
#define UD_MINVAL (-UD_MAXVAL)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)

struct tagNMUPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
};
typedef tagNMUPDOWN NMUPDOWN;
typedef NMUPDOWN* LPNMUPDOWN;

class CSpinButtonCtrl : public CWnd {
  public:
    void SetRange32(int lower, int upper);
    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    void GetRange32(int& lower, int& upper) const;
    int SetPos32(int pos);
    int SetPos(int pos) { return SetPos32(pos); }
    // With a buddy that shows an integer, the buddy's number (the position stays in step with
    // what the user typed); error is set when the buddy holds no number in range.
    int GetPos32(BOOL* error = nullptr) const;
    int GetPos() const { return GetPos32(); }
    CWnd* SetBuddy(CWnd* buddy);
    CWnd* GetBuddy() const;
    // One step up (delta 1) or down (-1), as a click on an arrow.
    void Step(int delta);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Called by the dialog once its template's controls exist: finds an automatic buddy.
    void AttachAutoBuddy(CWnd* previous);
};
