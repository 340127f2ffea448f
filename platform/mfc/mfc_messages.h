// Window messages, notification codes and the records they carry, with the numbers the
// calling code was written against: the Win32 layer's message queue defines the few it needs,
// the window code's the rest, each guarded so that either side may define it.
#pragma once

#include <cstdint>

#include "platform/win32/win32_messages.h"
#include "platform/win32/win32_rect.h"
#include "platform/win32/win32_types.h"

#ifndef WM_NULL
// Supplies the numbers for Win32 window messages, control notifications, scroll, hit-test,
// system-command and show codes, and declares the records whose address a message's lParam
// carries. A receiver picks a handler by message number, then unpacks wParam and lParam with the
// codes, flags and structs further down. A name that an earlier header has defined keeps that
// header's value. The structs have no such guard, so a second definition of one of them elsewhere
// in the same translation unit would not compile.
#define WM_NULL 0x0000
#endif
#ifndef WM_CREATE
#define WM_CREATE 0x0001
#endif
#ifndef WM_DESTROY
#define WM_DESTROY 0x0002
#endif
#ifndef WM_MOVE
#define WM_MOVE 0x0003
#endif
#ifndef WM_SIZE
#define WM_SIZE 0x0005
#endif
#ifndef WM_ACTIVATE
#define WM_ACTIVATE 0x0006
#endif
#ifndef WM_SETFOCUS
#define WM_SETFOCUS 0x0007
#endif
#ifndef WM_KILLFOCUS
#define WM_KILLFOCUS 0x0008
#endif
#ifndef WM_ENABLE
#define WM_ENABLE 0x000A
#endif
#ifndef WM_SETTEXT
#define WM_SETTEXT 0x000C
#endif
#ifndef WM_GETTEXT
#define WM_GETTEXT 0x000D
#endif
#ifndef WM_PAINT
#define WM_PAINT 0x000F
#endif
#ifndef WM_CLOSE
#define WM_CLOSE 0x0010
#endif
#ifndef WM_QUIT
#define WM_QUIT 0x0012
#endif
#ifndef WM_ERASEBKGND
#define WM_ERASEBKGND 0x0014
#endif
#ifndef WM_SHOWWINDOW
#define WM_SHOWWINDOW 0x0018
#endif
#ifndef WM_GETMINMAXINFO
#define WM_GETMINMAXINFO 0x0024
#endif
#ifndef WM_COPYDATA
#define WM_COPYDATA 0x004A
#endif
#ifndef WM_NOTIFY
#define WM_NOTIFY 0x004E
#endif
#ifndef WM_CONTEXTMENU
#define WM_CONTEXTMENU 0x007B
#endif
#ifndef WM_SETREDRAW
#define WM_SETREDRAW 0x000B
#endif
#ifndef WM_SETCURSOR
#define WM_SETCURSOR 0x0020
#endif
#ifndef WM_CANCELMODE
#define WM_CANCELMODE 0x001F
#endif
#ifndef WM_WINDOWPOSCHANGING
#define WM_WINDOWPOSCHANGING 0x0046
// The guard tests just WM_WINDOWPOSCHANGING, so a header that defines that name must define this
// one too. The same holds for the other groups under a single guard.
#define WM_WINDOWPOSCHANGED 0x0047
#endif
#ifndef WM_NCHITTEST
#define WM_NCHITTEST 0x0084
#endif
#ifndef WM_NCMOUSEMOVE
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#endif
#ifndef WM_KEYDOWN
#define WM_KEYDOWN 0x0100
#endif
#ifndef WM_KEYUP
#define WM_KEYUP 0x0101
#endif
#ifndef WM_CHAR
#define WM_CHAR 0x0102
#endif
#ifndef WM_SYSKEYDOWN
#define WM_SYSKEYDOWN 0x0104
#endif
#ifndef WM_SYSKEYUP
#define WM_SYSKEYUP 0x0105
#endif
#ifndef WM_SYSCHAR
#define WM_SYSCHAR 0x0106
#endif
#ifndef WM_INITDIALOG
#define WM_INITDIALOG 0x0110
#endif
#ifndef WM_COMMAND
#define WM_COMMAND 0x0111
#endif
#ifndef WM_SYSCOMMAND
#define WM_SYSCOMMAND 0x0112
#endif
#ifndef WM_TIMER
#define WM_TIMER 0x0113
#endif
#ifndef WM_HSCROLL
#define WM_HSCROLL 0x0114
#endif
#ifndef WM_VSCROLL
#define WM_VSCROLL 0x0115
#endif
#ifndef WM_INITMENU
#define WM_INITMENU 0x0116
#endif
#ifndef WM_INITMENUPOPUP
#define WM_INITMENUPOPUP 0x0117
#endif
#ifndef WM_MENUSELECT
#define WM_MENUSELECT 0x011F
#endif
#ifndef WM_ENTERIDLE
#define WM_ENTERIDLE 0x0121
#endif
#ifndef WM_MOUSEMOVE
#define WM_MOUSEMOVE 0x0200
#endif
#ifndef WM_LBUTTONDOWN
#define WM_LBUTTONDOWN 0x0201
#endif
#ifndef WM_LBUTTONUP
#define WM_LBUTTONUP 0x0202
#endif
#ifndef WM_LBUTTONDBLCLK
#define WM_LBUTTONDBLCLK 0x0203
#endif
#ifndef WM_RBUTTONDOWN
#define WM_RBUTTONDOWN 0x0204
#endif
#ifndef WM_RBUTTONUP
#define WM_RBUTTONUP 0x0205
#endif
#ifndef WM_RBUTTONDBLCLK
#define WM_RBUTTONDBLCLK 0x0206
#endif
#ifndef WM_MBUTTONDOWN
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#endif
#ifndef WM_MOUSEWHEEL
#define WM_MOUSEWHEEL 0x020A
#endif
#ifndef WM_CAPTURECHANGED
#define WM_CAPTURECHANGED 0x0215
#endif
#ifndef WM_EXITMENULOOP
// Here the guard tests the second name of the pair, WM_EXITMENULOOP.
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#endif
#ifndef WM_MDIACTIVATE
#define WM_MDIACTIVATE 0x0222
#endif
#ifndef WM_MDICREATE
#define WM_MDICREATE 0x0220
#define WM_MDIDESTROY 0x0221
#define WM_MDIRESTORE 0x0223
#define WM_MDINEXT 0x0224
#define WM_MDIMAXIMIZE 0x0225
#define WM_MDITILE 0x0226
#define WM_MDICASCADE 0x0227
#define WM_MDIICONARRANGE 0x0228
#define WM_MDIGETACTIVE 0x0229
#endif
#ifndef MDITILE_VERTICAL
#define MDITILE_VERTICAL 0x0000
#define MDITILE_HORIZONTAL 0x0001
#define MDITILE_SKIPDISABLED 0x0002
#endif
#ifndef WM_DROPFILES
#define WM_DROPFILES 0x0233
#endif
#ifndef WM_USER
// Numbers from here up to 0x7FFF belong to the window class that receives them, so the same number
// can mean different things to two classes.
#define WM_USER 0x0400
#endif
#ifndef WM_APP
// Start of the application's own range, which runs to 0xBFFF and stays clear of the WM_USER
// numbers that controls use.
#define WM_APP 0x8000
#endif

// Notification codes of the controls, carried in the high word of WM_COMMAND's wParam.
#ifndef BN_CLICKED
#define BN_CLICKED 0
#endif
#ifndef BN_DOUBLECLICKED
#define BN_DOUBLECLICKED 5
#endif
#ifndef EN_SETFOCUS
#define EN_SETFOCUS 0x0100
#endif
#ifndef EN_KILLFOCUS
#define EN_KILLFOCUS 0x0200
#endif
#ifndef EN_CHANGE
// The control's id travels in the low word: EN_CHANGE from control 1001 (0x03E9) arrives as wParam
// 0x030003E9.
#define EN_CHANGE 0x0300
#endif
#ifndef EN_UPDATE
#define EN_UPDATE 0x0400
#endif
#ifndef CBN_SELCHANGE
// Codes are unique just within one kind of control: LBN_SELCHANGE is 1 as well, so a handler must
// know from the control id which kind sent it.
#define CBN_SELCHANGE 1
#endif
#ifndef CBN_DBLCLK
#define CBN_DBLCLK 2
#endif
#ifndef CBN_SETFOCUS
#define CBN_SETFOCUS 3
#endif
#ifndef CBN_KILLFOCUS
#define CBN_KILLFOCUS 4
#endif
#ifndef CBN_EDITCHANGE
#define CBN_EDITCHANGE 5
#endif
#ifndef CBN_DROPDOWN
#define CBN_DROPDOWN 7
#endif
#ifndef CBN_CLOSEUP
#define CBN_CLOSEUP 8
#endif
#ifndef CBN_SELENDOK
#define CBN_SELENDOK 9
#endif
#ifndef LBN_SELCHANGE
#define LBN_SELCHANGE 1
#endif
#ifndef LBN_DBLCLK
#define LBN_DBLCLK 2
#endif

// WM_NOTIFY codes of the common controls.
#ifndef NM_CLICK
#define NM_CLICK (0u - 2u)
#endif
#ifndef NM_DBLCLK
// The unsigned subtraction wraps to 0xFFFFFFFD, which compares with the UINT in NMHDR::code
// without a signed/unsigned mismatch.
#define NM_DBLCLK (0u - 3u)
#endif
#ifndef NM_RCLICK
#define NM_RCLICK (0u - 5u)
#endif
#ifndef LVN_ITEMCHANGED
#define LVN_ITEMCHANGED (0u - 101u)
#endif
#ifndef TVN_SELCHANGED
#define TVN_SELCHANGED (0u - 402u)
#endif
#ifndef TCN_SELCHANGE
#define TCN_SELCHANGE (0u - 551u)
#endif
#ifndef TCN_SELCHANGING
#define TCN_SELCHANGING (0u - 552u)
#endif
#ifndef UDN_DELTAPOS
#define UDN_DELTAPOS (0u - 722u)
#endif

// Scroll codes of WM_HSCROLL and WM_VSCROLL (sliders and spin buttons send them too).
#ifndef SB_LINELEFT
#define SB_LINELEFT 0
#endif
#ifndef SB_LINERIGHT
#define SB_LINERIGHT 1
#endif
#ifndef SB_LINEUP
// The vertical names share their values with the horizontal ones (SB_LINEUP and SB_LINELEFT are
// both 0). The message, WM_VSCROLL or WM_HSCROLL, tells the direction, and one switch cannot have
// both names as cases.
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#endif
#ifndef SB_THUMBPOSITION
// Sent when the thumb is released, while SB_THUMBTRACK repeats during the drag. For these two the
// high word of wParam holds the position, so it is limited to 16 bits.
#define SB_THUMBPOSITION 4
#endif
#ifndef SB_THUMBTRACK
#define SB_THUMBTRACK 5
#endif
#ifndef SB_TOP
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#endif
#ifndef SB_ENDSCROLL
#define SB_ENDSCROLL 8
#endif

// Key and button flags of the mouse messages' wParam.
#ifndef MK_LBUTTON
#define MK_LBUTTON 0x0001
// The flags are single bits that combine: the left button with Shift and Control gives 0x0001 +
// 0x0004 + 0x0008 = 0x000D. Test them with &, not ==.
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#endif
#ifndef WHEEL_DELTA
// One notch of the wheel. The high word of WM_MOUSEWHEEL's wParam is a signed multiple or fraction
// of it: -240 is two notches towards the user.
#define WHEEL_DELTA 120
#endif

// Hit-test codes of WM_NCHITTEST and WM_SETCURSOR.
#ifndef HTCLIENT
#define HTERROR (-2)
// Negative, so a hit-test result must be kept in a signed type. WM_SETCURSOR carries it in the low
// word of lParam, where -1 reads as 0xFFFF unless it is cast to a signed 16-bit value.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTBORDER 18
#endif

// System commands of WM_SYSCOMMAND (the low four bits are the system's own).
#ifndef SC_SIZE
#define SC_SIZE 0xF000
// Mask wParam with 0xFFF0 before comparing: 0xF012 & 0xFFF0 gives 0xF010, which is SC_MOVE.
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#endif

#ifndef SW_HIDE
#define SW_HIDE 0
#endif
#ifndef SW_SHOWNORMAL
#define SW_SHOWNORMAL 1
#endif
#ifndef SW_NORMAL
#define SW_NORMAL 1
#endif
#ifndef SW_SHOWMINIMIZED
#define SW_SHOWMINIMIZED 2
#endif
#ifndef SW_SHOWMAXIMIZED
#define SW_SHOWMAXIMIZED 3
#endif
#ifndef SW_MAXIMIZE
#define SW_MAXIMIZE 3
#endif
#ifndef SW_SHOWNOACTIVATE
#define SW_SHOWNOACTIVATE 4
#endif
#ifndef SW_SHOW
#define SW_SHOW 5
#endif
#ifndef SW_MINIMIZE
#define SW_MINIMIZE 6
#endif
#ifndef SW_RESTORE
#define SW_RESTORE 9
#endif

#ifndef SIZE_RESTORED
// The SIZE_ codes arrive in WM_SIZE's wParam and are not interchangeable with the SW_ ones: 2
// means maximized here but minimized in SW_SHOWMINIMIZED.
#define SIZE_RESTORED 0
#endif
#ifndef SIZE_MINIMIZED
#define SIZE_MINIMIZED 1
#endif
#ifndef SIZE_MAXIMIZED
#define SIZE_MAXIMIZED 2
#endif

#ifndef MAKEWORD
// The first argument becomes the low byte: MAKEWORD(0x12, 0x34) is 0x3412. Each argument is cut to
// eight bits, so a larger value cannot spill into the other byte.
#define MAKEWORD(a, b) ((WORD)(((BYTE)(((DWORD_PTR)(a)) & 0xff)) | ((WORD)((BYTE)(((DWORD_PTR)(b)) & 0xff))) << 8))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
#endif
#ifndef MAKEWPARAM
// The cast to DWORD comes before the widening to WPARAM. MAKELONG gives a signed LONG, so a high
// word of 0x8000 or more would otherwise fill the upper half of a 64-bit WPARAM with ones.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#endif

// WM_COPYDATA's lParam points to this: cbData counts the bytes at lpData, and dwData is a number
// for the two sides to agree on. The receiver may read the data just while it handles the message
// and must copy what it wants to keep.
struct tagCOPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    void* lpData;
};
typedef tagCOPYDATASTRUCT COPYDATASTRUCT;
typedef COPYDATASTRUCT* PCOPYDATASTRUCT;

// The common head of WM_NOTIFY records. A larger record, such as the grid's NM_GRIDVIEW or
// GV_DISPINFO, has it as its first member, so a receiver can read code through an NMHDR pointer
// and then cast to the full type.
struct tagNMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
typedef tagNMHDR NMHDR;
typedef NMHDR* LPNMHDR;

// What a window is created with; PreCreateWindow may change it.
struct tagCREATESTRUCTA {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    // Height comes before width and y before x, the reverse of WINDOWPOS, which matters when the
    // record is filled by position.
    int cy;
    int cx;
    int y;
    int x;
    // Signed, unlike dwExStyle: a style with the top bit set, such as WS_POPUP, reads as a
    // negative number.
    LONG style;
    const char* lpszName;
    const char* lpszClass;
    DWORD dwExStyle;
};
typedef tagCREATESTRUCTA CREATESTRUCT;
typedef CREATESTRUCT* LPCREATESTRUCT;

#ifndef CW_USEDEFAULT
// The literal 0x80000000 is unsigned; the cast makes it the lowest int, -2147483648, so that it
// compares directly with the int x and cx of CREATESTRUCT.
#define CW_USEDEFAULT (static_cast<int>(0x80000000))
#endif

// The dropped files of WM_DROPFILES: a handle the receiver reads with DragQueryFile and frees
// with DragFinish.
TESS_DECLARE_HANDLE(HDROP);

// What WM_GETMINMAXINFO lets a window change: its largest size and where it goes maximized,
// and the limits of the user's resizing.
struct tagMINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    // The two track sizes bound resizing by dragging; ptMaxSize and ptMaxPosition apply to the
    // maximized window.
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};
typedef tagMINMAXINFO MINMAXINFO;

// The new place of a window in WM_WINDOWPOSCHANGING (which may change it) and
// WM_WINDOWPOSCHANGED; flags are SetWindowPos's.
struct tagWINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    // Check these before using the numbers above: with SWP_NOMOVE x and y carry no meaning, and
    // with SWP_NOSIZE neither do cx and cy.
    UINT flags;
};
typedef tagWINDOWPOS WINDOWPOS;
typedef WINDOWPOS* LPWINDOWPOS;
