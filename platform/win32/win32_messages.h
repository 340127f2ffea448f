/* Windows as message targets: a handle per window object of the GUI layer, and a thread-safe
 * queue of posted messages per handle. The GUI layer drives the queue from its event loop
 * (the wake-up tells it that a message is waiting); tests pump it themselves. */
#ifndef TESS_WIN32_MESSAGES_H
#define TESS_WIN32_MESSAGES_H

#include "platform/win32/win32_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define WM_NULL 0x0000
#define WM_DESTROY 0x0002
#define WM_CLOSE 0x0010
#define WM_COPYDATA 0x004A
#define WM_TIMER 0x0113
#define WM_USER 0x0400
#define WM_APP 0x8000

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
} MSG, *PMSG, *LPMSG;

/* What the owner of a window handle supplies. Every member may be NULL. */
typedef struct _WIN32_WINDOW_HOOKS {
    /* Receives the messages that DispatchMessageA hands to the window. */
    WNDPROC proc;
    /* Called on the posting thread after a message was queued, outside the queue's lock. */
    void (*wake)(HWND hwnd, void* context);
    /* Called for each message still queued when the window is destroyed, so that the owner can
     * free what a message carries. */
    void (*discard)(const MSG* msg, void* context);
    void* context;
} WIN32_WINDOW_HOOKS;

/* A new window handle (never 0, never reused), or NULL when out of memory. */
HWND Win32CreateWindowHandle(const WIN32_WINDOW_HOOKS* hooks);
/* The hooks' context of a window, or NULL. */
void* Win32GetWindowContext(HWND hWnd);
/* Forgets the handle; queued messages go to the discard hook. FALSE for an unknown handle. */
BOOL WINAPI DestroyWindow(HWND hWnd);
BOOL WINAPI IsWindow(HWND hWnd);

/* Queues a message for the window from any thread. FALSE with ERROR_INVALID_WINDOW_HANDLE when
 * the window does not exist: the message is lost and whatever it carries stays the caller's. */
BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
/* The oldest queued message of the window (of every window when hWnd is NULL) whose number lies
 * in [wMsgFilterMin, wMsgFilterMax] (both 0: any); TRUE when one was found, removed with
 * PM_REMOVE. */
BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
/* Calls the window's procedure with the message; 0 when the window has none or is gone. */
LRESULT WINAPI DispatchMessageA(const MSG* lpMsg);
/* Waits until a message is queued for the window (any window when hWnd is NULL): WAIT_OBJECT_0,
 * or WAIT_TIMEOUT after dwMilliseconds. */
DWORD Win32WaitForMessage(HWND hWnd, DWORD dwMilliseconds);

#ifdef __cplusplus
}
#endif

#endif
