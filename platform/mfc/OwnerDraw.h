// Owner and custom drawing: the records a control hands its parent when it asks to be drawn
// (WM_DRAWITEM, WM_MEASUREITEM, NM_CUSTOMDRAW) or to be coloured (WM_CTLCOLOR...), and the
// reflection of those requests, and of a control's own notifications, back to the control's
// window object, so that a control class draws and handles itself whatever its parent does.
#pragma once

#include <functional>

#include "platform/mfc/CCmdTarget.h"
#include "platform/win32/win32_gdi.h"

class CDC;
class CWnd;
class QPainter;
class QWidget;

#ifndef WM_SETREDRAW
#define WM_SETREDRAW 0x000B
#endif
#ifndef WM_CTLCOLOR
#define WM_CTLCOLOR 0x0019  // the one message the map entry ON_WM_CTLCOLOR stands for
#endif
#ifndef WM_DRAWITEM
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#endif
#ifndef WM_GETDLGCODE
#define WM_GETDLGCODE 0x0087
#endif
#ifndef WM_CTLCOLORMSGBOX
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#endif
// A message reflected to the control it is about arrives there as this base plus the message.
#define WM_REFLECT_BASE 0xBC00

#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

// Owner-drawn controls.
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODT_TAB 101
#define ODA_DRAWENTIRE 0x0001u
#define ODA_SELECT 0x0002u
#define ODA_FOCUS 0x0004u
#define ODS_SELECTED 0x0001u
#define ODS_GRAYED 0x0002u
#define ODS_DISABLED 0x0004u
#define ODS_CHECKED 0x0008u
#define ODS_FOCUS 0x0010u
#define ODS_DEFAULT 0x0020u
#define ODS_HOTLIGHT 0x0040u

struct tagDRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};
typedef tagDRAWITEMSTRUCT DRAWITEMSTRUCT;
typedef DRAWITEMSTRUCT* LPDRAWITEMSTRUCT;

struct tagMEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};
typedef tagMEASUREITEMSTRUCT MEASUREITEMSTRUCT;
typedef MEASUREITEMSTRUCT* LPMEASUREITEMSTRUCT;

// Custom drawing: the control asks at each stage what its owner wants.
#ifndef NM_CUSTOMDRAW
#define NM_CUSTOMDRAW (0u - 12u)
#endif
#define BCN_HOTITEMCHANGE (0u - 1249u)
#define CDDS_PREPAINT 0x00000001u
#define CDDS_POSTPAINT 0x00000002u
#define CDDS_PREERASE 0x00000003u
#define CDDS_POSTERASE 0x00000004u
#define CDDS_ITEM 0x00010000u
#define CDDS_ITEMPREPAINT (CDDS_ITEM | CDDS_PREPAINT)
#define CDDS_ITEMPOSTPAINT (CDDS_ITEM | CDDS_POSTPAINT)
#define CDRF_DODEFAULT 0x00000000u
#define CDRF_NEWFONT 0x00000002u
#define CDRF_SKIPDEFAULT 0x00000004u
#define CDRF_NOTIFYPOSTPAINT 0x00000010u
#define CDRF_NOTIFYITEMDRAW 0x00000020u
#define CDRF_DOERASE 0x00000008u
#define CDRF_NOTIFYPOSTERASE 0x00000040u
#define CDIS_SELECTED 0x0001u
#define CDIS_GRAYED 0x0002u
#define CDIS_DISABLED 0x0004u
#define CDIS_CHECKED 0x0008u
#define CDIS_FOCUS 0x0010u
#define CDIS_DEFAULT 0x0020u
#define CDIS_HOT 0x0040u

struct tagNMCUSTOMDRAWINFO {
    NMHDR hdr;
    DWORD dwDrawStage;
    HDC hdc;
    RECT rc;
    DWORD_PTR dwItemSpec;
    UINT uItemState;
    LPARAM lItemlParam;
};
typedef tagNMCUSTOMDRAWINFO NMCUSTOMDRAW;
typedef NMCUSTOMDRAW* LPNMCUSTOMDRAW;

#define HICF_ENTERING 0x00000010u
#define HICF_LEAVING 0x00000020u
struct tagNMBCHOTITEM {
    NMHDR hdr;
    DWORD dwFlags;
};
typedef tagNMBCHOTITEM NMBCHOTITEM;
typedef NMBCHOTITEM* LPNMBCHOTITEM;

namespace tess_mfc {

// The device context a drawing record carries, and back.
HDC DCHandle(CDC* dc);
CDC* DCFromHandle(HDC dc);

// A control's drawing and notification requests go to its parent; a control without one
// answers them itself.
LRESULT SendToOwner(CWnd* control, UINT message, WPARAM wParam, LPARAM lParam);
// WM_NOTIFY with the control's handle and id filled in.
LRESULT NotifyOwner(CWnd* control, NMHDR& header);
// Runs draw with a device context over widget's own pixels during its paint event, and puts
// what the context touched on painter (platform/mfc/WindowSurface.cpp).
void DrawThroughDC(QWidget* widget, QPainter& painter, const std::function<void(CDC*)>& draw);

// Asks the control's owner to draw one item of it (WM_DRAWITEM, which the owner's default
// reflects to the control's DrawItem), during the control's paint event.
void DrawByOwner(CWnd* control, QWidget* widget, QPainter& painter, UINT type, UINT item, UINT state, const RECT& rect,
                 ULONG_PTR data = 0);

// What an ON_WM_CTLCOLOR handler is called with: the control's window and its kind.
struct CtlColorRequest {
    HWND control;
    UINT kind;  // CTLCOLOR_...
};

// The control a parent's message is about, asked to handle it itself (its OnChildNotify);
// false when there is no such window or it left the message to its parent.
BOOL ReflectToControl(CWnd* parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
// A parent without a handler of its own for a control's drawing and colour requests: the
// control answers them itself; true when message is one of those.
BOOL DefaultControlRequest(CWnd* parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

}  // namespace tess_mfc

// In a parent: void OnDrawItem(int id, LPDRAWITEMSTRUCT); void OnMeasureItem(int id,
// LPMEASUREITEMSTRUCT); HBRUSH OnCtlColor(CDC*, CWnd* control, UINT kind). A handler that
// does not draw the item itself calls the base's, which reflects the request to the control.
#define ON_WM_DRAWITEM()                                                                                              \
    TESS_ON_WM(WM_DRAWITEM, TESS_MSG_THIS(t)->OnDrawItem(static_cast<int>(w), reinterpret_cast<LPDRAWITEMSTRUCT>(l)); \
               return TRUE)
#define ON_WM_MEASUREITEM()                                                                                    \
    TESS_ON_WM(WM_MEASUREITEM,                                                                                 \
               TESS_MSG_THIS(t)->OnMeasureItem(static_cast<int>(w), reinterpret_cast<LPMEASUREITEMSTRUCT>(l)); \
               return TRUE)
#define ON_WM_CTLCOLOR()                                                                    \
    TESS_ON_WM(                                                                             \
        WM_CTLCOLOR, auto* request = reinterpret_cast<const tess_mfc::CtlColorRequest*>(l); \
        return reinterpret_cast<LRESULT>(TESS_MSG_THIS(t)->OnCtlColor(                      \
            tess_mfc::DCFromHandle(reinterpret_cast<HDC>(w)), CWnd::FromHandle(request->control), request->kind)))

// In a control: its own notifications, as its parent would have heard them. A reflected entry
// takes the notification: the parent's map does not see it.
#define ON_NOTIFY_REFLECT(code, fn)                                                                                    \
    {tess_mfc::MsgKind::NotifyReflect, static_cast<UINT>(code), 0, 0, [](CCmdTarget* t, WPARAM, LPARAM l) -> LRESULT { \
         LRESULT result = 0;                                                                                           \
         TESS_MSG_THIS(t)->fn(reinterpret_cast<NMHDR*>(l), &result);                                                   \
         return result;                                                                                                \
     }},
#define ON_CONTROL_REFLECT(code, fn)                                                                                  \
    {tess_mfc::MsgKind::ControlReflect, static_cast<UINT>(code), 0, 0, [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT { \
         TESS_MSG_THIS(t)->fn();                                                                                      \
         return TRUE;                                                                                                 \
     }},
