/* Message boxes through a replaceable sink: headless by default, real boxes from the GUI layer,
 * scripted answers in tests. */
#ifndef TESS_WIN32_MESSAGEBOX_H
#define TESS_WIN32_MESSAGEBOX_H

#include "platform/win32/win32_types.h"

#ifdef __cplusplus
#include <functional>
extern "C" {
#endif

#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u
#define MB_TYPEMASK 0x0000000Fu

#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0u

#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFBUTTON4 0x00000300u
#define MB_DEFMASK 0x00000F00u

#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDTRYAGAIN 10
#define IDCONTINUE 11

/* Shows the box through the current sink and returns the button it answers. */
int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);

/* The button a box of this type answers when nobody clicks: its default button. */
int Win32MessageBoxDefaultAnswer(UINT uType);

#ifdef __cplusplus
}

/* text and caption are never null (a null caption reads "Error", as on Windows). */
using MessageBoxSink = std::function<int(HWND, const char* text, const char* caption, unsigned type)>;

/* Replaces the sink and returns the previous one; an empty sink restores the headless default,
 * which writes caption and text to the standard error stream and answers the default button. */
MessageBoxSink Win32SetMessageBoxSink(MessageBoxSink sink);
#endif

#endif
