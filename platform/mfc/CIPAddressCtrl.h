// The IP address control: four fields of 0 to 255. GetAddress answers how many fields the user
// filled; a field left empty reads as 0. Leaving a changed field tells the owner
// (IPN_FIELDCHANGED with the field and its value, -1 for an empty one).
#pragma once

#include "platform/mfc/CWnd.h"

#define IPM_CLEARADDRESS (WM_USER + 100)
#define IPM_SETADDRESS (WM_USER + 101)
#define IPM_GETADDRESS (WM_USER + 102)
#define IPM_SETRANGE (WM_USER + 103)
#define IPM_SETFOCUS (WM_USER + 104)
#define IPM_ISBLANK (WM_USER + 105)
#define IPN_FIELDCHANGED (0u - 860u)
#define MAKEIPADDRESS(b1, b2, b3, b4) \
    ((DWORD)(((DWORD)(b1) << 24) + ((DWORD)(b2) << 16) + ((DWORD)(b3) << 8) + ((DWORD)(b4))))
#define FIRST_IPADDRESS(x) (((x) >> 24) & 0xff)
#define SECOND_IPADDRESS(x) (((x) >> 16) & 0xff)
#define THIRD_IPADDRESS(x) (((x) >> 8) & 0xff)
#define FOURTH_IPADDRESS(x) ((x)&0xff)

struct tagNMIPADDRESS {
    NMHDR hdr;
    int iField;
    int iValue;
};
typedef tagNMIPADDRESS NMIPADDRESS;
typedef NMIPADDRESS* LPNMIPADDRESS;

class CIPAddressCtrl : public CWnd {
  public:
    // The number of fields that are not blank.
    int GetAddress(BYTE& field0, BYTE& field1, BYTE& field2, BYTE& field3) const;
    int GetAddress(DWORD& address) const;
    void SetAddress(BYTE field0, BYTE field1, BYTE field2, BYTE field3);
    void SetAddress(DWORD address);
    void ClearAddress();
    BOOL IsBlank() const;
    void SetFieldFocus(WORD field);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
